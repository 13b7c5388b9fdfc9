// What the web-process extension's parts share: a frame's origin as the engine
// has it, read in an isolated world where the page's scripts do not run, so
// nothing the page does changes what it says; and running a script of ours in a
// frame's world.
#pragma once

#include <jsc/jsc.h>
#include <webkit2/webkit-web-extension.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace sanvir {

// The extension's one isolated world, where the page's scripts do not run:
// what is read there of a document is the engine's. Made the first time it is
// needed (a sub-frame, a call that may ask for a permission), not with the
// process: from then on every document the process makes carries a global
// object of it, some hundred KiB of script heap that a page without frames or
// permission calls is spared.
inline WebKitScriptWorld* facts_world() {
  static WebKitScriptWorld* const world = webkit_script_world_new_with_name("sanvir-frame-facts");
  return world;
}

// `self.origin` of `frame`'s document ("null" when opaque), read in
// facts_world(), or `unreadable` when the world has no context there or the
// origin is no string.
inline std::string frame_origin(WebKitFrame* frame, const char* unreadable) {
  std::string origin = unreadable;
  JSCContext* context = webkit_frame_get_js_context_for_script_world(frame, facts_world());
  if (!context) return origin;
  if (JSCValue* value = jsc_context_evaluate(context, "self.origin", -1)) {
    if (jsc_value_is_string(value)) {
      char* text = jsc_value_to_string(value);
      origin = text ? text : unreadable;
      g_free(text);
    }
    g_object_unref(value);
  }
  jsc_context_clear_exception(context);
  g_object_unref(context);
  return origin;
}

// Evaluates `script`, which gives a function, in `context` and calls that with
// `args`, before the page's own scripts run. What it gives is dropped; an
// exception is cleared, and told on standard error under `told_as` when given.
inline void call_script(JSCContext* context, const char* script, std::initializer_list<JSCValue*> args,
                        const char* told_as = nullptr) {
  if (JSCValue* function = jsc_context_evaluate(context, script, -1)) {
    if (jsc_value_is_function(function)) {
      std::vector<JSCValue*> params(args);
      if (JSCValue* done = jsc_value_function_callv(function, static_cast<guint>(params.size()), params.data())) g_object_unref(done);
    }
    g_object_unref(function);
  }
  if (JSCException* e = jsc_context_get_exception(context)) {
    if (told_as) g_printerr("%s: %s\n", told_as, jsc_exception_get_message(e));
    jsc_context_clear_exception(context);
  }
}

}  // namespace sanvir
