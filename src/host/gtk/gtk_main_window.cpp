#include "host/gtk/gtk_main_window.hpp"

#include <glib/gstdio.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>

#include "bridge/bridge_script.hpp"
#include "bridge/page_bridge.hpp"
#include "assets/asset_store.hpp"
#include "host/gtk/gtk_bar_focus.hpp"
#include "host/gtk/gtk_engine.hpp"
#include "host/gtk/gtk_download_notice.hpp"
#include "host/gtk/gtk_find_bar.hpp"
#include "host/gtk/gtk_print.hpp"
#include "host/gtk/gtk_permission_prompt.hpp"
#include "host/gtk/gtk_quit_question.hpp"
#include "host/gtk/gtk_recovery.hpp"
#include "host/gtk/gtk_shell.hpp"
#include "window/navigation_facts.hpp"
#include "window/navigation_policy.hpp"
#include "window/page_print.hpp"
#include "window/new_window_policy.hpp"
#include "window/placement.hpp"
#include "product/navigation_settings.hpp"
#include "shell/local_origin.hpp"
#include "support/trace.hpp"

namespace sanvir {
namespace {

// The named script world that carries the page bridge. Only our relay runs in it,
// and only in the top frame, so no sub-frame can reach the message handler.
constexpr const char* kBridgeWorld = "sanvir-bridge";
constexpr const char* kBridgeHandler = "sanvir";

// The relay's channel: it runs in the bridge world of the top frame, where the
// page's own scripts cannot reach, so the document URL it sends with each call
// is the URL of the document that posted it, whatever the view's address says
// meanwhile (during a redirect that is already the next page's).
constexpr const char* kRelayTransport = R"JS(
    var h = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.sanvir;
    if (!h) return null;
    return function (wire, id) {
      h.postMessage({document: String(location.href), wire: wire}).then(function (v) {
        if (typeof v === 'string' && v) deliver(v, id);
      }, function () {});
    };)JS";

std::string string_property(JSCValue* object, const char* name) {
  if (!jsc_value_is_object(object)) return {};
  JSCValue* value = jsc_value_object_get_property(object, name);
  std::string out;
  if (value && jsc_value_is_string(value)) {
    char* s = jsc_value_to_string(value);
    out = s ? s : "";
    g_free(s);
  }
  if (value) g_object_unref(value);
  return out;
}

// Reads a string's length, or its first few characters, inside the engine
// (the length is stored with the string), so that nothing of a long one is
// converted. One function per context, kept with it.
JSCValue* string_reader(JSCContext* js) {
  static const char* const kKey = "sanvir-string-reader";
  auto* reader = static_cast<JSCValue*>(g_object_get_data(G_OBJECT(js), kKey));
  if (!reader) {
    reader = jsc_context_evaluate(
        js, "(function (s, n) { return typeof s !== 'string' ? '' : n < 0 ? s.length : s.slice(0, n); })", -1);
    if (!reader || !jsc_value_is_function(reader)) {
      if (reader) g_object_unref(reader);
      return nullptr;
    }
    g_object_set_data_full(G_OBJECT(js), kKey, reader, g_object_unref);
  }
  return reader;
}

// A call from the relay, read only as far as the bridge's checks ask: the
// wire's length and key are read inside the engine, the sender's URL and the
// wire itself are converted only once the checks before them have passed.
class RelayCall final : public IncomingCall {
 public:
  RelayCall(JSCValue* message, BridgeSender sender) : message_(message), sender_(std::move(sender)) {
    if (!jsc_value_is_object(message)) return;
    wire_ = jsc_value_object_get_property(message, "wire");
    if (wire_ && !jsc_value_is_string(wire_)) {
      g_object_unref(wire_);
      wire_ = nullptr;
    }
    if (wire_) reader_ = string_reader(jsc_value_get_context(wire_));
  }
  ~RelayCall() override {
    if (wire_) g_object_unref(wire_);
  }
  RelayCall(const RelayCall&) = delete;
  RelayCall& operator=(const RelayCall&) = delete;

  // UTF-16 units: a lower bound of the UTF-8 bytes.
  std::size_t size() const override {
    if (!reader_) return 0;
    JSCValue* length = jsc_value_function_call(reader_, JSC_TYPE_VALUE, wire_, G_TYPE_INT, -1, G_TYPE_NONE);
    const double units = length && jsc_value_is_number(length) ? jsc_value_to_double(length) : 0;
    if (length) g_object_unref(length);
    return static_cast<std::size_t>(units);
  }
  std::string head(std::size_t n) const override {
    if (!reader_) return {};
    JSCValue* head =
        jsc_value_function_call(reader_, JSC_TYPE_VALUE, wire_, G_TYPE_INT, static_cast<gint>(n), G_TYPE_NONE);
    std::string out;
    if (head && jsc_value_is_string(head)) {
      char* s = jsc_value_to_string(head);
      out = s ? s : "";
      g_free(s);
    }
    if (head) g_object_unref(head);
    return out;
  }
  BridgeSender sender() const override {
    BridgeSender s = sender_;
    s.document_url = string_property(message_, "document");
    return s;
  }
  std::string text() const override {
    if (!wire_) return {};
    char* s = jsc_value_to_string(wire_);
    std::string out = s ? s : "";
    g_free(s);
    return out;
  }

 private:
  JSCValue* message_;
  BridgeSender sender_;
  JSCValue* wire_ = nullptr;
  JSCValue* reader_ = nullptr;
};

// `allow` and `block`: null-terminated URL pattern lists, or null.
void add_script(WebKitUserContentManager* content, std::string_view source, const char* world,
                const char* const* allow = nullptr, const char* const* block = nullptr) {
  std::string text(source);
  WebKitUserScript* script =
      world ? webkit_user_script_new_for_world(text.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world, allow, block)
            : webkit_user_script_new(text.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                     WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, block);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
}

// One bridge call's reply, held until the call is answered or its callback is
// dropped unanswered (a wrong key, a malformed call). Either happens once, on
// whichever thread the bridge is on; the reply itself is always finished on the
// UI thread, and only while the window is still there. A reply released with no
// value is what the relay sees as no answer.
class PendingReply {
 public:
  PendingReply(WebKitScriptMessageReply* reply, JSCContext* js, std::weak_ptr<bool> alive)
      : state_(new State{reply, js, std::move(alive), std::nullopt}) {}
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;
  ~PendingReply() { finish(std::nullopt); }

  void finish(std::optional<std::string> answer) {
    State* state = state_.exchange(nullptr);
    if (!state) return;
    state->answer = std::move(answer);
    g_main_context_invoke(nullptr, &PendingReply::finish_on_ui_thread, state);
  }

 private:
  struct State {
    WebKitScriptMessageReply* reply;
    JSCContext* js;
    std::weak_ptr<bool> alive;
    std::optional<std::string> answer;
  };

  static gboolean finish_on_ui_thread(gpointer data) {
    std::unique_ptr<State> state(static_cast<State*>(data));
    auto alive = state->alive.lock();
    if (state->answer && alive && *alive) {
      JSCValue* v = jsc_value_new_string(state->js, state->answer->c_str());
      webkit_script_message_reply_return_value(state->reply, v);
      g_object_unref(v);
    }
    webkit_script_message_reply_unref(state->reply);
    g_object_unref(state->js);
    return G_SOURCE_REMOVE;
  }

  std::atomic<State*> state_;
};

}  // namespace

GtkMainWindow::GtkMainWindow(GtkShell& shell, const MainWindowSpec& spec)
    : shell_(shell),
      label_(spec.label),
      navigation_(spec.navigation_hook),
      new_window_(spec.new_window_hook),
      document_calls_(std::make_shared<CallBudget>(kCallsInFlightPerDocument)),
      alive_(std::make_shared<bool>(true)) {}

GtkMainWindow::~GtkMainWindow() {
  *alive_ = false;
  if (window_) {
    g_signal_handlers_disconnect_by_data(window_, this);
    gtk_widget_destroy(window_);
  }
  if (content_) g_object_unref(content_);
  if (context_) g_object_unref(context_);
}

Result<std::unique_ptr<GtkMainWindow>> GtkMainWindow::create(GtkShell& shell, const MainWindowSpec& spec) {
  std::unique_ptr<GtkMainWindow> w(new GtkMainWindow(shell, spec));
  if (auto built = w->build(spec); !built) return std::unexpected(built.error());
  return w;
}

Result<void> GtkMainWindow::build(const MainWindowSpec& spec) {
  // 1. The profile folder comes first: without it no window appears.
  auto profile = prepare_profile(shell_.context().identity.identifier);
  if (!profile) return std::unexpected(profile.error());

  // Without the guard, main-frame navigations could not be judged before their
  // request leaves: refuse to run rather than run unguarded.
  if (!web_extension_present()) return fail("failed to create webview: the navigation guard is not installed");
  // The shell started the first window's engine early; a later window makes its own.
  context_ = shell_.take_web_context();
  if (!context_) {
    context_ = make_web_context(*profile, shell_.context());
    if (context_) start_web_context(context_, *profile);
  }
  if (!context_) return fail("failed to create webview: the web context could not be created");

  content_ = webkit_user_content_manager_new();
  // The script with the key is never put into another origin's document: the
  // engine injects it only where the URL matches the local origin (the script
  // checks the whole origin again), and every other document gets the keyless
  // bridge, which answers its calls in place.
  const std::string local_origin = origin_text(shell_.local_origin());
  const std::string local_pattern = local_origin + "/*";
  const char* const local_only[] = {local_pattern.c_str(), nullptr};
  add_script(content_, shell_.builder().init_script, nullptr, local_only, nullptr);
  add_script(content_, make_bridge_script({}, local_origin), nullptr, nullptr, local_only);
  // The relay serves only the keyed bridge, so it goes where that goes: every
  // other document is spared a script world (a global object on its heap) that
  // would do nothing but find it is not local.
  add_script(content_, make_relay_script(kRelayTransport, local_origin, shell_.builder().invoke_key), kBridgeWorld,
             local_only, nullptr);
  for (const auto& ext : shell_.builder().extensions)
    if (!ext.page_script.empty()) add_script(content_, ext.page_script, nullptr);
  if (!webkit_user_content_manager_register_script_message_handler_with_reply(content_, kBridgeHandler,
                                                                               kBridgeWorld))
    return fail("failed to create webview: the page bridge could not be registered");
  g_signal_connect(content_, "script-message-with-reply-received::sanvir", G_CALLBACK(on_bridge_message), this);

  // 2. Size and place: the client area in logical pixels times the monitor's scale,
  // centred on the primary monitor's work area.
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return fail("failed to create window");
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  if (!monitor) monitor = gdk_display_get_monitor(display, 0);

  // 3. The window, painted in the background colour from its first frame (the
  // theme's own background would otherwise show before the web view draws).
  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  if (!window_) return fail("failed to create window");
  trace_mark("window-created");
  gtk_window_set_title(GTK_WINDOW(window_), spec.title.c_str());
  gtk_window_set_resizable(GTK_WINDOW(window_), spec.resizable);
  gtk_window_set_default_size(GTK_WINDOW(window_), static_cast<gint>(spec.content_size.width),
                              static_cast<gint>(spec.content_size.height));
  GdkGeometry hints{};
  hints.min_width = static_cast<gint>(spec.min_content_size.width);
  hints.min_height = static_cast<gint>(spec.min_content_size.height);
  gtk_window_set_geometry_hints(GTK_WINDOW(window_), nullptr, &hints, GDK_HINT_MIN_SIZE);
  if (spec.centered && monitor) {
    GdkRectangle work{};
    gdk_monitor_get_workarea(monitor, &work);
    // GTK sizes are already logical: the monitor's scale applies inside GDK.
    PixelSize client = to_physical(spec.content_size.width, spec.content_size.height, 1.0);
    PixelPoint at = centre_in({work.x, work.y, work.x + work.width, work.y + work.height},
                              outer_size(client, FrameInsets{}));
    gtk_window_move(GTK_WINDOW(window_), at.x, at.y);
  }
  char css[160];
  std::snprintf(css, sizeof css, "window { background-color: #%02x%02x%02x; }", spec.background_color.r,
                spec.background_color.g, spec.background_color.b);
  GtkCssProvider* provider = gtk_css_provider_new();
  gtk_css_provider_load_from_data(provider, css, -1, nullptr);
  gtk_style_context_add_provider(gtk_widget_get_style_context(window_), GTK_STYLE_PROVIDER(provider),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(provider);

  // 4. The web view, with its settings and hooks, before anything loads.
  web_view_ = make_web_view(context_, content_, spec);
  trace_start_up(web_view_, window_);
  g_signal_connect(web_view_, "decide-policy", G_CALLBACK(on_decide_policy), this);
  g_signal_connect(web_view_, "create", G_CALLBACK(on_create), this);
  g_signal_connect(web_view_, "user-message-received", G_CALLBACK(on_user_message), this);
  g_signal_connect(web_view_, "load-failed", G_CALLBACK(on_load_failed), this);
  g_signal_connect(web_view_, "load-changed", G_CALLBACK(on_load_changed), this);
  box_ = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_box_pack_start(GTK_BOX(box_), GTK_WIDGET(web_view_), TRUE, TRUE, 0);
  gtk_container_add(GTK_CONTAINER(window_), box_);

  // 5. Shown as part of creation, the web view takes the keyboard focus. The
  // request to map goes to the X server at once: the first load, next, keeps
  // this thread while the engine launches its sandboxed web process, and the
  // window manager maps the window meanwhile.
  gtk_widget_show_all(window_);
  gtk_widget_grab_focus(GTK_WIDGET(web_view_));
  gdk_display_flush(gtk_widget_get_display(window_));
  trace_mark("window-shown");

  // The first navigation passes the navigation hook like every other; the icon
  // and the bars are made while the web process starts. Each bar is hidden
  // until it has something to say.
  trace_mark("first-load-started");
  load(spec.start_url.href());
  shell_.set_default_window_icon();

  find_bar_ = std::make_unique<GtkFindBar>(web_view_, content_, ui_language(user_language()));
  gtk_box_pack_end(GTK_BOX(box_), find_bar_->widget(), FALSE, FALSE, 0);
  permissions_ = std::make_unique<GtkPermissionPrompt>(web_view_, GTK_WINDOW(window_), GTK_BOX(box_),
                                                       ui_language(user_language()));
  recovery_ = std::make_unique<GtkRecovery>(web_view_, GTK_BOX(box_), shell_.context().assets,
                                            ui_language(user_language()));
  quit_question_ = std::make_unique<GtkQuitQuestion>(GTK_WINDOW(window_), context_, ui_language(user_language()));
  download_notice_ = std::make_unique<GtkDownloadNotice>(context_, GTK_BOX(box_), ui_language(user_language()),
                                                         shell_.opener());
  g_signal_connect(window_, "key-press-event", G_CALLBACK(on_key_press), this);
  // Connected before the engine's own handlers run, so an action is numbered
  // before the page sees it.
  for (const char* input : {"button-press-event", "touch-event"})
    g_signal_connect(web_view_, input, G_CALLBACK(on_input), this);
  g_signal_connect(web_view_, "print", G_CALLBACK(on_print), this);
  g_signal_connect(window_, "destroy", G_CALLBACK(on_destroy), this);
  connect_history_buttons(web_view_);
  keep_close_requests_during_dialogs(GTK_WINDOW(window_));

  return {};
}

void GtkMainWindow::load(std::string_view url) {
  if (!web_view_) return;
  std::string text(url);
  if (carried_request_) {
    // The new-window request being decided is loaded as it is, method and body
    // included, when it is what the hook loads.
    auto carried = url::Url::parse(webkit_uri_request_get_uri(carried_request_));
    if (carried && carried->href() == text) {
      webkit_web_view_load_request(web_view_, carried_request_);
      return;
    }
  }
  webkit_web_view_load_uri(web_view_, text.c_str());
}

PersonAction GtkMainWindow::claimed_action(WebKitNavigationAction* action) const {
  return webkit_navigation_action_is_user_gesture(action) ? last_action_ : 0;
}

HandoffCause GtkMainWindow::new_window_cause(WebKitNavigationAction* action) const {
  SoupMessageHeaders* headers = webkit_uri_request_get_http_headers(webkit_navigation_action_get_request(action));
  const char* referrer = headers ? soup_message_headers_get_one(headers, "Referer") : nullptr;
  const bool top = new_window_from_main_frame(referrer ? std::optional<std::string_view>(referrer) : std::nullopt,
                                              committed_document_, shell_.local_origin());
  return {claimed_action(action), top && !frames_speak_as_top()};
}

void GtkMainWindow::remember_navigation(std::string uri, PersonAction action) {
  constexpr std::size_t kRemembered = 32;
  if (recent_navigations_.size() == kRemembered) recent_navigations_.pop_front();
  recent_navigations_.emplace_back(std::move(uri), action);
}

bool GtkMainWindow::frames_speak_as_top() const {
  return std::find(documents_with_such_frames_.begin(), documents_with_such_frames_.end(), committed_document_) !=
         documents_with_such_frames_.end();
}

PersonAction GtkMainWindow::started_by(std::string_view uri) const {
  for (auto it = recent_navigations_.rbegin(); it != recent_navigations_.rend(); ++it)
    if (it->first == uri) return it->second;
  return 0;
}

void GtkMainWindow::handle_new_window(WebKitNavigationAction* action, const std::string& target) {
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const char* method = webkit_uri_request_get_http_method(request);
  // A form's POST (its only non-GET) would otherwise arrive as a GET without its data.
  carried_request_ = method && g_ascii_strcasecmp(method, "GET") != 0 ? request : nullptr;
  new_window_->handle_new_window_text(target, {}, new_window_cause(action));
  carried_request_ = nullptr;
}

gboolean GtkMainWindow::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                         WebKitPolicyDecisionType type, gpointer data) {
  auto* self = static_cast<GtkMainWindow*>(data);
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;  // the engine's own choice (downloads)
  auto* nav = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(nav);
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  std::string target = uri ? uri : "";
  const PersonAction person = self->claimed_action(action);

  // Middle click and Ctrl/Shift+click ask for a new tab; they reach us as
  // navigations of this view, so they get the new-window answer too.
  const guint modifiers = webkit_navigation_action_get_modifiers(action);
  const ClickFacts click{
      webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED,
      webkit_navigation_action_get_mouse_button(action), (modifiers & GDK_CONTROL_MASK) != 0,
      (modifiers & GDK_SHIFT_MASK) != 0};
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION || is_new_tab_click(click)) {
    // Decided before the hook runs: ignoring the request afterwards would also
    // cancel the load the hook may have started in this same view.
    webkit_policy_decision_ignore(decision);
    self->handle_new_window(action, target);
    return TRUE;
  }

  // Targets judged in the web process pass here (see where_judged); the view
  // keeps the person's action each claims, for the hand-off of a refusal reported
  // from there. A target our parser rejects is refused and handed nowhere.
  if (g_str_has_prefix(target.c_str(), kRefusedTarget)) return FALSE;
  auto parsed = url::Url::parse(target);
  if (parsed && where_judged(parsed->scheme(), person != 0) == JudgedIn::WebProcess) {
    if (!webkit_navigation_action_is_redirect(action)) self->remember_navigation(target, person);
    return FALSE;
  }
  // No frame is known here: what a person did goes, once for each action; what no
  // person did is judged in the web process above (mail and telephone links) or
  // never handed off.
  if (parsed && self->navigation_->allow_navigation(*parsed, HandoffCause::person(person, false))) return FALSE;
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

GtkWidget* GtkMainWindow::on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer data) {
  auto* self = static_cast<GtkMainWindow*>(data);
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  self->handle_new_window(action, uri ? uri : "");
  return nullptr;  // no window is ever opened for a page
}

gboolean GtkMainWindow::on_user_message(WebKitWebView*, WebKitUserMessage* message, gpointer data) {
  auto* self = static_cast<GtkMainWindow*>(data);
  if (std::strcmp(webkit_user_message_get_name(message), kFrameSpeaksAsTop) == 0) {
    GVariant* params = webkit_user_message_get_parameters(message);
    if (!params || !g_variant_is_of_type(params, G_VARIANT_TYPE(kFrameSpeaksAsTopType))) return TRUE;
    const char* top = nullptr;
    g_variant_get(params, "(&s)", &top);
    // Kept by the top document's URI, as the report may come before or after the
    // view hears that document commit; a later document at the same URI is
    // judged as having such frames too, which only ever refuses more.
    constexpr std::size_t kRemembered = 16;
    auto& docs = self->documents_with_such_frames_;
    if (std::find(docs.begin(), docs.end(), top) == docs.end()) {
      if (docs.size() == kRemembered) docs.pop_front();
      docs.emplace_back(top);
    }
    return TRUE;
  }
  if (std::strcmp(webkit_user_message_get_name(message), kRefusedMessage) != 0) return FALSE;
  GVariant* params = webkit_user_message_get_parameters(message);
  if (!params || !g_variant_is_of_type(params, G_VARIANT_TYPE(kRefusedMessageType))) return TRUE;
  const char* refused = nullptr;
  const char* started_with = nullptr;
  g_variant_get(params, "(&s&s)", &refused, &started_with);
  // The web process only reports what it refused; what may leave for the system is
  // decided again here, by the same safe hand-off every refusal goes through. A
  // redirect's hand-off follows whoever started the navigation.
  if (auto target = url::Url::parse(refused))
    self->navigation_->hand_off(*target, HandoffCause::person(self->started_by(started_with), true));
  return TRUE;
}

gboolean GtkMainWindow::on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* failing_uri, GError* error,
                                       gpointer) {
  // A refused navigation or an ignored decision shows nothing: the page stays.
  if (failing_uri && g_str_has_prefix(failing_uri, kRefusedScheme) &&
      failing_uri[std::strlen(kRefusedScheme)] == ':')
    return TRUE;
  if (error && error->domain == WEBKIT_POLICY_ERROR) return TRUE;
  return FALSE;
}

gboolean GtkMainWindow::on_bridge_message(WebKitUserContentManager*, JSCValue* value,
                                          WebKitScriptMessageReply* reply, gpointer data) {
  static_cast<GtkMainWindow*>(data)->handle_bridge_call(value, reply);
  return TRUE;
}

void GtkMainWindow::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  if (event != WEBKIT_LOAD_COMMITTED) return;
  auto* self = static_cast<GtkMainWindow*>(data);
  const char* uri = webkit_web_view_get_uri(view);
  self->committed_document_ = uri ? uri : "";
  // An action belongs to the document it reached: the next one cannot print with it.
  self->printed_for_ = self->last_action_;
  // The old document's calls still in flight keep their own budget.
  self->document_calls_ = std::make_shared<CallBudget>(kCallsInFlightPerDocument);
}

void GtkMainWindow::handle_bridge_call(JSCValue* value, WebKitScriptMessageReply* reply) {
  // Only our relay posts here (the handler lives in the bridge world of the top
  // frame), so the document URL it reports is the sender's own; the view's
  // current address is not used, as it may already be a redirect's target.
  BridgeSender sender;
  sender.current_document = committed_document_;
  sender.window_label = label_;
  sender.from_main_frame = true;
  sender.budget = document_calls_;

  webkit_script_message_reply_ref(reply);
  auto pending = std::make_shared<PendingReply>(
      reply, JSC_CONTEXT(g_object_ref(jsc_value_get_context(value))), std::weak_ptr<bool>(alive_));
  shell_.bridge().receive(RelayCall(value, std::move(sender)),
                          [pending](std::string answer) { pending->finish(std::move(answer)); });
}

gboolean GtkMainWindow::on_key_press(GtkWidget* widget, GdkEventKey* event, gpointer data) {
  auto* self = static_cast<GtkMainWindow*>(data);
  if (!self->web_view_) return FALSE;
  GtkWidget* view = GTK_WIDGET(self->web_view_);
  const KeyStamp stamp{event->time, event->keyval, event->hardware_keycode, event->state};
  if (!event->send_event && self->returned_keys_.take_returned(stamp)) {
    // The engine giving back a press the page did not take: no new action. If
    // the keyboard has left the view since, the press is still the view's.
    if (gtk_widget_has_focus(view)) return FALSE;
    gtk_widget_event(view, reinterpret_cast<GdkEvent*>(event));
    return TRUE;
  }
  on_input(widget, reinterpret_cast<GdkEvent*>(event), data);
  if (handle_bar_keys(self->web_view_, *self->permissions_, *self->recovery_, *self->find_bar_, event)) return TRUE;
  if (handle_engine_key(self->web_view_, *self->find_bar_, event, [self] {
        if (!self->printing_) self->print(self->web_view_);  // never a second dialog
      }))
    return TRUE;
  if (!event->send_event && gtk_widget_has_focus(view)) self->returned_keys_.given(stamp);
  return FALSE;
}

gboolean GtkMainWindow::on_input(GtkWidget*, GdkEvent* event, gpointer data) {
  auto* self = static_cast<GtkMainWindow*>(data);
  // A press starts an action; its release, the second press of a double click as
  // GTK reports it again, and touch updates belong to it.
  const GdkEventType type = event->type;
  if ((type == GDK_KEY_PRESS || type == GDK_BUTTON_PRESS || type == GDK_TOUCH_BEGIN) && !event->any.send_event) {
    ++self->last_action_;
    self->last_action_time_ = g_get_monotonic_time();
  }
  return FALSE;
}

gboolean GtkMainWindow::on_print(WebKitWebView* view, WebKitPrintOperation*, gpointer data) {
  auto* self = static_cast<GtkMainWindow*>(data);
  // The engine does not say which frame asked, nor whether a person did: a page's
  // request prints only right after a person's action, once for it, and never
  // while a print dialog is open. Anything else is dropped in silence.
  const PagePrintFacts facts{self->printing_, self->last_action_, self->printed_for_,
                             std::chrono::microseconds(g_get_monotonic_time() - self->last_action_time_)};
  if (!page_print_allowed(facts)) return TRUE;
  self->printed_for_ = self->last_action_;
  self->print(view);
  return TRUE;
}

void GtkMainWindow::print(WebKitWebView* view) {
  printing_ = true;
  auto alive = std::weak_ptr<bool>(alive_);
  run_print_dialog(view);
  if (auto a = alive.lock(); a && *a) printing_ = false;
}

void GtkMainWindow::on_destroy(GtkWidget*, gpointer data) {
  auto* self = static_cast<GtkMainWindow*>(data);
  self->window_ = nullptr;
  self->web_view_ = nullptr;
  self->shell_.window_destroyed(self->label_);
}

}  // namespace sanvir
