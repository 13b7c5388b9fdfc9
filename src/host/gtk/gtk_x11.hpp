// X11 specifics kept apart: Xlib's macros (None, Status…) clash with ordinary names.
#pragma once

#include <gtk/gtk.h>

#include <cstdint>
#include <vector>

namespace sanvir {

// When the X server goes away the desktop session is over: end like a log-out,
// with status 0 (GDK's own handler exits with 1). No-op on other displays.
void end_with_the_x_session();

// Input times on one clock, milliseconds, wrapping. On X the server's: an
// event's own stamp (when the user acted, however late it is handled), and now
// as the server tells it through `widget`'s window. Other displays' stamps
// need not share a clock with anything here, so there both are the monotonic
// clock's when the event is handled.
std::uint32_t display_time_now(GtkWidget* widget);
std::uint32_t input_time(const GdkEvent* event);

// The hardware key codes of the keys down now, as the X server knows them
// (GdkEventKey's hardware_keycode); empty on other displays.
std::vector<unsigned> keys_down_now(GtkWidget* widget);

}  // namespace sanvir
