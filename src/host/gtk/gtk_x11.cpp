/*
 * Takes event times and held keys from the X server when the display is an X11 one; elsewhere
 * times come from the monotonic clock and the key list stays empty. The display is tested at run
 * time as well as at compile time, because one GTK build can hold several backends.
 */
#include "host/gtk/gtk_x11.hpp"

#include <gtk/gtk.h>
#include <unistd.h>

#include <cstdio>
#ifdef GDK_WINDOWING_X11
#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#endif

namespace sanvir {

#ifdef GDK_WINDOWING_X11
static int on_x_connection_lost(Display*) {
  // _exit runs no exit handlers or static destructors and flushes no stdio buffers, so pending
  // output is written first.
  std::fflush(nullptr);
  _exit(0);
}
#endif

void end_with_the_x_session() {
#ifdef GDK_WINDOWING_X11
  // Needs an open default display: with none, the check fails and no handler is installed.
  if (GDK_IS_X11_DISPLAY(gdk_display_get_default())) XSetIOErrorHandler(on_x_connection_lost);
#endif
}

std::uint32_t display_time_now(GtkWidget* widget) {
#ifdef GDK_WINDOWING_X11
  GdkDisplay* display = gtk_widget_get_display(widget);
  if (GDK_IS_X11_DISPLAY(display)) {
    GdkWindow* window = gtk_widget_get_window(gtk_widget_get_toplevel(widget));
    // Not yet on screen: the last input's time is the latest the server told.
    return window ? gdk_x11_get_server_time(window) : gdk_x11_display_get_user_time(display);
  }
#endif
  return static_cast<std::uint32_t>(g_get_monotonic_time() / 1000);
}

std::uint32_t input_time(const GdkEvent* event) {
#ifdef GDK_WINDOWING_X11
  GdkWindow* window = gdk_event_get_window(event);
  if (GDK_IS_X11_DISPLAY(window ? gdk_window_get_display(window) : gdk_display_get_default()))
    return gdk_event_get_time(event);
#endif
  return static_cast<std::uint32_t>(g_get_monotonic_time() / 1000);
}

std::vector<unsigned> keys_down_now(GtkWidget* widget) {
  std::vector<unsigned> keys;
#ifdef GDK_WINDOWING_X11
  GdkDisplay* display = gtk_widget_get_display(widget);
  if (display && GDK_IS_X11_DISPLAY(display)) {
    char map[32] = {};
    // The server fills 256 bits, one per key code: code 38 is byte 4, bit 6.
    XQueryKeymap(gdk_x11_display_get_xdisplay(display), map);
    for (unsigned code = 0; code < 256; ++code)
      if (map[code / 8] & (1 << (code % 8))) keys.push_back(code);
  }
#endif
  return keys;
}

}  // namespace sanvir
