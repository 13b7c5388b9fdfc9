// Each realm of the page world gets, before any of its own scripts runs, thin
// wrappers around the APIs that may bring a permission question. A wrapper
// reports the call as begun (its kind and the realm's origin), calls the
// engine's own function and reports it as ended once it has settled. The origin
// is read in an isolated world, where the page cannot change what it says, and
// the frame is the one whose realm the wrapper was made for. The wrappers keep
// the engine's functions to themselves and use only functions taken before the
// page ran, so a page cannot reach the unwrapped ones.
#include "host/gtk/webext/gtk_permission_calls.hpp"

#include <jsc/jsc.h>

#include <map>
#include <memory>
#include <set>
#include <string>

#include "host/gtk/gtk_guard_protocol.hpp"
#include "host/gtk/webext/gtk_frame_origin.hpp"
#include "window/permission_askers.hpp"

namespace sanvir {
namespace {

// Calls of one kind a frame may have under way; one more is refused as if the
// user had said no. Pages that need a question ask once and wait.
constexpr std::size_t kCallsPerFrame = 256;

constexpr const char* kWrappers = R"JS(
(function (begin, end) {
  'use strict';
  var apply = Reflect.apply, define = Object.defineProperty, describe = Object.getOwnPropertyDescriptor;
  var then = Promise.prototype.then, reject = Promise.reject.bind(Promise), Refusal = DOMException;
  function refusal() { return new Refusal('Too many permission calls under way', 'NotAllowedError'); }
  function wrap(owner, name, kind, call, check) {
    var d = owner && describe(owner, name);
    if (!d || typeof d.value !== 'function') return;
    var engine = d.value;
    d.value = {[name](...args) {
      var token = begin(kind, check), settled = false;
      if (token < 0) return apply(engine, this, args);  // the engine answers it without asking
      if (!token) return call(null, this, args, null);
      var settle = function () { if (!settled) { settled = true; end(token); } };
      try { return call(engine, this, args, settle); } catch (e) { settle(); throw e; }
    }}[name];
    define(d.value, 'length', {value: engine.length, configurable: true});
    define(owner, name, d);
  }
  function promised(engine, self, args, settle) {
    if (!engine) return reject(refusal());
    var p = apply(engine, self, args);
    apply(then, p, [settle, settle]);
    return p;
  }
  function called_back(engine, self, args, settle) {
    if (!engine) throw refusal();
    var ok = args[0], fail = args[1];
    if (typeof ok === 'function')
      define(args, 0, {value: function () { settle(); return apply(ok, this, arguments); },
                       writable: true, enumerable: true, configurable: true});
    if (typeof fail === 'function' || fail === undefined || fail === null)
      define(args, 1, {value: function () { settle(); if (typeof fail === 'function') return apply(fail, this, arguments); },
                       writable: true, enumerable: true, configurable: true});
    return apply(engine, self, args);
  }
  wrap(self.Notification, 'requestPermission', 'notifications', promised, 'notification');
  wrap(self.PushManager && self.PushManager.prototype, 'subscribe', 'notifications', promised);
  wrap(self.Geolocation && self.Geolocation.prototype, 'getCurrentPosition', 'location', called_back, 'location');
  wrap(self.Geolocation && self.Geolocation.prototype, 'watchPosition', 'location', called_back, 'location');
  wrap(self.MediaDevices && self.MediaDevices.prototype, 'getUserMedia', 'media', promised);
  wrap(self.MediaDevices && self.MediaDevices.prototype, 'getDisplayMedia', 'display', promised);
  wrap(self.MediaDevices && self.MediaDevices.prototype, 'enumerateDevices', 'devices', promised);
})
)JS";

guint64 next_token = 0;

// One document's calls; ended all together when its frame moves on or goes.
struct DocumentCalls {
  GWeakRef page;
  GWeakRef frame;
  std::map<guint64, AskKind> open;
  std::size_t per_kind[kAskKinds] = {};
  bool retired = false;
  bool location_refused = false;  // the engine refuses this document a position without asking

  DocumentCalls(WebKitWebPage* p, WebKitFrame* f) {
    g_weak_ref_init(&page, p);
    g_weak_ref_init(&frame, f);
  }
  ~DocumentCalls() {
    g_weak_ref_clear(&page);
    g_weak_ref_clear(&frame);
  }

  void send(WebKitUserMessage* message) {
    if (auto* p = static_cast<WebKitWebPage*>(g_weak_ref_get(&page))) {
      webkit_web_page_send_message_to_view(p, message, nullptr, nullptr, nullptr);
      g_object_unref(p);
    } else {
      g_object_ref_sink(message);
      g_object_unref(message);
    }
  }
  void end(guint64 token) {
    auto it = open.find(token);
    if (it == open.end()) return;
    --per_kind[static_cast<std::size_t>(it->second)];
    open.erase(it);
    send(webkit_user_message_new(kPermissionCallEnded, g_variant_new(kPermissionCallEndedType, token)));
  }
  void retire() {
    retired = true;
    while (!open.empty()) end(open.begin()->first);
  }
};

// The current document of each frame, by frame id. Never destroyed: frames may
// be finalized while the process exits, after this module's statics are gone.
auto& documents = *new std::map<guint64, std::shared_ptr<DocumentCalls>>;

std::string origin_of(WebKitFrame* frame) { return frame_origin(frame, "null"); }

// What `script` gives in `frame`'s isolated world: true or a number; false,
// or -1, when it throws or gives anything else.
double evaluate_isolated(WebKitFrame* frame, const char* script) {
  double result = -1;
  JSCContext* context = webkit_frame_get_js_context_for_script_world(frame, facts_world());
  if (!context) return result;
  JSCValue* value = jsc_context_evaluate(context, script, -1);
  if (value && (jsc_value_is_number(value) || jsc_value_is_boolean(value))) result = jsc_value_to_double(value);
  jsc_context_clear_exception(context);
  if (value) g_object_unref(value);
  g_object_unref(context);
  return result;
}

// A notification permission is asked for only by a document of the top
// document's origin, and only while it has been neither given nor refused.
constexpr const char* kNotificationAsks = R"JS(
(function () {
  var a = location.ancestorOrigins;
  return (a.length === 0 || a[a.length - 1] === self.origin) && Notification.permission === 'default';
})()
)JS";

// A frame whose parent is the top document and of another origin than it: its
// place among the top document's frames; -1 for any other document.
constexpr const char* kForeignChildIndex = R"JS(
(function () {
  var a = location.ancestorOrigins;
  if (a.length !== 1 || a[0] === self.origin) return -1;
  for (var i = 0; i < parent.length; i++) if (parent[i] === self) return i;
  return -1;
})()
)JS";

// Whether the element that holds the top document's frame number `i` lets it
// ask for a position; -1 when there is no such element to read.
constexpr const char* kContainerAllowsLocation = R"JS(
(function (i) {
  var w = frames[i], held = document.querySelectorAll('iframe, frame');
  for (var j = 0; j < held.length; j++) {
    if (held[j].contentWindow !== w) continue;
    var allow = held[j].getAttribute('allow') || '';
    return allow.split(';').some(function (d) { return d.trim().split(/\s+/)[0].toLowerCase() === 'geolocation'; });
  }
  return -1;
})
)JS";

// Whether the engine will refuse `frame`'s document a position without asking:
// a frame of another origin than the top document it sits in, whose element
// there does not name the permission. Read as the document begins, when its
// permissions are fixed from the element as it then stands. Anything less
// certain (deeper frames, an element not found) counts as asking.
bool refused_location(WebKitWebPage* page, WebKitFrame* frame) {
  if (webkit_frame_is_main_frame(frame)) return false;
  const double index = evaluate_isolated(frame, kForeignChildIndex);
  if (index < 0) return false;
  // Deprecated because the top document may live in another process; then
  // there is none here, and the call counts as asking.
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  WebKitFrame* top = webkit_web_page_get_main_frame(page);
  G_GNUC_END_IGNORE_DEPRECATIONS
  JSCContext* context = top ? webkit_frame_get_js_context_for_script_world(top, facts_world()) : nullptr;
  if (!context) return false;
  bool refused = false;
  JSCValue* check = jsc_context_evaluate(context, kContainerAllowsLocation, -1);
  if (check && jsc_value_is_function(check)) {
    JSCValue* allows = jsc_value_function_call(check, G_TYPE_DOUBLE, index, G_TYPE_NONE);
    refused = allows && jsc_value_is_boolean(allows) && !jsc_value_to_boolean(allows);
    if (allows) g_object_unref(allows);
  }
  jsc_context_clear_exception(context);
  if (check) g_object_unref(check);
  g_object_unref(context);
  return refused;
}

// What on_begin answers for a call the engine answers without asking.
constexpr gdouble kNotAsking = -1;

gdouble on_begin(const char* kind_name, const char* check, gpointer data) {
  auto& calls = **static_cast<std::shared_ptr<DocumentCalls>*>(data);
  auto kind = ask_kind_named(kind_name ? kind_name : "");
  if (!kind || calls.retired) return 0;
  auto* frame = static_cast<WebKitFrame*>(g_weak_ref_get(&calls.frame));
  if (!frame) return 0;
  const bool asks = g_strcmp0(check, "notification") == 0 ? evaluate_isolated(frame, kNotificationAsks) == 1
                    : g_strcmp0(check, "location") == 0   ? !calls.location_refused
                                                          : true;
  if (!asks) {
    g_object_unref(frame);
    return kNotAsking;
  }
  auto& count = calls.per_kind[static_cast<std::size_t>(*kind)];
  if (count >= kCallsPerFrame) {
    g_object_unref(frame);
    return 0;
  }
  const std::string origin = origin_of(frame);
  g_object_unref(frame);
  const guint64 token = next_token++;
  ++count;
  calls.open.emplace(token, *kind);
  calls.send(webkit_user_message_new(kPermissionCallBegan,
                                     g_variant_new(kPermissionCallBeganType, token, kind_name, origin.c_str())));
  return static_cast<gdouble>(token);
}

void on_end(gdouble token, gpointer data) {
  auto& calls = **static_cast<std::shared_ptr<DocumentCalls>*>(data);
  if (token > 0) calls.end(static_cast<guint64>(token));
}

void forget_holder(gpointer data) { delete static_cast<std::shared_ptr<DocumentCalls>*>(data); }

void on_frame_gone(gpointer id, GObject*) {
  auto it = documents.find(GPOINTER_TO_SIZE(id));
  if (it == documents.end()) return;
  it->second->retire();
  documents.erase(it);
}

void on_window_object_cleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame, gpointer) {
  const guint64 id = webkit_frame_get_id(frame);
  auto [it, fresh] = documents.try_emplace(id);
  if (!fresh) it->second->retire();  // the frame's earlier document is gone
  else g_object_weak_ref(G_OBJECT(frame), on_frame_gone, GSIZE_TO_POINTER(id));
  it->second = std::make_shared<DocumentCalls>(page, frame);
  it->second->location_refused = refused_location(page, frame);

  JSCContext* context = webkit_frame_get_js_context_for_script_world(frame, world);
  JSCValue* begin = jsc_value_new_function(context, nullptr, G_CALLBACK(on_begin),
                                           new std::shared_ptr<DocumentCalls>(it->second), forget_holder,
                                           G_TYPE_DOUBLE, 2, G_TYPE_STRING, G_TYPE_STRING);
  JSCValue* end = jsc_value_new_function(context, nullptr, G_CALLBACK(on_end),
                                         new std::shared_ptr<DocumentCalls>(it->second), forget_holder,
                                         G_TYPE_NONE, 1, G_TYPE_DOUBLE);
  call_script(context, kWrappers, {begin, end}, "permission calls");
  g_object_unref(begin);
  g_object_unref(end);
  g_object_unref(context);
}

}  // namespace

void report_permission_calls(WebKitWebExtension*) {
  // Tokens are told apart across web processes by where they start.
  next_token = (static_cast<guint64>(g_random_int() & 0xfffffu) << 32) + 1;
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared", G_CALLBACK(on_window_object_cleared),
                   nullptr);
}

}  // namespace sanvir
