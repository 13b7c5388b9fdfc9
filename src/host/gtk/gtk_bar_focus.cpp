/*
 * Handles one key press for the page and its bars: the permission prompt gets it first, then F6
 * and Shift+F6 move the focus between the stops. TRUE means the key was used here, FALSE that it
 * was not.
 */
#include "host/gtk/gtk_bar_focus.hpp"

#include <gdk/gdkkeysyms.h>

#include "host/gtk/gtk_find_bar.hpp"
#include "host/gtk/gtk_permission_prompt.hpp"
#include "host/gtk/gtk_recovery.hpp"
#include "window/bar_focus.hpp"

namespace sanvir {

gboolean handle_bar_keys(WebKitWebView* view, GtkPermissionPrompt& question, GtkRecovery& hang,
                         GtkFindBar& find, const GdkEventKey* event) {
  if (!view) return FALSE;
  if (question.take_key(event)) return TRUE;
  // Caps Lock and Num Lock also set bits in state, so only these four modifiers are looked at;
  // Ctrl+F6 is left alone.
  const guint mods = event->state & (GDK_CONTROL_MASK | GDK_SHIFT_MASK | GDK_MOD1_MASK | GDK_SUPER_MASK);
  if (event->keyval != GDK_KEY_F6 || (mods != 0 && mods != GDK_SHIFT_MASK)) return FALSE;
  // Stays empty when the focus is on none of the four stops.
  std::optional<FocusStop> now;
  if (question.has_focus())
    now = FocusStop::permission_bar;
  else if (hang.has_focus())
    now = FocusStop::hang_bar;
  else if (find.has_focus())
    now = FocusStop::find_bar;
  else if (gtk_widget_has_focus(GTK_WIDGET(view)))
    now = FocusStop::page;
  const BarsShown shown{question.is_shown(), hang.is_shown(), find.is_open()};
  switch (next_focus_stop(now, shown, mods == GDK_SHIFT_MASK)) {
    case FocusStop::page: gtk_widget_grab_focus(GTK_WIDGET(view)); break;
    case FocusStop::permission_bar: question.focus(); break;
    case FocusStop::hang_bar: hang.focus(); break;
    case FocusStop::find_bar: find.open(); break;
  }
  return TRUE;
}

}  // namespace sanvir
