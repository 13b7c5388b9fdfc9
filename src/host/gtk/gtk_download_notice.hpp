// The notice at the foot of the window when a download ends: "Saved <name> in
// Downloads" with Open and Show in folder for that one file, or why it failed.
// It takes no focus (the page keeps the keyboard) and goes by itself after a
// few seconds; the next download's end replaces it.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <string>

#include "shell/external_opener.hpp"
#include "window/download_notice.hpp"

namespace sanvir {

class GtkDownloadNotice {
 public:
  // Every download of `context` (one window's) ends with a notice in `box`.
  GtkDownloadNotice(WebKitWebContext* context, GtkBox* box, UiLanguage language,
                    std::shared_ptr<ExternalOpener> opener);
  ~GtkDownloadNotice();
  GtkDownloadNotice(const GtkDownloadNotice&) = delete;
  GtkDownloadNotice& operator=(const GtkDownloadNotice&) = delete;

  // How long the notice stays.
  static constexpr guint kShownSeconds = 8;

 private:
  static void on_started(WebKitWebContext*, WebKitDownload*, gpointer bar);
  static void on_failed(WebKitDownload*, GError*, gpointer bar);
  static void on_finished(WebKitDownload*, gpointer bar);
  static void on_open(GtkButton*, gpointer self);
  static void on_show(GtkButton*, gpointer self);
  static gboolean on_timeout(gpointer self);

  void show(DownloadEnd end, const std::string& path, const std::string& name);
  void stop_timer();

  UiLanguage language_;
  std::shared_ptr<ExternalOpener> opener_;
  GtkWidget* bar_;
  GtkWidget* message_;
  GtkWidget* open_;
  GtkWidget* reveal_;
  std::string path_;  // the saved file the buttons stand for
  guint timer_ = 0;
};

}  // namespace sanvir
