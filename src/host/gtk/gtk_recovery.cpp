#include "host/gtk/gtk_recovery.hpp"

#include <gdk/gdkkeysyms.h>
#include <gio/gunixfdlist.h>

#include <algorithm>
#include <memory>
#include <utility>

#include "host/gtk/gtk_guard_protocol.hpp"
#include "window/main_thread_beat.hpp"

namespace sanvir {
namespace {

// The liveness question: one the content process answers on the thread that
// runs the page, without script, so that asking it puts nothing on the page's
// script heap (and sets none of the engine's collection timers going).
constexpr const char* kProbeCommand = WEBKIT_EDITING_COMMAND_COPY;

enum BarResponse { kWait = 1, kReload = 2 };

constexpr const char* kBarStyle = R"CSS(
#hang-bar revealer > box { background-color: #0f2025; background-image: none; padding: 8px 12px;
                           border-bottom: 1px solid rgba(184, 139, 54, 0.5); }
#hang-bar label { color: #faf8f4; font-weight: bold; }
#hang-bar button { border: none; border-radius: 8px; padding: 6px 18px; background-image: none;
                   box-shadow: none; text-shadow: none; color: #faf8f4; background-color: #3e5257; }
#hang-bar button.suggested-action { background-color: #b88b36; }
#hang-bar button { outline-style: solid; outline-width: 3px; outline-offset: 2px; outline-color: #ffd24a; }
)CSS";

RecoveryMs now_ms() { return g_get_monotonic_time() / 1000; }

LoadFailureCause cause_of(const GError* error) {
  if (!error) return LoadFailureCause::network;
  // The engine's own cancellation is what a new navigation or a stop asked for.
  // A cancellation from below (the I/O layer's) is the engine giving up on a
  // connection that never answered: for the person that is a site out of reach.
  if (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED))
    return LoadFailureCause::cancelled;
  // Downloads and our own refusals end the load through a decision; the plug-in
  // domain's only main-frame case is content handed to something else.
  if (error->domain == WEBKIT_POLICY_ERROR || error->domain == WEBKIT_DOWNLOAD_ERROR ||
      error->domain == WEBKIT_PLUGIN_ERROR)
    return LoadFailureCause::policy;
  if (error->domain == G_TLS_ERROR) return LoadFailureCause::tls;
  return LoadFailureCause::network;
}

void set_right_to_left(GtkWidget* widget, gpointer) {
  gtk_widget_set_direction(widget, GTK_TEXT_DIR_RTL);
  if (GTK_IS_CONTAINER(widget)) gtk_container_forall(GTK_CONTAINER(widget), set_right_to_left, nullptr);
}

GtkWidget* make_bar(GtkBox* box, UiLanguage language, gpointer self, GCallback on_response) {
  HangBarText text = hang_bar_text(language);
  GtkWidget* bar = gtk_info_bar_new();
  gtk_widget_set_name(bar, "hang-bar");
  gtk_info_bar_set_message_type(GTK_INFO_BAR(bar), GTK_MESSAGE_WARNING);
  // Read out by a screen reader when it appears.
  AtkObject* access = gtk_widget_get_accessible(bar);
  atk_object_set_role(access, ATK_ROLE_INFO_BAR);
  atk_object_set_name(access, text.message.c_str());
  GtkWidget* message = gtk_label_new(text.message.c_str());
  gtk_label_set_line_wrap(GTK_LABEL(message), TRUE);
  gtk_label_set_xalign(GTK_LABEL(message), 0.0);
  gtk_container_add(GTK_CONTAINER(gtk_info_bar_get_content_area(GTK_INFO_BAR(bar))), message);
  GtkWidget* wait = gtk_info_bar_add_button(GTK_INFO_BAR(bar), text.wait.c_str(), kWait);
  GtkWidget* reload = gtk_info_bar_add_button(GTK_INFO_BAR(bar), text.reload.c_str(), kReload);
  gtk_widget_set_name(wait, "hang-wait");
  gtk_widget_set_name(reload, "hang-reload");
  gtk_style_context_add_class(gtk_widget_get_style_context(reload), "suggested-action");
  GtkCssProvider* css = gtk_css_provider_new();
  gtk_css_provider_load_from_data(css, kBarStyle, -1, nullptr);
  gtk_style_context_add_provider_for_screen(gtk_widget_get_screen(bar), GTK_STYLE_PROVIDER(css),
                                            GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(css);
  // The bar's own parts (its revealer, content and button areas) included.
  if (language == UiLanguage::arabic) set_right_to_left(bar, nullptr);
  g_signal_connect(bar, "response", on_response, self);
  gtk_box_pack_start(box, bar, FALSE, FALSE, 0);
  gtk_box_reorder_child(box, bar, 0);
  gtk_widget_show_all(bar);
  gtk_widget_set_no_show_all(bar, TRUE);
  gtk_widget_hide(bar);
  return bar;
}

}  // namespace

GtkRecovery::GtkRecovery(WebKitWebView* view, GtkBox* box, const AssetStore* assets, UiLanguage language)
    : view_(view), cards_(assets), self_(std::make_shared<GtkRecovery*>(this)) {
  g_object_add_weak_pointer(G_OBJECT(view_), reinterpret_cast<gpointer*>(&view_));
  bar_ = make_bar(box, language, this, G_CALLBACK(on_bar_response));
  // What the page paints, what a person does to it, and the window coming
  // back on screen are the signs of life the liveness questions follow.
  g_signal_connect_after(view_, "draw", G_CALLBACK(on_drawn), this);
  g_signal_connect(view_, "event", G_CALLBACK(on_view_event), this);
  toplevel_ = gtk_widget_get_toplevel(GTK_WIDGET(box));
  if (GTK_IS_WINDOW(toplevel_)) {
    g_object_add_weak_pointer(G_OBJECT(toplevel_), reinterpret_cast<gpointer*>(&toplevel_));
    g_signal_connect(toplevel_, "map-event", G_CALLBACK(on_window_event), this);
    g_signal_connect(toplevel_, "window-state-event", G_CALLBACK(on_window_event), this);
  } else {
    toplevel_ = nullptr;
  }
  g_signal_connect(view_, "load-failed", G_CALLBACK(on_load_failed), this);
  g_signal_connect(view_, "load-failed-with-tls-errors", G_CALLBACK(on_tls_failed), this);
  g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), this);
  g_signal_connect(view_, "web-process-terminated", G_CALLBACK(on_terminated), this);
  g_signal_connect(view_, "notify::is-web-process-responsive", G_CALLBACK(on_responsive_changed), this);
  g_signal_connect(view_, "key-press-event", G_CALLBACK(on_key_press), this);
  g_signal_connect(view_, "user-message-received", G_CALLBACK(on_user_message), this);
  monitor_ = G_NETWORK_MONITOR(g_object_ref(g_network_monitor_get_default()));
  monitor_handler_ = g_signal_connect(monitor_, "network-changed", G_CALLBACK(on_network_changed), this);
}

GtkRecovery::~GtkRecovery() {
  if (heartbeat_) g_source_remove(heartbeat_);
  if (wake_) g_source_remove(wake_);
  g_signal_handler_disconnect(monitor_, monitor_handler_);
  g_object_unref(monitor_);
  if (toplevel_) {
    g_signal_handlers_disconnect_by_data(toplevel_, this);
    g_object_remove_weak_pointer(G_OBJECT(toplevel_), reinterpret_cast<gpointer*>(&toplevel_));
  }
  if (!view_) return;
  g_signal_handlers_disconnect_by_data(view_, this);
  g_object_remove_weak_pointer(G_OBJECT(view_), reinterpret_cast<gpointer*>(&view_));
}

void GtkRecovery::report(RecoveryEvent event) { report(event, now_ms()); }

void GtkRecovery::report(RecoveryEvent event, RecoveryMs at) {
  if (!view_) return;
  perform(rules_.on(event, at));
}

void GtkRecovery::perform(const RecoveryAction& action) {
  using Step = RecoveryAction::Step;
  switch (action.step) {
    case Step::none:
      break;
    case Step::reload:
      webkit_web_view_reload(view_);
      break;
    case Step::end_and_reload:
      // Ended by our hand: the termination that follows is not reported as a crash.
      webkit_web_view_terminate_web_process(view_);
      webkit_web_view_reload(view_);
      break;
    case Step::show_card: {
      const char* uri = action.card == FailurePage::stopped ? webkit_web_view_get_uri(view_) : failed_uri_.c_str();
      std::string address = uri ? uri : "";
      // Marked first, in case the engine reports the card's start at once.
      card_load_ = CardLoad::asked;
      if (!cards_.show(view_, action.card, address.c_str())) card_load_ = CardLoad::none;
      break;
    }
    case Step::retry:
      webkit_web_view_load_uri(view_, failed_uri_.c_str());
      break;
  }
  if (action.bar == RecoveryAction::Bar::show) {
    gtk_widget_show(bar_);
  } else if (action.bar == RecoveryAction::Bar::hide && gtk_widget_get_visible(bar_)) {
    // The keyboard goes back to the page when it was on the bar.
    const bool had_focus = has_focus();
    gtk_widget_hide(bar_);
    if (had_focus) gtk_widget_grab_focus(GTK_WIDGET(view_));
  }
  if (wake_ && (!action.wake_at || *action.wake_at != wake_at_)) {
    g_source_remove(wake_);
    wake_ = 0;
  }
  if (action.wake_at && !wake_) {
    wake_at_ = *action.wake_at;
    wake_ = g_timeout_add(static_cast<guint>(std::max<RecoveryMs>(0, wake_at_ - now_ms())), on_wake, this);
  }
}

bool GtkRecovery::is_shown() const { return gtk_widget_get_visible(bar_); }

bool GtkRecovery::has_focus() const {
  GtkWidget* top = gtk_widget_get_toplevel(bar_);
  GtkWidget* focus = GTK_IS_WINDOW(top) ? gtk_window_get_focus(GTK_WINDOW(top)) : nullptr;
  return focus && gtk_widget_is_ancestor(focus, bar_);
}

void GtkRecovery::focus() {
  // Wait, the button that ends nothing.
  GtkWidget* area = gtk_info_bar_get_action_area(GTK_INFO_BAR(bar_));
  GList* buttons = gtk_container_get_children(GTK_CONTAINER(area));
  for (GList* b = buttons; b; b = b->next)
    if (g_strcmp0(gtk_widget_get_name(GTK_WIDGET(b->data)), "hang-wait") == 0) gtk_widget_grab_focus(GTK_WIDGET(b->data));
  g_list_free(buttons);
}

gboolean GtkRecovery::on_wake(gpointer data) {
  auto* self = static_cast<GtkRecovery*>(data);
  self->wake_ = 0;
  self->report(RecoveryEvent::timer);
  return G_SOURCE_REMOVE;
}

gboolean GtkRecovery::on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer data) {
  auto* self = static_cast<GtkRecovery*>(data);
  LoadFailureCause cause = cause_of(error);
  FailurePage page = failure_page_for(cause, uri ? uri : "");
  // Nothing to show for a stop on purpose; the engine shows nothing for those either.
  if (!self->cards_.can_show(page, uri)) return FALSE;
  self->failed_uri_ = uri;
  self->report(page == FailurePage::insecure ? RecoveryEvent::load_insecure : RecoveryEvent::load_unreachable);
  return TRUE;
}

gboolean GtkRecovery::on_tls_failed(WebKitWebView*, gchar* uri, GTlsCertificate*, GTlsCertificateFlags,
                                    gpointer data) {
  // Our card offers no way on to the site: no certificate exception is ever made.
  auto* self = static_cast<GtkRecovery*>(data);
  if (!self->cards_.can_show(failure_page_for(LoadFailureCause::tls, uri ? uri : ""), uri)) return FALSE;
  self->failed_uri_ = uri;
  self->report(RecoveryEvent::load_insecure);
  return TRUE;
}

void GtkRecovery::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  auto* self = static_cast<GtkRecovery*>(data);
  self->sign_of_life();
  if (event == WEBKIT_LOAD_STARTED) {
    self->process_alive_ = true;
    // The card's own load starts first; any other load that starts replaces it.
    self->card_load_ = self->card_load_ == CardLoad::asked ? CardLoad::started : CardLoad::none;
    return;
  }
  if (event != WEBKIT_LOAD_COMMITTED) return;
  self->process_alive_ = true;
  // The document may be in another process than the last one: its page names its beat.
  webkit_web_view_send_message_to_page(self->view_, webkit_user_message_new(kBeatWhich, nullptr), nullptr,
                                       on_beat_named, new std::weak_ptr<GtkRecovery*>(self->self_));
  if (self->card_load_ == CardLoad::started)
    self->card_load_ = CardLoad::none;  // our card is in
  else
    self->report(RecoveryEvent::page_shown);
}

void GtkRecovery::on_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer data) {
  auto* self = static_cast<GtkRecovery*>(data);
  self->process_alive_ = false;
  self->watch_.process_gone();
  self->beats_.clear();
  self->beat_ = nullptr;
  self->beat_question_.reset();
  self->card_load_ = CardLoad::none;
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;  // ours, and already answered
  g_printerr("sanvir: the page's web process ended (%s)\n",
             reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "out of memory" : "crashed");
  self->report(RecoveryEvent::crashed);
}

void GtkRecovery::on_responsive_changed(WebKitWebView* view, GParamSpec*, gpointer data) {
  auto* self = static_cast<GtkRecovery*>(data);
  const bool responsive = webkit_web_view_get_is_web_process_responsive(view);
  if (!responsive) self->sign_of_life();
  self->report(responsive ? RecoveryEvent::responsive : RecoveryEvent::unresponsive);
}

gboolean GtkRecovery::on_key_press(GtkWidget* view, GdkEventKey* event, gpointer) {
  // Escape stops a load under way, as in a browser; the engine reports it as a
  // stop on purpose, which shows nothing. The page gets the key too.
  const guint mods = event->state & (GDK_CONTROL_MASK | GDK_SHIFT_MASK | GDK_MOD1_MASK | GDK_SUPER_MASK);
  if (event->keyval == GDK_KEY_Escape && mods == 0 && webkit_web_view_is_loading(WEBKIT_WEB_VIEW(view)))
    webkit_web_view_stop_loading(WEBKIT_WEB_VIEW(view));
  return FALSE;
}

void GtkRecovery::on_network_changed(GNetworkMonitor*, gboolean available, gpointer data) {
  if (available) static_cast<GtkRecovery*>(data)->report(RecoveryEvent::network_back);
}

void GtkRecovery::on_bar_response(GtkInfoBar*, gint response, gpointer data) {
  auto* self = static_cast<GtkRecovery*>(data);
  self->sign_of_life();
  if (response == kWait) self->report(RecoveryEvent::wait_chosen);
  if (response == kReload) self->report(RecoveryEvent::reload_chosen);
}

bool GtkRecovery::window_shown() const {
  if (!toplevel_) return true;
  GdkWindow* window = gtk_widget_get_window(toplevel_);
  return window && gdk_window_is_viewable(window) &&
         !(gdk_window_get_state(window) & (GDK_WINDOW_STATE_ICONIFIED | GDK_WINDOW_STATE_WITHDRAWN));
}

void GtkRecovery::sign_of_life() {
  if (!view_) return;
  const RecoveryMs now = now_ms();
  watch_.activity(now);
  if (heartbeat_) return;
  // Stopped: the first question goes at once, the next ones with the tick.
  // A whole-second timer: GLib fires it together with the process's other
  // whole-second timers instead of waking the thread on its own.
  if (tick(now)) heartbeat_ = g_timeout_add_seconds(static_cast<guint>(kProbeEvery / 1'000), on_heartbeat, this);
}

bool GtkRecovery::tick(RecoveryMs now) {
  // A question put to the beat is answered by reading the beat again.
  if (beat_question_ && beat_ && beat_shows_life(beat_question_->word, beat_->read()))
    probe_answered(std::exchange(beat_question_, std::nullopt)->number);
  const ProbeStep step = watch_.tick(now, window_shown(), process_alive_);
  if (step.ask) send_probe(step.question);
  if (step.silent_since) report(RecoveryEvent::unresponsive, *step.silent_since);
  // The beat answers nobody by itself: it is read on every tick until it does,
  // past the silence too, so that the bar goes when the page answers again.
  return step.keep_ticking || beat_question_.has_value();
}

gboolean GtkRecovery::on_heartbeat(gpointer data) {
  auto* self = static_cast<GtkRecovery*>(data);
  if (self->view_ && self->tick(now_ms())) return G_SOURCE_CONTINUE;
  self->heartbeat_ = 0;
  return G_SOURCE_REMOVE;
}

gboolean GtkRecovery::on_drawn(GtkWidget*, cairo_t*, gpointer data) {
  static_cast<GtkRecovery*>(data)->sign_of_life();
  return FALSE;  // the drawing goes on to the other handlers
}

gboolean GtkRecovery::on_view_event(GtkWidget*, GdkEvent* event, gpointer data) {
  switch (event->type) {
    case GDK_MOTION_NOTIFY:
    case GDK_BUTTON_PRESS:
    case GDK_BUTTON_RELEASE:
    case GDK_KEY_PRESS:
    case GDK_KEY_RELEASE:
    case GDK_SCROLL:
    case GDK_TOUCH_BEGIN:
    case GDK_TOUCH_UPDATE:
    case GDK_TOUCH_END:
    case GDK_ENTER_NOTIFY:
    case GDK_FOCUS_CHANGE:
      static_cast<GtkRecovery*>(data)->sign_of_life();
      break;
    default:
      break;
  }
  return FALSE;
}

gboolean GtkRecovery::on_window_event(GtkWidget*, GdkEvent* event, gpointer data) {
  // Mapped, or un-iconified: on screen again.
  if (event->type == GDK_MAP ||
      (event->type == GDK_WINDOW_STATE &&
       (event->window_state.changed_mask & GDK_WINDOW_STATE_ICONIFIED) &&
       !(event->window_state.new_window_state & GDK_WINDOW_STATE_ICONIFIED)))
    static_cast<GtkRecovery*>(data)->sign_of_life();
  return FALSE;
}

namespace {
struct Question {
  std::weak_ptr<GtkRecovery*> window;
  std::uint64_t number;
};
}  // namespace

void GtkRecovery::send_probe(std::uint64_t question) {
  if (beat_) {
    const std::uint64_t word = beat_->read();
    // Waiting for its next event: it would answer at once.
    if (beat_waiting(word))
      probe_answered(question);
    else
      beat_question_ = BeatQuestion{question, word};
    return;
  }
  webkit_web_view_can_execute_editing_command(view_, kProbeCommand, nullptr, on_probe_answered,
                                              new Question{self_, question});
}

void GtkRecovery::on_probe_answered(GObject* view, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Question> question(static_cast<Question*>(data));
  GError* error = nullptr;
  webkit_web_view_can_execute_editing_command_finish(WEBKIT_WEB_VIEW(view), result, &error);
  if (error) g_error_free(error);
  auto alive = question->window.lock();
  if (!alive) return;  // the window has gone
  // Any answer, an error included, means the process took the question.
  (*alive)->probe_answered(question->number);
}

void GtkRecovery::probe_answered(std::uint64_t question) {
  if (watch_.answered(question, now_ms())) {
    report(RecoveryEvent::responsive);
    sign_of_life();
  }
}

gboolean GtkRecovery::on_user_message(WebKitWebView*, WebKitUserMessage* message, gpointer data) {
  if (g_strcmp0(webkit_user_message_get_name(message), kBeatWanted) != 0) return FALSE;
  auto* self = static_cast<GtkRecovery*>(data);
  std::unique_ptr<BeatReader> beat = BeatReader::make();
  if (!beat) return FALSE;  // answered as unhandled: that process is asked questions
  GUnixFDList* fds = g_unix_fd_list_new();
  if (g_unix_fd_list_append(fds, beat->fd(), nullptr) < 0) {
    g_object_unref(fds);
    return FALSE;
  }
  const std::uint64_t number = ++self->last_beat_;
  webkit_user_message_send_reply(message, webkit_user_message_new_with_fd_list(
                                              kBeatWanted, g_variant_new("(t)", static_cast<guint64>(number)), fds));
  g_object_unref(fds);
  // A few processes at most are alive for one view (the one shown, one being
  // navigated to, one kept for going back); older memories are let go.
  constexpr std::size_t kKept = 4;
  if (self->beats_.size() == kKept) {
    if (self->beat_ == self->beats_.begin()->second.get()) self->use_beat(0);
    self->beats_.erase(self->beats_.begin());
  }
  self->beats_.emplace(number, std::move(beat));
  return TRUE;
}

void GtkRecovery::on_beat_named(GObject* view, GAsyncResult* result, gpointer data) {
  std::unique_ptr<std::weak_ptr<GtkRecovery*>> window(static_cast<std::weak_ptr<GtkRecovery*>*>(data));
  WebKitUserMessage* reply = webkit_web_view_send_message_to_page_finish(WEBKIT_WEB_VIEW(view), result, nullptr);
  guint64 number = 0;
  GVariant* params = reply ? webkit_user_message_get_parameters(reply) : nullptr;
  if (params && g_variant_is_of_type(params, G_VARIANT_TYPE(kBeatNumberType))) g_variant_get(params, "(t)", &number);
  if (reply) g_object_unref(reply);
  auto alive = window->lock();
  if (alive) (*alive)->use_beat(number);
}

void GtkRecovery::use_beat(std::uint64_t number) {
  auto found = beats_.find(number);
  BeatReader* beat = found == beats_.end() ? nullptr : found->second.get();
  if (beat == beat_) return;
  beat_ = beat;
  // A question out to the beat of another process: the commit that named this
  // one is the answer.
  if (beat_question_) probe_answered(std::exchange(beat_question_, std::nullopt)->number);
}

}  // namespace sanvir
