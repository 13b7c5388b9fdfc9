// The keys of the window's bars: F6 and Shift+F6 move the keyboard focus round
// the page and the bars on screen (window/bar_focus), Escape on the permission
// question refuses it for now. Asked before the window's other keys.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace sanvir {

class GtkFindBar;
class GtkPermissionPrompt;
class GtkRecovery;

// Returns TRUE when the key was taken.
gboolean handle_bar_keys(WebKitWebView* view, GtkPermissionPrompt& question, GtkRecovery& hang,
                         GtkFindBar& find, const GdkEventKey* event);

}  // namespace sanvir
