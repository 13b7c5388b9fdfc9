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
  function wrap(owner, name, kind, call) {
    var d = owner && describe(owner, name);
    if (!d || typeof d.value !== 'function') return;
    var engine = d.value;
    d.value = {[name](...args) {
      var token = begin(kind), settled = false;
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
  wrap(self.Notification, 'requestPermission', 'notifications', promised);
  wrap(self.PushManager && self.PushManager.prototype, 'subscribe', 'notifications', promised);
  wrap(self.Geolocation && self.Geolocation.prototype, 'getCurrentPosition', 'location', called_back);
  wrap(self.Geolocation && self.Geolocation.prototype, 'watchPosition', 'location', called_back);
  wrap(self.MediaDevices && self.MediaDevices.prototype, 'getUserMedia', 'media', promised);
  wrap(self.MediaDevices && self.MediaDevices.prototype, 'getDisplayMedia', 'display', promised);
  wrap(self.MediaDevices && self.MediaDevices.prototype, 'enumerateDevices', 'devices', promised);
})
)JS";

WebKitScriptWorld* origin_world = nullptr;  // isolated: the page's scripts do not run there
guint64 next_token = 0;

// One document's calls; ended all together when its frame moves on or goes.
struct DocumentCalls {
  GWeakRef page;
  GWeakRef frame;
  std::map<guint64, AskKind> open;
  std::size_t per_kind[kAskKinds] = {};
  bool retired = false;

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

std::string origin_of(WebKitFrame* frame) {
  std::string origin = "null";
  JSCContext* context = webkit_frame_get_js_context_for_script_world(frame, origin_world);
  if (!context) return origin;
  JSCValue* value = jsc_context_evaluate(context, "self.origin", -1);
  if (value && jsc_value_is_string(value)) {
    char* text = jsc_value_to_string(value);
    origin = text ? text : "null";
    g_free(text);
  }
  jsc_context_clear_exception(context);
  if (value) g_object_unref(value);
  g_object_unref(context);
  return origin;
}

gdouble on_begin(const char* kind_name, gpointer data) {
  auto& calls = **static_cast<std::shared_ptr<DocumentCalls>*>(data);
  auto kind = ask_kind_named(kind_name ? kind_name : "");
  if (!kind || calls.retired) return 0;
  auto& count = calls.per_kind[static_cast<std::size_t>(*kind)];
  if (count >= kCallsPerFrame) return 0;
  auto* frame = static_cast<WebKitFrame*>(g_weak_ref_get(&calls.frame));
  if (!frame) return 0;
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

  JSCContext* context = webkit_frame_get_js_context_for_script_world(frame, world);
  JSCValue* wrappers = jsc_context_evaluate(context, kWrappers, -1);
  JSCValue* begin = jsc_value_new_function(context, nullptr, G_CALLBACK(on_begin),
                                           new std::shared_ptr<DocumentCalls>(it->second), forget_holder,
                                           G_TYPE_DOUBLE, 1, G_TYPE_STRING);
  JSCValue* end = jsc_value_new_function(context, nullptr, G_CALLBACK(on_end),
                                         new std::shared_ptr<DocumentCalls>(it->second), forget_holder,
                                         G_TYPE_NONE, 1, G_TYPE_DOUBLE);
  if (wrappers && jsc_value_is_function(wrappers)) {
    JSCValue* done = jsc_value_function_call(wrappers, JSC_TYPE_VALUE, begin, JSC_TYPE_VALUE, end, G_TYPE_NONE);
    if (done) g_object_unref(done);
  }
  if (JSCException* e = jsc_context_get_exception(context)) {
    g_printerr("permission calls: %s\n", jsc_exception_get_message(e));
    jsc_context_clear_exception(context);
  }
  g_object_unref(begin);
  g_object_unref(end);
  if (wrappers) g_object_unref(wrappers);
  g_object_unref(context);
}

}  // namespace

void report_permission_calls(WebKitWebExtension*) {
  origin_world = webkit_script_world_new_with_name("sanvir-permission-calls");
  // Tokens are told apart across web processes by where they start.
  next_token = (static_cast<guint64>(g_random_int() & 0xfffffu) << 32) + 1;
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared", G_CALLBACK(on_window_object_cleared),
                   nullptr);
}

}  // namespace sanvir
