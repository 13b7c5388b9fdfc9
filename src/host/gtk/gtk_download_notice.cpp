/*
 * Watches the downloads of one web context and, as each ends, puts up a single reused bar with the
 * outcome. A start hooks the download's two end signals; a failure leaves its reason on the
 * download object, and the finish that follows reads it back, picks a name and fills the bar.
 * Download handlers carry the bar rather than the notice object, and look the object up through
 * it. A timer hides the bar again, and the stored path decides whether the buttons do anything.
 */
#include "host/gtk/gtk_download_notice.hpp"

#include <cstdio>
#include <filesystem>
#include <thread>
#include <utility>
#include <vector>

namespace sanvir {
namespace {

constexpr const char* kNoticeStyle = R"CSS(
#download-notice { background-color: #0f2025; padding: 8px 12px; border-top: 1px solid rgba(184, 139, 54, 0.5); }
#download-notice.failed { background-color: #4a1f1f; }
#download-notice label { color: #faf8f4; }
#download-notice button { border: none; border-radius: 8px; padding: 4px 14px; background-image: none;
                          box-shadow: none; text-shadow: none; transition: none; }
#download-open { background-color: #b3873a; color: #faf8f4; }
#download-show { background-color: #3f5459; color: #faf8f4; }
)CSS";

// Where the object the notice belongs to is kept on its bar, so that a download
// outliving the window finds nothing (its handlers go with the bar).
constexpr const char* kSelf = "sanvir-download-notice";
// Key on the download for its failure reason, kept as the enum value plus one; nothing stored
// means no failure was reported.
constexpr const char* kEnd = "sanvir-download-end";

// Null once the notice object is destroyed, even if the bar is still alive, so callers must check.
GtkDownloadNotice* owner(gpointer bar) {
  return static_cast<GtkDownloadNotice*>(g_object_get_data(G_OBJECT(bar), kSelf));
}

// Error codes have meaning just within their domain, so the domain is compared first. A null
// error, another domain or another code all count as a network failure.
DownloadEnd end_of(const GError* error) {
  if (error && error->domain == WEBKIT_DOWNLOAD_ERROR) {
    if (error->code == WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER) return DownloadEnd::cancelled;
    if (error->code == WEBKIT_DOWNLOAD_ERROR_DESTINATION) return DownloadEnd::destination_failed;
  }
  return DownloadEnd::network_failed;
}

}  // namespace

GtkDownloadNotice::GtkDownloadNotice(WebKitWebContext* context, GtkBox* box, UiLanguage language,
                                     std::shared_ptr<ExternalOpener> opener)
    : language_(language), opener_(std::move(opener)) {
  GtkCssProvider* css = gtk_css_provider_new();
  gtk_css_provider_load_from_data(css, kNoticeStyle, -1, nullptr);
  bar_ = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
  gtk_widget_set_name(bar_, "download-notice");
  message_ = gtk_label_new("");
  gtk_label_set_ellipsize(GTK_LABEL(message_), PANGO_ELLIPSIZE_END);
  gtk_label_set_xalign(GTK_LABEL(message_), 0.0);
  open_ = gtk_button_new_with_label("");
  gtk_widget_set_name(open_, "download-open");
  reveal_ = gtk_button_new_with_label("");
  gtk_widget_set_name(reveal_, "download-show");
  for (GtkWidget* w : {bar_, message_, open_, reveal_}) {
    // A provider added to a style context does not reach the widget's children, so each widget
    // gets it separately.
    gtk_style_context_add_provider(gtk_widget_get_style_context(w), GTK_STYLE_PROVIDER(css),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    if (language_ == UiLanguage::arabic) gtk_widget_set_direction(w, GTK_TEXT_DIR_RTL);
  }
  g_object_unref(css);
  // A click on a button acts and leaves the keyboard focus where it was: in the page.
  for (GtkWidget* button : {open_, reveal_}) {
    gtk_widget_set_can_focus(button, FALSE);
    gtk_widget_set_focus_on_click(button, FALSE);
  }
  gtk_box_pack_start(GTK_BOX(bar_), message_, TRUE, TRUE, 0);
  gtk_box_pack_start(GTK_BOX(bar_), open_, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(bar_), reveal_, FALSE, FALSE, 0);
  g_signal_connect(open_, "clicked", G_CALLBACK(on_open), this);
  g_signal_connect(reveal_, "clicked", G_CALLBACK(on_show), this);
  AtkObject* accessible = gtk_widget_get_accessible(bar_);
  if (accessible) atk_object_set_role(accessible, ATK_ROLE_NOTIFICATION);

  // Held until this object goes, so that it can still be told the bar when the
  // window has already destroyed it.
  g_object_ref(bar_);
  g_object_set_data(G_OBJECT(bar_), kSelf, this);
  // Keeps a show-all on the window from revealing the empty bar. It also stops that call reaching
  // the children, so the label is shown by hand here and the buttons in show().
  gtk_widget_set_no_show_all(bar_, TRUE);
  gtk_widget_show(message_);
  // The box takes over the bar's floating reference here; the one taken above stays with this
  // object until the destructor.
  gtk_box_pack_end(box, bar_, FALSE, FALSE, 0);
  g_signal_connect_object(context, "download-started", G_CALLBACK(on_started), bar_, GConnectFlags(0));
}

// The timer goes first because its callback holds a bare pointer to this object. The back pointer
// is cleared before the unref, which may free the bar.
GtkDownloadNotice::~GtkDownloadNotice() {
  stop_timer();
  g_object_set_data(G_OBJECT(bar_), kSelf, nullptr);
  g_object_unref(bar_);
}

void GtkDownloadNotice::stop_timer() {
  if (timer_) g_source_remove(timer_);
  timer_ = 0;
}

void GtkDownloadNotice::on_started(WebKitWebContext*, WebKitDownload* download, gpointer bar) {
  g_signal_connect_object(download, "failed", G_CALLBACK(on_failed), bar, GConnectFlags(0));
  g_signal_connect_object(download, "finished", G_CALLBACK(on_finished), bar, GConnectFlags(0));
}

// The engine says "failed" first and "finished" after it, for every end.
void GtkDownloadNotice::on_failed(WebKitDownload* download, GError* error, gpointer) {
  // The added one keeps an enum value of 0 apart from "nothing stored": it is saved as 1 and read
  // back as 0.
  g_object_set_data(G_OBJECT(download), kEnd, GINT_TO_POINTER(static_cast<int>(end_of(error)) + 1));
}

void GtkDownloadNotice::on_finished(WebKitDownload* download, gpointer bar) {
  GtkDownloadNotice* self = owner(bar);
  if (!self) return;
  const int stored = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(download), kEnd));
  const DownloadEnd end = stored ? static_cast<DownloadEnd>(stored - 1) : DownloadEnd::finished;
  const char* destination = webkit_download_get_destination(download);
  std::string path = destination ? destination : "";
  std::string name = std::filesystem::path(path).filename().string();
  // There is no file name when no destination was set, so the response's suggestion stands in,
  // then a fixed word.
  if (name.empty()) {
    WebKitURIResponse* response = webkit_download_get_response(download);
    const char* suggested = response ? webkit_uri_response_get_suggested_filename(response) : nullptr;
    name = suggested && *suggested ? suggested : "download";
  }
  self->show(end, path, name);
}

void GtkDownloadNotice::show(DownloadEnd end, const std::string& path, const std::string& name) {
  auto text = download_notice(end, name, language_);
  // With no text for this end, a notice already on screen keeps its content and its running timer.
  if (!text) return;
  // Without this the earlier timer would hide the new notice early: one shown 5 seconds after
  // another would go after 3 seconds instead of 8.
  stop_timer();
  // Cleared for a download that was not saved, so the button handlers cannot act on an earlier
  // file.
  path_ = text->saved ? path : std::string();
  gtk_label_set_text(GTK_LABEL(message_), text->message.c_str());
  gtk_widget_set_tooltip_text(message_, text->message.c_str());
  gtk_button_set_label(GTK_BUTTON(open_), text->open.c_str());
  gtk_button_set_label(GTK_BUTTON(reveal_), text->show.c_str());
  gtk_widget_set_visible(open_, text->saved);
  gtk_widget_set_visible(reveal_, text->saved);
  GtkStyleContext* style = gtk_widget_get_style_context(bar_);
  if (text->saved)
    gtk_style_context_remove_class(style, "failed");
  else
    gtk_style_context_add_class(style, "failed");
  if (AtkObject* accessible = gtk_widget_get_accessible(bar_)) atk_object_set_name(accessible, text->message.c_str());
  gtk_widget_show(bar_);
  // As it stands in UTF-8, whatever the C library makes of the locale.
  std::fprintf(stderr, "download notice: %s\n", text->message.c_str());
  timer_ = g_timeout_add_seconds(kShownSeconds, on_timeout, this);
}

gboolean GtkDownloadNotice::on_timeout(gpointer data) {
  auto* self = static_cast<GtkDownloadNotice*>(data);
  // Returning G_SOURCE_REMOVE ends the source, so its id is forgotten here; otherwise stop_timer()
  // would later remove an id that is gone.
  self->timer_ = 0;
  gtk_widget_hide(self->bar_);
  std::fprintf(stderr, "download notice: gone\n");
  return G_SOURCE_REMOVE;
}

void GtkDownloadNotice::on_open(GtkButton*, gpointer data) {
  auto* self = static_cast<GtkDownloadNotice*>(data);
  if (self->path_.empty()) return;
  char* uri = g_filename_to_uri(self->path_.c_str(), nullptr, nullptr);
  // The conversion gives null for a path that is not absolute, and then nothing is opened.
  if (uri) self->opener_->open_url_detached(uri);
  g_free(uri);
}

// The thread gets its own copies of the opener pointer and the path, so it can outlive this object
// and is unaffected by a later notice changing the path.
void GtkDownloadNotice::on_show(GtkButton*, gpointer data) {
  auto* self = static_cast<GtkDownloadNotice*>(data);
  if (self->path_.empty()) return;
  // The file manager is asked over the session bus; the window does not wait for it.
  std::thread([opener = self->opener_, path = self->path_] { (void)opener->reveal_item_in_dir({path}); }).detach();
}

}  // namespace sanvir
