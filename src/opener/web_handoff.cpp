#include "opener/web_handoff.hpp"

#include <optional>

namespace sanvir {

bool is_handoff_scheme(std::string_view scheme) noexcept {
  return scheme == "https" || scheme == "http" || scheme == "mailto" || scheme == "tel";
}

void hand_off_to_system(ExternalOpener& opener, const url::Url& target) {
  if (!is_handoff_scheme(target.scheme())) return;
  // Failure (no handler for the scheme, the launcher refused) changes nothing for
  // the window, which has already refused the navigation.
  (void)opener.open_url(target.href(), std::nullopt);
}

void hand_off_to_system(ExternalOpener& opener, const url::Url& target, HandoffGate* gate,
                        const HandoffCause& cause) {
  if (!is_handoff_scheme(target.scheme())) return;
  if (gate && !gate->admit(cause)) return;
  opener.open_url_detached(target.href());
}

}  // namespace sanvir
