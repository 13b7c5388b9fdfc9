// The one place where URLs coming from web content leave the application for the
// operating system. Only web, mail and telephone links are passed on: file, UNC,
// drive-letter and other applications' protocol URLs are exactly what a hostile
// page would use to start programs or leak credentials through the shell, so they
// are refused in the window and opened nowhere.
#pragma once

#include <string_view>

#include "opener/handoff_gate.hpp"
#include "shell/external_opener.hpp"
#include "url/url.hpp"

namespace sanvir {

// True for the schemes that may be handed to the system's default handler:
// "http", "https", "mailto" and "tel" (as the parser gives them, lower case).
bool is_handoff_scheme(std::string_view scheme) noexcept;

// Hands the URL's serialisation, with no program, to the default handler when its
// scheme passes is_handoff_scheme and `gate` (if any) admits a hand-off with this
// cause; otherwise does nothing. Launched without waiting for it
// (ExternalOpener::open_url_detached), its outcome dropped: callers are
// navigation decisions that report nothing.
void hand_off_to_system(ExternalOpener& opener, const url::Url& target, HandoffGate* gate, const HandoffCause& cause);

}  // namespace sanvir
