/*
 * Tests the scheme before asking the gate, so a refused scheme neither uses up a person's action
 * nor spends the scripted allowance.
 */
#include "opener/web_handoff.hpp"

namespace sanvir {

bool is_handoff_scheme(std::string_view scheme) noexcept {
  return scheme == "https" || scheme == "http" || scheme == "mailto" || scheme == "tel";
}

void hand_off_to_system(ExternalOpener& opener, const url::Url& target, HandoffGate* gate,
                        const HandoffCause& cause) {
  if (!is_handoff_scheme(target.scheme())) return;
  if (gate && !gate->admit(cause)) return;
  opener.open_url_detached(target.href());
}

}  // namespace sanvir
