// Keeps the window open while downloads run, until the person says so: a close
// of the window then asks whether to quit anyway (cancelling them) or keep
// waiting; the close goes ahead by itself once the last download is done. With
// nothing downloading the window closes at once; the session's
// end and SIGTERM end the application as ever, without a question.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <vector>

#include "window/ui_language.hpp"

namespace sanvir {

class GtkQuitQuestion {
 public:
  // Counts the downloads of `context` from now on and asks on `window`'s close.
  GtkQuitQuestion(GtkWindow* window, WebKitWebContext* context, UiLanguage language);
  ~GtkQuitQuestion();
  GtkQuitQuestion(const GtkQuitQuestion&) = delete;
  GtkQuitQuestion& operator=(const GtkQuitQuestion&) = delete;

 private:
  static void on_download_started(WebKitWebContext*, WebKitDownload*, gpointer self);
  static void on_download_finished(WebKitDownload*, gpointer self);
  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
  static void on_answer(GtkDialog*, gint response, gpointer self);

  GtkWindow* window_;
  WebKitWebContext* context_;
  UiLanguage language_;
  std::vector<WebKitDownload*> running_;  // each holds a reference
  GtkWidget* question_ = nullptr;
  bool quitting_ = false;
};

}  // namespace sanvir
