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
  std::fflush(nullptr);
  _exit(0);
}
#endif

void end_with_the_x_session() {
#ifdef GDK_WINDOWING_X11
  if (GDK_IS_X11_DISPLAY(gdk_display_get_default())) XSetIOErrorHandler(on_x_connection_lost);
#endif
}

}  // namespace sanvir
