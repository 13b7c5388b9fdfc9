// X11 specifics kept apart: Xlib's macros (None, Status…) clash with ordinary names.
#pragma once

namespace sanvir {

// When the X server goes away the desktop session is over: end like a log-out,
// with status 0 (GDK's own handler exits with 1). No-op on other displays.
void end_with_the_x_session();

}  // namespace sanvir
