// Printing the page, and closing the window while one of its dialogs is open.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace sanvir {

// The print dialog for the view's page. Printing to a file proposes the page's
// title (made safe) with ".pdf" in the user's documents folder, else the home folder.
void run_print_dialog(WebKitWebView* view);

// A close request for `window` that arrives while one of its modal dialogs (print,
// file choice) is open would be dropped by GTK. It is kept instead: the dialogs are
// cancelled and the window closes once they are gone. One window per process.
void keep_close_requests_during_dialogs(GtkWindow* window);

}  // namespace sanvir
