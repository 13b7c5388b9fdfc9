// The find bar under the web view (Ctrl+F): the engine's find controller with the
// count of matches ("3 of 12"), a clear miss (the entry in the error style and
// "No matches"), Previous and Next buttons beside the count, a close button, and
// the current match in a colour of its own.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "window/ui_language.hpp"

namespace sanvir {

class GtkFindBar {
 public:
  GtkFindBar(WebKitWebView* view, WebKitUserContentManager* content, UiLanguage language);
  ~GtkFindBar();
  GtkFindBar(const GtkFindBar&) = delete;
  GtkFindBar& operator=(const GtkFindBar&) = delete;

  GtkWidget* widget() const { return bar_; }
  bool is_open() const { return gtk_widget_get_visible(bar_); }
  void open();
  void close();
  // Whether the keyboard focus is on the bar.
  bool has_focus() const;

 private:
  static void on_changed(GtkSearchEntry*, gpointer self);
  static gboolean on_key(GtkWidget*, GdkEventKey*, gpointer self);
  static void on_found(WebKitFindController*, guint count, gpointer self);
  static void on_counted(WebKitFindController*, guint count, gpointer self);
  static void on_failed(WebKitFindController*, gpointer self);

  void step(bool forward);
  void show_status();

  WebKitWebView* view_;
  WebKitFindController* finder_;
  WebKitUserContentManager* content_;
  WebKitUserStyleSheet* current_style_;
  UiLanguage language_;
  GtkWidget* bar_;
  GtkWidget* entry_;
  GtkWidget* status_;
  GtkWidget* previous_;
  GtkWidget* next_;
  unsigned current_ = 0;
  unsigned total_ = 0;
  bool searched_ = false;
};

}  // namespace sanvir
