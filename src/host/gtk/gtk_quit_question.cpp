/*
 * Answers the window's delete event with a question while running_ holds downloads. The download
 * signals keep that list current, and the close is later let through either by on_answer, which
 * cancels what is left, or by on_download_finished, when the list empties with the question still
 * up. Both set quitting_ before gtk_window_close, because that call leads back into on_delete.
 * window_ and question_ are weak pointers, nulled when their widgets go, and the code removes the
 * one on question_ before it destroys the dialog itself.
 */
#include "host/gtk/gtk_quit_question.hpp"

#include <algorithm>
#include <utility>

#include "window/quit_question.hpp"

namespace sanvir {
namespace {

// The dialog's own parts (its message and button areas) included.
void set_right_to_left(GtkWidget* widget, gpointer) {
  gtk_widget_set_direction(widget, GTK_TEXT_DIR_RTL);
  // forall also reaches a container's internal children, which foreach would skip; the recursion
  // ends at widgets that hold no others.
  if (GTK_IS_CONTAINER(widget)) gtk_container_forall(GTK_CONTAINER(widget), set_right_to_left, nullptr);
}

}  // namespace

GtkQuitQuestion::GtkQuitQuestion(GtkWindow* window, WebKitWebContext* context, UiLanguage language)
    : window_(window), context_(WEBKIT_WEB_CONTEXT(g_object_ref(context))), language_(language) {
  g_object_add_weak_pointer(G_OBJECT(window_), reinterpret_cast<gpointer*>(&window_));
  g_signal_connect(context_, "download-started", G_CALLBACK(on_download_started), this);
  g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete), this);
}

GtkQuitQuestion::~GtkQuitQuestion() {
  // The handlers carry a bare pointer to this object, and the context and downloads may outlive
  // it.
  g_signal_handlers_disconnect_by_data(context_, this);
  for (WebKitDownload* d : running_) {
    g_signal_handlers_disconnect_by_data(d, this);
    g_object_unref(d);
  }
  g_object_unref(context_);
  if (question_) {
    g_object_remove_weak_pointer(G_OBJECT(question_), reinterpret_cast<gpointer*>(&question_));
    gtk_widget_destroy(question_);
  }
  if (!window_) return;
  g_signal_handlers_disconnect_by_data(window_, this);
  g_object_remove_weak_pointer(G_OBJECT(window_), reinterpret_cast<gpointer*>(&window_));
}

void GtkQuitQuestion::on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer data) {
  auto* self = static_cast<GtkQuitQuestion*>(data);
  // The reference keeps the pointer valid until the download finishes or this object goes.
  self->running_.push_back(WEBKIT_DOWNLOAD(g_object_ref(download)));
  // "finished" comes after a failure (a cancel included) too.
  g_signal_connect(download, "finished", G_CALLBACK(on_download_finished), self);
}

void GtkQuitQuestion::on_download_finished(WebKitDownload* download, gpointer data) {
  auto* self = static_cast<GtkQuitQuestion*>(data);
  auto it = std::find(self->running_.begin(), self->running_.end(), download);
  if (it == self->running_.end()) return;
  self->running_.erase(it);
  g_signal_handlers_disconnect_by_data(download, self);
  g_object_unref(download);
  // The person asked to close and only the downloads held the window: with
  // the last one done while the question is up, the close goes ahead.
  if (self->running_.empty() && self->question_ && self->window_) {
    g_object_remove_weak_pointer(G_OBJECT(self->question_), reinterpret_cast<gpointer*>(&self->question_));
    // With two downloads running, the first to finish leaves one in the list and the question
    // stays; the second empties it and brings the code here.
    gtk_widget_destroy(std::exchange(self->question_, nullptr));
    self->quitting_ = true;
    gtk_window_close(self->window_);
  }
}

gboolean GtkQuitQuestion::on_delete(GtkWidget*, GdkEvent*, gpointer data) {
  auto* self = static_cast<GtkQuitQuestion*>(data);
  if (self->quitting_ || self->running_.empty()) return FALSE;  // the window closes
  // A second close while the question is up raises the same dialog instead of stacking another.
  if (self->question_) {
    gtk_window_present(GTK_WINDOW(self->question_));
    return TRUE;
  }
  QuitQuestionText text = quit_question_text(self->running_.size(), self->language_);
  GtkWidget* dialog = gtk_message_dialog_new(self->window_, GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                             GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE, "%s", text.message.c_str());
  gtk_dialog_add_button(GTK_DIALOG(dialog), text.keep_waiting.c_str(), GTK_RESPONSE_CANCEL);
  GtkWidget* quit = gtk_dialog_add_button(GTK_DIALOG(dialog), text.quit.c_str(), GTK_RESPONSE_ACCEPT);
  gtk_style_context_add_class(gtk_widget_get_style_context(quit), "destructive-action");
  // Waiting is what loses nothing: it is the answer Enter and Escape give.
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
  gtk_window_set_title(GTK_WINDOW(dialog), gtk_window_get_title(self->window_));
  if (self->language_ == UiLanguage::arabic) set_right_to_left(dialog, nullptr);
  g_signal_connect(dialog, "response", G_CALLBACK(on_answer), self);
  self->question_ = dialog;
  // It goes with the window, which may go first.
  g_object_add_weak_pointer(G_OBJECT(dialog), reinterpret_cast<gpointer*>(&self->question_));
  gtk_widget_show(dialog);
  return TRUE;
}

void GtkQuitQuestion::on_answer(GtkDialog* dialog, gint response, gpointer data) {
  auto* self = static_cast<GtkQuitQuestion*>(data);
  g_object_remove_weak_pointer(G_OBJECT(dialog), reinterpret_cast<gpointer*>(&self->question_));
  self->question_ = nullptr;
  gtk_widget_destroy(GTK_WIDGET(dialog));
  // Escape or closing the dialog gives another response than accept, so both count as waiting.
  if (response != GTK_RESPONSE_ACCEPT || !self->window_) return;
  self->quitting_ = true;
  // Cancelling may finish a download at once, which takes it off the list.
  std::vector<WebKitDownload*> downloads = self->running_;
  // on_download_finished drops the list's reference, possibly inside the cancel call, so the copy
  // needs its own. With question_ already null, that handler does not close the window itself.
  for (WebKitDownload* d : downloads) g_object_ref(d);
  for (WebKitDownload* d : downloads) {
    webkit_download_cancel(d);
    g_object_unref(d);
  }
  // Goes through even if some cancelled downloads are still listed, since on_delete tests
  // quitting_ first.
  gtk_window_close(self->window_);
}

}  // namespace sanvir
