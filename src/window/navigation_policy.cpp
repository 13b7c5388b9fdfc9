/*
 * Sorts navigation targets into those that stay in the window and those handed to the system. A
 * target given as text is parsed first and then takes the same path as a parsed one: scheme,
 * platform host, host rules, and last the hand-off. Hosts are lower-cased once, before the
 * byte-wise comparisons that rely on it. The policy's own members are not changed after
 * construction.
 */
#include "window/navigation_policy.hpp"

#include <algorithm>
#include <utility>

#include "opener/web_handoff.hpp"
#include "support/ascii.hpp"

namespace sanvir {
namespace {

bool has_ascii_upper(std::string_view s) noexcept { return std::any_of(s.begin(), s.end(), is_ascii_upper); }

// The parser already gives hosts in lower case; lower-casing again is a guard
// against a host record built some other way, and costs a copy only then.
class LowerHost {
 public:
  // The view borrows either the caller's text, which must outlive this object, or copy_. A copied
  // or moved LowerHost could keep a view into the original's string, so use it only as a local.
  explicit LowerHost(std::string_view host) {
    if (has_ascii_upper(host)) {
      copy_.assign(host);
      std::transform(copy_.begin(), copy_.end(), copy_.begin(), ascii_lower);
      view_ = copy_;
    } else {
      view_ = host;
    }
  }
  std::string_view view() const noexcept { return view_; }

 private:
  std::string copy_;
  std::string_view view_;
};

bool is_web_scheme(std::string_view scheme) noexcept { return scheme == "https" || scheme == "http"; }

bool is_platform_lower_host(std::string_view host, std::string_view domain) noexcept {
  if (host == domain) return true;
  constexpr std::string_view www = "www.";
  return host.size() == www.size() + domain.size() && host.starts_with(www) && host.ends_with(domain);
}

}  // namespace

bool host_rule_matches(const HostRule& rule, std::string_view lower_host) noexcept {
  const std::string_view h = rule.host;
  const bool exact = lower_host == h;
  // The strict size test keeps the index below from wrapping. For the rule "example.com",
  // "a.example.com" has its dot at 13 - 11 - 1 = 1 and matches; "badexample.com" has "d" at 2 and
  // does not.
  const bool sub = lower_host.size() > h.size() && lower_host.ends_with(h) &&
                   lower_host[lower_host.size() - h.size() - 1] == '.';
  switch (rule.match) {
    case HostMatch::Exact: return exact;
    case HostMatch::Subdomains: return sub;
    case HostMatch::ExactOrSubdomains: return exact || sub;
  }
  return false;
}

bool is_platform_host(const url::Url& target, std::string_view platform_domain) {
  if (!is_web_scheme(target.scheme()) || !target.has_host()) return false;
  const LowerHost host(target.hostname());
  return is_platform_lower_host(host.view(), platform_domain);
}

NavigationPolicy::NavigationPolicy(NavigationSettings settings, std::shared_ptr<ExternalOpener> opener,
                                   std::shared_ptr<HandoffGate> gate)
    : settings_(std::move(settings)), opener_(std::move(opener)), gate_(std::move(gate)) {}

bool NavigationPolicy::is_in_window_host(std::string_view lower_host) const noexcept {
  return std::any_of(settings_.in_window_hosts.begin(), settings_.in_window_hosts.end(),
                     [&](const HostRule& rule) { return host_rule_matches(rule, lower_host); });
}

bool NavigationPolicy::allow_navigation(const url::Url& target, const HandoffCause& cause) const {
  const std::string_view scheme = target.scheme();
  // Inline documents and the application's own assets never leave the window.
  if (scheme == "data" || scheme == "blob" || scheme == "about" || scheme == settings_.local_scheme)
    return true;
  // A web address without a host skips both host checks and is refused like any other scheme.
  if (is_web_scheme(scheme) && target.has_host()) {
    const LowerHost host(target.hostname());
    if (is_platform_lower_host(host.view(), settings_.platform_domain)) return true;
    if (is_in_window_host(host.view())) return true;
  }
  hand_off(target, cause);
  return false;
}

bool NavigationPolicy::judge_navigation_text(std::string_view target, const HandoffCause& cause) const {
  const auto parsed = url::Url::parse(target);
  // Returns before any hand-off, since there is no parsed URL to offer.
  if (!parsed) return false;
  return allow_navigation(*parsed, cause);
}

void NavigationPolicy::hand_off(const url::Url& target, const HandoffCause& cause) const {
  // Without an opener the target is dropped, yet allow_navigation still refuses it. The gate may
  // be null.
  if (opener_) hand_off_to_system(*opener_, target, gate_.get(), cause);
}

}  // namespace sanvir
