#include "window/new_window_policy.hpp"

#include <utility>

#include "opener/web_handoff.hpp"
#include "shell/main_window_spec.hpp"
#include "window/navigation_policy.hpp"

namespace sanvir {

NewWindowPolicy::NewWindowPolicy(WebViewHost& host, std::shared_ptr<ExternalOpener> opener,
                                 std::string platform_domain, std::shared_ptr<HandoffGate> gate)
    : host_(host), opener_(std::move(opener)), platform_domain_(std::move(platform_domain)), gate_(std::move(gate)) {}

NewWindowDecision NewWindowPolicy::handle_new_window(const url::Url& requested,
                                                     const RequestedWindowFeatures& /*features*/,
                                                     const HandoffCause& cause) {
  if (is_platform_host(requested, platform_domain_)) {
    // Only the top document may have a platform page replace itself this way: the
    // load starts as the application's own, so a frame's request (sandboxed or
    // not, or one whose requester is unknown) would escape the frame's limits and
    // carry the platform's strict cookies. It loads nothing and goes nowhere.
    if (!cause.main_frame) return NewWindowDecision::Deny;
    // The load is a main-frame navigation and meets the navigation policy like any
    // other; a failed or dropped load leaves the page as it is.
    if (HostWindow* main = host_.find_window(kMainWindowLabel)) (void)host_.navigate(*main, requested.href());
  } else if (opener_) {
    hand_off_to_system(*opener_, requested, gate_.get(), cause);
  }
  return NewWindowDecision::Deny;
}

NewWindowDecision NewWindowPolicy::handle_new_window_text(std::string_view requested,
                                                          const RequestedWindowFeatures& features,
                                                          const HandoffCause& cause) {
  if (requested.empty()) requested = "about:blank";
  const auto parsed = url::Url::parse(requested);
  if (!parsed) return NewWindowDecision::Deny;
  return handle_new_window(*parsed, features, cause);
}

}  // namespace sanvir
