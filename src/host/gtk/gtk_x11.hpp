// X11 specifics kept apart: Xlib's macros (None, Status…) clash with ordinary names.
#pragma once

#include <gtk/gtk.h>

#include <cstdint>
#include <vector>

namespace sanvir {

// When the X server goes away the desktop session is over: end like a log-out,
// with status 0 (GDK's own handler exits with 1). No-op on other displays.
void end_with_the_x_session();

// Now, on the clock the display stamps its input events with (GdkEvent times):
// the X server's time, asked of it through `widget`'s window; elsewhere the
// monotonic clock in milliseconds, which Wayland compositors stamp with.
std::uint32_t display_time_now(GtkWidget* widget);

// The hardware key codes of the keys down now, as the X server knows them
// (GdkEventKey's hardware_keycode); empty on other displays.
std::vector<unsigned> keys_down_now(GtkWidget* widget);

}  // namespace sanvir
