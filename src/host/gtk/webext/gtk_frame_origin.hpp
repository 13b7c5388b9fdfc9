// A frame's origin as the engine has it, read in an isolated world where the
// page's scripts do not run, so nothing the page does changes what it says.
#pragma once

#include <jsc/jsc.h>
#include <webkit2/webkit-web-extension.h>

#include <string>

namespace sanvir {

// `self.origin` of `frame`'s document ("null" when opaque), or `unreadable`
// when the world has no context there or the origin is no string.
inline std::string frame_origin(WebKitFrame* frame, WebKitScriptWorld* world, const char* unreadable) {
  std::string origin = unreadable;
  JSCContext* context = webkit_frame_get_js_context_for_script_world(frame, world);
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

}  // namespace sanvir
