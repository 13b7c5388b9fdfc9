// Decides, before each navigation of the main web view's top-level document,
// whether the target may replace the page in the window. Refused targets go to
// the system's default handler through the one safe hand-off.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "opener/handoff_gate.hpp"
#include "shell/external_opener.hpp"
#include "url/url.hpp"

namespace sanvir {

enum class HostMatch {
  Exact,              // the host equals the rule's host
  Subdomains,         // the host ends with "." + the rule's host; the bare host does not match
  ExactOrSubdomains,  // either
};

struct HostRule {
  std::string host;  // ASCII lower case, no trailing dot
  HostMatch match;
};

struct NavigationSettings {
  std::string platform_domain;         // ASCII lower case; its "www." form counts too
  std::vector<HostRule> in_window_hosts;
  std::string local_scheme;            // the scheme the application's own assets are served under
};

// True for an "http" or "https" URL whose ASCII-lower-cased host is the platform
// domain or "www." followed by it. No other subdomain, no trailing-dot form.
bool is_platform_host(const url::Url& target, std::string_view platform_domain);

// True when lower_host matches `rule` (exact byte comparison, no trimming).
bool host_rule_matches(const HostRule& rule, std::string_view lower_host) noexcept;

class NavigationPolicy {
 public:
  // With a gate, the hand-offs of refused targets pass it (see HandoffGate).
  NavigationPolicy(NavigationSettings settings, std::shared_ptr<ExternalOpener> opener,
                   std::shared_ptr<HandoffGate> gate = nullptr);

  // Decides one main-frame navigation. False means it is refused and the URL has
  // already been offered to the system (see hand_off_to_system), as `cause` allows.
  bool allow_navigation(const url::Url& target, const HandoffCause& cause = {}) const;

  // For hosts that hold the target as text: parses it and decides. A target the
  // parser rejects is refused and handed nowhere, so nothing unjudged can load.
  bool judge_navigation_text(std::string_view target, const HandoffCause& cause = {}) const;

  // The hand-off of a target this policy refused where the host could not hand
  // it on (in another process): the same safe hand-off, through the same gate.
  void hand_off(const url::Url& target, const HandoffCause& cause) const;

  // lower_host must already be ASCII lower case.
  bool is_in_window_host(std::string_view lower_host) const noexcept;

  const NavigationSettings& settings() const noexcept { return settings_; }

 private:
  NavigationSettings settings_;
  std::shared_ptr<ExternalOpener> opener_;
  std::shared_ptr<HandoffGate> gate_;
};

}  // namespace sanvir
