/*
 * Builds the click script from two halves: a prologue that writes four JavaScript constants, and a
 * fixed body that reads them. The prologue opens the function that the body's last line closes and
 * calls, so neither half is valid alone.
 */
#include "opener/link_interceptor.hpp"

#include <nlohmann/json.hpp>

namespace sanvir {
namespace {

// The composed path is searched because, at window, the event's target hides a link inside a
// shadow tree. preventDefault comes only after the bridge is found, so without a bridge the click
// keeps its normal effect.
constexpr std::string_view kBody = R"JS(
  if (window.top !== window || location.protocol !== LOCAL_PROTOCOL || location.hostname !== LOCAL_HOST) return;
  var HANDED_OVER = ["http:", "https:", "mailto:", "tel:"];
  window.addEventListener("click", function (event) {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
    var path = typeof event.composedPath === "function" ? event.composedPath() : [];
    var link = null;
    for (var i = 0; i < path.length; i++) {
      var node = path[i];
      if (node && typeof node.nodeName === "string" && node.nodeName.toUpperCase() === "A") { link = node; break; }
    }
    if (!link) return;
    var target = link.getAttribute("target");
    if (target === null) {
      var base = (link.ownerDocument || document).querySelector("base[target]");
      target = base ? base.getAttribute("target") : null;
    }
    if (!link.href) return;
    if (target !== "_blank" && !event.ctrlKey && !event.shiftKey) return;
    var parsed = new URL(link.href);
    if (HANDED_OVER.indexOf(parsed.protocol) < 0) return;
    var bridge = window[BRIDGE];
    if (!bridge || typeof bridge.invoke !== "function") return;
    event.preventDefault();
    bridge.invoke(COMMAND, { url: parsed.href });
  }, false);
})();
)JS";

// JSON quoting gives an escaped JavaScript string literal; the replace handler substitutes invalid
// UTF-8, where the default one would throw.
std::string js_string(std::string_view s) {
  return nlohmann::json(std::string(s)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

std::string link_interceptor_script(std::string_view local_scheme, std::string_view local_host) {
  std::string script = "(function () {\n  \"use strict\";\n";
  // location.protocol includes the colon, so "http" has to become "http:" to compare equal.
  script += "  var LOCAL_PROTOCOL = " + js_string(std::string(local_scheme) + ":") + ";\n";
  script += "  var LOCAL_HOST = " + js_string(local_host) + ";\n";
  script += "  var BRIDGE = " + js_string(kBridgeGlobal) + ";\n";
  script += "  var COMMAND = " + js_string(kInterceptorCommand) + ";";
  script += kBody;
  return script;
}

}  // namespace sanvir
