/*
 * Fills in a PDF destination for the page's print dialog and, separately, filters the GDK events
 * of the process so that a close request survives modal dialogs. on_event swallows the window's
 * delete event, cancels the dialogs and starts a 50 ms timer, which asks for the close again once
 * open_dialogs finds none. That half keeps its state in kept_window and close_pending.
 */
#include "host/gtk/gtk_print.hpp"

#include <filesystem>
#include <string>

#include "window/print_file_name.hpp"

namespace sanvir {
namespace {

std::string documents_folder() {
  const char* dir = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS);
  if (dir && *dir && g_file_test(dir, G_FILE_TEST_IS_DIR)) return dir;
  return g_get_home_dir();
}

// Set to null through a weak pointer when the window goes, so the timer can outlive it.
GtkWindow* kept_window = nullptr;
// While true, a further close request starts no second timer and goes to GTK as usual.
bool close_pending = false;

// The window's visible modal dialogs, or none.
GList* open_dialogs(GtkWindow* window) {
  // The caller frees the list cells; the windows in it carry no reference.
  GList* found = nullptr;
  GList* all = gtk_window_list_toplevels();
  for (GList* l = all; l; l = l->next) {
    auto* w = GTK_WINDOW(l->data);
    if (w != window && gtk_window_get_transient_for(w) == window && gtk_window_get_modal(w) &&
        gtk_widget_get_visible(GTK_WIDGET(w)))
      found = g_list_prepend(found, w);
  }
  g_list_free(all);
  return found;
}

gboolean close_when_dialogs_are_gone(gpointer) {
  if (!kept_window) return G_SOURCE_REMOVE;
  GList* dialogs = open_dialogs(kept_window);
  bool waiting = dialogs != nullptr;
  g_list_free(dialogs);
  if (waiting) return G_SOURCE_CONTINUE;
  close_pending = false;
  // Only a request: delete-event handlers still run and may keep the window open.
  gtk_window_close(kept_window);  // the user's close, now that nothing holds it
  return G_SOURCE_REMOVE;
}

void on_event(GdkEvent* event, gpointer) {
  if (event->type == GDK_DELETE && kept_window && !close_pending &&
      event->any.window == gtk_widget_get_window(GTK_WIDGET(kept_window))) {
    if (GList* dialogs = open_dialogs(kept_window)) {
      close_pending = true;
      for (GList* l = dialogs; l; l = l->next) {
        if (GTK_IS_DIALOG(l->data))
          gtk_dialog_response(GTK_DIALOG(l->data), GTK_RESPONSE_CANCEL);
        else
          gtk_window_close(GTK_WINDOW(l->data));
      }
      g_list_free(dialogs);
      g_timeout_add(50, close_when_dialogs_are_gone, nullptr);
      return;
    }
  }
  // This handler replaces GTK's own, so an event not passed on here reaches no widget.
  gtk_main_do_event(event);
}

}  // namespace

void run_print_dialog(WebKitWebView* view) {
  WebKitPrintOperation* print = webkit_print_operation_new(view);
  GtkPrintSettings* settings = gtk_print_settings_new();
  const char* title = webkit_web_view_get_title(view);
  std::string name = print_file_name(title ? title : "");
  std::string path = (std::filesystem::path(documents_folder()) / name).string();
  gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
  if (uri) gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, uri);
  gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
  g_free(uri);
  webkit_print_operation_set_print_settings(print, settings);
  g_object_unref(settings);
  webkit_print_operation_run_dialog(print, GTK_WINDOW(gtk_widget_get_toplevel(GTK_WIDGET(view))));
  g_object_unref(print);
}

void keep_close_requests_during_dialogs(GtkWindow* window) {
  kept_window = window;
  g_object_add_weak_pointer(G_OBJECT(window), reinterpret_cast<gpointer*>(&kept_window));
  gdk_event_handler_set(on_event, nullptr, nullptr);
}

}  // namespace sanvir
