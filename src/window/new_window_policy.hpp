// Answers every page request for a new window with a refusal and acts in its
// place: a platform page asked for by the top document replaces the page in the
// main window (a frame's loads nothing), anything else is offered to the system's
// default handler. No second window ever opens.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "opener/handoff_gate.hpp"
#include "shell/external_opener.hpp"
#include "shell/webview_host.hpp"
#include "url/url.hpp"

namespace sanvir {

enum class NewWindowDecision { Allow, Deny };

// What the page asked for; carried for the record, never part of the decision.
struct RequestedWindowFeatures {
  std::optional<double> left, top, width, height;
};

class NewWindowPolicy {
 public:
  // host must outlive the policy (the host owns the web view that holds it).
  // With a gate, hand-offs pass it (see HandoffGate).
  NewWindowPolicy(WebViewHost& host, std::shared_ptr<ExternalOpener> opener, std::string platform_domain,
                  std::shared_ptr<HandoffGate> gate = nullptr);

  NewWindowDecision handle_new_window(const url::Url& requested, const RequestedWindowFeatures& features,
                                      const HandoffCause& cause = {});

  // For hosts that hold the requested URL as text: an empty request means
  // "about:blank"; a URL the parser rejects is denied without a decision.
  NewWindowDecision handle_new_window_text(std::string_view requested, const RequestedWindowFeatures& features,
                                           const HandoffCause& cause = {});

 private:
  WebViewHost& host_;
  std::shared_ptr<ExternalOpener> opener_;
  std::string platform_domain_;
  std::shared_ptr<HandoffGate> gate_;
};

}  // namespace sanvir
