#include "host/gtk/gtk_permission_prompt.hpp"

#include <gdk/gdkkeysyms.h>

#include <cstring>

#include "host/gtk/gtk_guard_protocol.hpp"
#include "host/gtk/gtk_x11.hpp"
#include "url/url.hpp"

namespace sanvir {
namespace {

// The window's own colours: the platform's card and its gold button.
constexpr const char* kBarStyle = R"CSS(
#permission-bar { background-color: #0f2025; padding: 8px 12px; border-bottom: 1px solid rgba(184, 139, 54, 0.5); }
#permission-bar label { color: #faf8f4; font-weight: bold; }
#permission-bar button { border: none; border-radius: 8px; padding: 6px 18px; background-image: none;
                         box-shadow: none; text-shadow: none; transition: none; }
#permission-allow { background-color: #b88b36; color: #faf8f4; }
#permission-block { background-color: #3e5257; color: #faf8f4; }
#permission-bar.inert #permission-allow { background-color: #5b502d; color: #8c8b88; }
#permission-bar.inert #permission-block { background-color: #24363c; color: #8c8b88; }
#permission-bar button { outline-style: solid; outline-width: 3px; outline-offset: 2px; outline-color: #ffd24a; }
)CSS";

void style(GtkWidget* widget, GtkCssProvider* css) {
  gtk_style_context_add_provider(gtk_widget_get_style_context(widget), GTK_STYLE_PROVIDER(css),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

// What one engine request asks for; 0 for requests this prompt does not ask about.
PermissionSet asked_by(WebKitPermissionRequest* request) {
  if (WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(request)) return static_cast<PermissionSet>(Permission::notifications);
  if (WEBKIT_IS_GEOLOCATION_PERMISSION_REQUEST(request)) return static_cast<PermissionSet>(Permission::location);
  if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) {
    auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
    PermissionSet set = 0;
    if (webkit_user_media_permission_is_for_display_device(media)) set = set | Permission::screen_share;
    if (webkit_user_media_permission_is_for_audio_device(media)) set = set | Permission::microphone;
    if (webkit_user_media_permission_is_for_video_device(media) &&
        !webkit_user_media_permission_is_for_display_device(media))
      set = set | Permission::camera;
    return set;
  }
  return 0;
}

void answer(WebKitPermissionRequest* request, bool allow) {
  if (allow)
    webkit_permission_request_allow(request);
  else
    webkit_permission_request_deny(request);
}

}  // namespace

GtkPermissionPrompt::GtkPermissionPrompt(WebKitWebView* view, GtkWindow* window, GtkBox* box,
                                         UiLanguage language)
    : view_(view), window_(window), language_(language) {
  GtkCssProvider* css = gtk_css_provider_new();
  gtk_css_provider_load_from_data(css, kBarStyle, -1, nullptr);
  bar_ = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
  gtk_widget_set_name(bar_, "permission-bar");
  // A question to answer: a screen reader reads it out when it appears.
  atk_object_set_role(gtk_widget_get_accessible(bar_), ATK_ROLE_ALERT);
  // Named from the start: ATK tells no one of an object's first name.
  atk_object_set_name(gtk_widget_get_accessible(bar_), "");
  message_ = gtk_label_new("");
  gtk_label_set_line_wrap(GTK_LABEL(message_), TRUE);
  gtk_label_set_xalign(GTK_LABEL(message_), 0.0);
  allow_ = gtk_button_new_with_label("");
  gtk_widget_set_name(allow_, "permission-allow");
  block_ = gtk_button_new_with_label("");
  gtk_widget_set_name(block_, "permission-block");
  for (GtkWidget* w : {bar_, message_, allow_, block_}) style(w, css);
  g_object_unref(css);
  gtk_box_pack_start(GTK_BOX(bar_), message_, TRUE, TRUE, 0);
  gtk_box_pack_start(GTK_BOX(bar_), allow_, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(bar_), block_, FALSE, FALSE, 0);
  if (language_ == UiLanguage::arabic) gtk_widget_set_direction(bar_, GTK_TEXT_DIR_RTL);
  for (GtkWidget* w : {message_, allow_, block_})
    gtk_widget_set_direction(w, gtk_widget_get_direction(bar_));
  for (GtkWidget* button : {allow_, block_}) {
    g_signal_connect(button, "clicked", G_CALLBACK(on_answer), this);
    // Ahead of the button's own handlers, which start a click or an activation.
    for (const char* input : {"button-press-event", "touch-event", "key-press-event"})
      g_signal_connect(button, input, G_CALLBACK(on_button_input), this);
  }
  g_signal_connect(bar_, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                     auto* self = static_cast<GtkPermissionPrompt*>(data);
                     self->stop_inert_timer();
                   }),
                   this);
  // The window sees every key before the widget with the focus does.
  g_signal_connect(window_, "event", G_CALLBACK(on_window_event), this);
  gtk_box_pack_start(box, bar_, FALSE, FALSE, 0);
  gtk_box_reorder_child(box, bar_, 0);
  gtk_widget_set_no_show_all(bar_, TRUE);
  gtk_widget_show(message_);
  gtk_widget_show(allow_);
  gtk_widget_show(block_);

  g_signal_connect(view_, "permission-request", G_CALLBACK(on_permission_request), this);
  g_signal_connect(view_, "query-permission-state", G_CALLBACK(on_query_permission), this);
  g_signal_connect(view_, "show-notification", G_CALLBACK(on_show_notification), this);
  g_signal_connect(view_, "user-message-received", G_CALLBACK(on_user_message), this);
}

GtkPermissionPrompt::~GtkPermissionPrompt() {
  stop_inert_timer();
  // Unanswered questions are refusals; the widgets go with the window.
  for (auto& p : queue_) {
    webkit_permission_request_deny(p.request);
    g_object_unref(p.request);
  }
}

std::string GtkPermissionPrompt::page_origin() const {
  const char* uri = webkit_web_view_get_uri(view_);
  auto url = url::Url::parse(uri ? uri : "");
  return url ? url->origin() : "null";
}

std::optional<std::vector<std::string>> GtkPermissionPrompt::askers(AskKind kind, bool take) {
  // The engine's requests do not say which frame asked; the documents report
  // their calls themselves. A request that no call accounts for is the page's
  // own (the engine asking on its behalf).
  Asker found = take ? askers_.take(kind) : askers_.peek(kind);
  if (found.found == Asker::Found::unknown) return std::nullopt;
  if (found.found == Asker::Found::none) found.origins = {page_origin()};
  // An opaque origin (a sandboxed frame, a data: document) has no name to show
  // and nothing to keep an answer under: what it may have asked is refused.
  for (const auto& origin : found.origins)
    if (origin == "null" || origin.empty()) return std::nullopt;
  return found.origins;
}

std::optional<bool> GtkPermissionPrompt::known_answer(const Pending& p) const {
  bool all_allowed = true;
  for (const auto& origin : p.origins) {
    auto known = answers_.answer_for(origin, p.asked);
    if (known && !*known) return false;
    all_allowed = all_allowed && known;
  }
  if (all_allowed) return true;
  return std::nullopt;
}

gboolean GtkPermissionPrompt::on_user_message(WebKitWebView*, WebKitUserMessage* message, gpointer data) {
  auto* self = static_cast<GtkPermissionPrompt*>(data);
  const char* name = webkit_user_message_get_name(message);
  GVariant* params = webkit_user_message_get_parameters(message);
  if (g_strcmp0(name, kPermissionCallBegan) == 0) {
    if (params && g_variant_is_of_type(params, G_VARIANT_TYPE(kPermissionCallBeganType))) {
      guint64 token = 0;
      const char* kind = nullptr;
      const char* origin = nullptr;
      g_variant_get(params, "(t&s&s)", &token, &kind, &origin);
      if (auto k = ask_kind_named(kind)) self->askers_.begin(token, *k, origin);
    }
    return TRUE;
  }
  if (g_strcmp0(name, kPermissionCallEnded) == 0) {
    if (params && g_variant_is_of_type(params, G_VARIANT_TYPE(kPermissionCallEndedType))) {
      guint64 token = 0;
      g_variant_get(params, "(t)", &token);
      self->askers_.end(token);
    }
    return TRUE;
  }
  return FALSE;
}

gboolean GtkPermissionPrompt::on_permission_request(WebKitWebView*, WebKitPermissionRequest* request,
                                                    gpointer data) {
  auto* self = static_cast<GtkPermissionPrompt*>(data);
  if (WEBKIT_IS_CLIPBOARD_PERMISSION_REQUEST(request)) {
    webkit_permission_request_deny(request);
    return TRUE;
  }
  if (WEBKIT_IS_DEVICE_INFO_PERMISSION_REQUEST(request)) {
    // The names of the devices come with a granted microphone or camera. The
    // engine asks for them with a device list call and on its own during a
    // microphone or camera call.
    auto origins = self->askers_.peek(AskKind::devices).found != Asker::Found::none
                       ? self->askers(AskKind::devices, false)
                       : self->askers(AskKind::media, false);
    bool allowed = origins.has_value();
    for (const auto& origin : origins ? *origins : std::vector<std::string>{})
      allowed = allowed && (self->answers_.allowed(origin, Permission::microphone) ||
                            self->answers_.allowed(origin, Permission::camera));
    answer(request, allowed);
    return TRUE;
  }
  const PermissionSet asked = asked_by(request);
  if (asked == 0) return FALSE;  // the engine's own answer
  auto origins = self->askers(ask_kind_for(asked), true);
  if (!origins) {
    webkit_permission_request_deny(request);
    return TRUE;
  }
  Pending pending{request, std::move(*origins), asked};
  if (auto known = self->known_answer(pending)) {
    answer(request, *known);
    return TRUE;
  }
  pending.request = WEBKIT_PERMISSION_REQUEST(g_object_ref(request));
  self->queue_.push_back(std::move(pending));
  if (self->queue_.size() == 1) self->ask_next();
  return TRUE;
}

gboolean GtkPermissionPrompt::on_query_permission(WebKitWebView*, WebKitPermissionStateQuery* query,
                                                  gpointer data) {
  auto* self = static_cast<GtkPermissionPrompt*>(data);
  const char* name = webkit_permission_state_query_get_name(query);
  Permission p{};
  if (g_strcmp0(name, "notifications") == 0)
    p = Permission::notifications;
  else if (g_strcmp0(name, "geolocation") == 0)
    p = Permission::location;
  else if (g_strcmp0(name, "microphone") == 0)
    p = Permission::microphone;
  else if (g_strcmp0(name, "camera") == 0)
    p = Permission::camera;
  else
    return FALSE;
  WebKitSecurityOrigin* so = webkit_permission_state_query_get_security_origin(query);
  gchar* text = so ? webkit_security_origin_to_string(so) : nullptr;
  std::string origin = text ? text : self->page_origin();
  g_free(text);
  auto known = self->answers_.answer_for(origin, static_cast<PermissionSet>(p));
  webkit_permission_state_query_finish(query, !known ? WEBKIT_PERMISSION_STATE_PROMPT
                                              : *known ? WEBKIT_PERMISSION_STATE_GRANTED
                                                       : WEBKIT_PERMISSION_STATE_DENIED);
  return TRUE;
}

gboolean GtkPermissionPrompt::on_show_notification(WebKitWebView*, WebKitNotification* notification,
                                                   gpointer data) {
  auto* self = static_cast<GtkPermissionPrompt*>(data);
  // The engine hands it to the desktop's notification service; a click comes back
  // as "clicked" (the page's own click event goes with it).
  g_signal_connect_object(notification, "clicked",
                          G_CALLBACK(+[](WebKitNotification*, gpointer window) {
                            gtk_window_present(GTK_WINDOW(window));
                          }),
                          self->window_, GConnectFlags(0));
  return FALSE;
}

void GtkPermissionPrompt::ask_next() {
  // Questions answered meanwhile (the same origin asked twice) need no asking.
  while (!queue_.empty()) {
    auto known = known_answer(queue_.front());
    if (!known) break;
    answer(queue_.front().request, *known);
    g_object_unref(queue_.front().request);
    queue_.pop_front();
  }
  if (queue_.empty()) {
    if (gtk_widget_get_visible(bar_)) {
      // The keyboard goes back to the page when it was on the bar; the find
      // bar keeps it.
      const bool had_focus = has_focus();
      gtk_widget_hide(bar_);
      if (had_focus) gtk_widget_grab_focus(GTK_WIDGET(view_));
    }
    return;
  }
  // The first of the request's origins still to be asked.
  const Pending& front = queue_.front();
  for (const auto& origin : front.origins)
    if (!answers_.answer_for(origin, front.asked)) {
      asking_ = origin;
      break;
    }
  PromptText text = prompt_text(front.asked, asking_, language_);
  atk_object_set_name(gtk_widget_get_accessible(bar_), text.message.c_str());
  gtk_label_set_text(GTK_LABEL(message_), text.message.c_str());
  gtk_button_set_label(GTK_BUTTON(allow_), text.allow.c_str());
  gtk_button_set_label(GTK_BUTTON(block_), text.block.c_str());
  question_shown();
  if (gtk_widget_get_visible(bar_))
    // The next question in a bar already there: read out as a new one.
    atk_object_notify_state_change(gtk_widget_get_accessible(bar_), ATK_STATE_SHOWING, TRUE);
  else
    gtk_widget_show(bar_);
}

void GtkPermissionPrompt::question_shown() {
  // Each question, also one that follows another in the same bar, starts its
  // own inert time: the second click of a double-click on the first question's
  // Allow must not answer the next.
  shown_at_ = display_time_now(bar_);
  keys_.question_shown(shown_at_, keys_down_now(bar_));
  told_early_ = false;
  gtk_style_context_add_class(gtk_widget_get_style_context(bar_), "inert");
  stop_inert_timer();
  // Only the look (the buttons dimmed meanwhile): whether a press counts is
  // told by its own time.
  inert_timer_ = g_timeout_add(kQuestionInertMs, on_inert_over, this);
}

void GtkPermissionPrompt::stop_inert_timer() {
  if (inert_timer_) g_source_remove(inert_timer_);
  inert_timer_ = 0;
}

gboolean GtkPermissionPrompt::on_inert_over(gpointer data) {
  auto* self = static_cast<GtkPermissionPrompt*>(data);
  self->inert_timer_ = 0;
  gtk_style_context_remove_class(gtk_widget_get_style_context(self->bar_), "inert");
  return G_SOURCE_REMOVE;
}

gboolean GtkPermissionPrompt::on_window_event(GtkWidget* window, GdkEvent* event, gpointer data) {
  auto* self = static_cast<GtkPermissionPrompt*>(data);
  switch (event->type) {
    case GDK_KEY_PRESS:
      self->keys_.pressed(event->key.hardware_keycode, input_time(event));
      break;
    case GDK_KEY_RELEASE:
      self->keys_.released(event->key.hardware_keycode);
      break;
    case GDK_FOCUS_CHANGE:
      // Keys released while another window had the keyboard sent no release here.
      if (event->focus_change.in) self->keys_.resync(keys_down_now(window));
      break;
    default:
      break;
  }
  return FALSE;
}

gboolean GtkPermissionPrompt::on_button_input(GtkWidget*, GdkEvent* event, gpointer data) {
  auto* self = static_cast<GtkPermissionPrompt*>(data);
  bool counts = true;
  switch (event->type) {
    case GDK_2BUTTON_PRESS:
    case GDK_3BUTTON_PRESS:
      return TRUE;  // the extra press GDK adds to a double click: its own press came first
    case GDK_BUTTON_PRESS:
      counts = press_may_answer(self->shown_at_, input_time(event));
      break;
    case GDK_TOUCH_BEGIN:
      counts = press_may_answer(self->shown_at_, input_time(event));
      break;
    case GDK_KEY_PRESS:
      switch (event->key.keyval) {
        case GDK_KEY_Return:
        case GDK_KEY_ISO_Enter:
        case GDK_KEY_KP_Enter:
        case GDK_KEY_space:
        case GDK_KEY_KP_Space:
          counts = self->keys_.may_answer(event->key.hardware_keycode);
          break;
        default:
          break;  // moving the focus, and the like
      }
      break;
    default:
      break;
  }
  if (!counts && !self->told_early_) {
    self->told_early_ = true;
    g_printerr("permission question: input from before it could be seen was ignored\n");
  }
  return counts ? FALSE : TRUE;
}

void GtkPermissionPrompt::answer_front(bool allow) {
  if (queue_.empty()) return;
  // The answer is the asked origin's; the request is answered once each of
  // its origins is (ask_next).
  answers_.remember(asking_, queue_.front().asked, allow);
  ask_next();
}

bool GtkPermissionPrompt::has_focus() const {
  GtkWidget* focus = gtk_window_get_focus(window_);
  return focus && (focus == bar_ || gtk_widget_is_ancestor(focus, bar_));
}

void GtkPermissionPrompt::focus() {
  // The safe answer: a stray Return refuses.
  if (is_shown()) gtk_widget_grab_focus(block_);
}

bool GtkPermissionPrompt::take_key(const GdkEventKey* event) {
  const guint mods = event->state & (GDK_CONTROL_MASK | GDK_SHIFT_MASK | GDK_MOD1_MASK | GDK_SUPER_MASK);
  if (event->keyval != GDK_KEY_Escape || mods != 0 || !is_shown() || !has_focus()) return false;
  // A refusal for now, kept for nothing: the origin is asked again next time.
  // No inert time, as refusing is safe; but an Escape held since before this
  // question appeared was meant for something else.
  if (!queue_.empty() && keys_.may_dismiss(event->hardware_keycode)) {
    webkit_permission_request_deny(queue_.front().request);
    g_object_unref(queue_.front().request);
    queue_.pop_front();
    ask_next();
  }
  return true;
}

void GtkPermissionPrompt::on_answer(GtkButton* button, gpointer data) {
  auto* self = static_cast<GtkPermissionPrompt*>(data);
  self->answer_front(GTK_WIDGET(button) == self->allow_);
}

}  // namespace sanvir
