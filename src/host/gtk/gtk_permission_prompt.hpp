// Asks the user, in a bar at the top of the window, whether the page may send
// notifications or use the microphone, camera, location or screen; the question
// names the origin of the document that asked, a frame's own where a frame
// asked, and the answer holds for that origin and permission until the
// application ends. The buttons take no input for a short time after a
// question appears, nor any press that began before it (window/question_input). Clipboard
// reads are refused without a question. Notifications go to the desktop's
// notification service, and a click on one brings the window to the front.
// Escape on the bar refuses the question for now, without keeping the answer.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "window/permission_askers.hpp"
#include "window/permission_prompt.hpp"
#include "window/question_input.hpp"

namespace sanvir {

class GtkPermissionPrompt {
 public:
  // The bar goes to the top of `box`, above the web view.
  GtkPermissionPrompt(WebKitWebView* view, GtkWindow* window, GtkBox* box, UiLanguage language);
  ~GtkPermissionPrompt();
  GtkPermissionPrompt(const GtkPermissionPrompt&) = delete;
  GtkPermissionPrompt& operator=(const GtkPermissionPrompt&) = delete;

  GtkWidget* widget() const { return bar_; }
  bool is_shown() const { return gtk_widget_get_visible(bar_); }
  // Whether the keyboard focus is on the bar.
  bool has_focus() const;
  // Puts the keyboard focus on the bar (its Block button).
  void focus();
  // Escape on the bar refuses the question for now; returns whether the key
  // was the bar's.
  bool take_key(const GdkEventKey* event);

 private:
  // A request and the origins that may have made it (several when it cannot
  // be told which): it is allowed once each of them is allowed, and refused as
  // soon as one is blocked; each is asked in turn under its own name.
  struct Pending {
    WebKitPermissionRequest* request;
    std::vector<std::string> origins;
    PermissionSet asked;
  };

  static gboolean on_permission_request(WebKitWebView*, WebKitPermissionRequest*, gpointer self);
  static gboolean on_query_permission(WebKitWebView*, WebKitPermissionStateQuery*, gpointer self);
  static gboolean on_show_notification(WebKitWebView*, WebKitNotification*, gpointer self);
  static gboolean on_user_message(WebKitWebView*, WebKitUserMessage*, gpointer self);
  static void on_answer(GtkButton*, gpointer self);
  // Input on the buttons: a press that may not answer goes no further.
  static gboolean on_button_input(GtkWidget*, GdkEvent*, gpointer self);
  // Every key the window receives, and its focus coming back.
  static gboolean on_window_event(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean on_inert_over(gpointer self);

  std::string page_origin() const;
  // The origins a request of `kind` is asked for; none when no one can be named.
  std::optional<std::vector<std::string>> askers(AskKind kind, bool take);
  // The answer to `p` as the user has given it so far; none while one of its
  // origins is still to be asked.
  std::optional<bool> known_answer(const Pending& p) const;
  void ask_next();
  void answer_front(bool allow);
  void question_shown();
  void stop_inert_timer();

  WebKitWebView* view_;
  GtkWindow* window_;
  UiLanguage language_;
  GtkWidget* bar_ = nullptr;
  GtkWidget* message_ = nullptr;
  GtkWidget* allow_ = nullptr;
  GtkWidget* block_ = nullptr;
  std::uint32_t shown_at_ = 0;  // when the question on screen appeared, on the input events' clock
  QuestionKeys keys_;
  guint inert_timer_ = 0;  // ends the buttons' inert look
  bool told_early_ = false;  // an early press on this question was logged
  std::deque<Pending> queue_;  // the front one is on screen
  std::string asking_;         // the origin its question names
  PermissionAnswers answers_;
  PermissionAskers askers_;  // the calls the view's documents have under way
};

}  // namespace sanvir
