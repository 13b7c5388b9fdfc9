#include "bridge/bridge_script.hpp"

#include <nlohmann/json.hpp>

namespace sanvir {

std::string make_bridge_script(std::string_view invoke_key) {
  // The key is quoted through the JSON writer so no key text could break out of the literal.
  const std::string key = nlohmann::json(std::string(invoke_key)).dump();
  return R"JS((function () {
  if (window.__SANVIR__) return;
  var key = )JS" + key + R"JS(;
  var pending = new Map();
  var next = 1;
  window.addEventListener('message', function (e) {
    if (e.source !== window || !e.data || typeof e.data !== 'object') return;
    var a = e.data.__sanvir_answer;
    if (!a || !pending.has(a.id)) return;
    var p = pending.get(a.id);
    pending.delete(a.id);
    if (a.ok) p.resolve(a.value); else p.reject(a.value);
  });
  Object.defineProperty(window, '__SANVIR__', {
    value: Object.freeze({
      invoke: function (command, args) {
        return new Promise(function (resolve, reject) {
          var id = next++;
          pending.set(id, {resolve: resolve, reject: reject});
          window.postMessage({__sanvir_call: {id: id, key: key, command: String(command),
                                              args: args === undefined ? {} : args}}, '*');
        });
      }
    }),
    configurable: false, enumerable: false, writable: false
  });
})();
)JS";
}

std::string make_relay_script(std::string_view transport, std::string_view invoke_key) {
  const std::string key = invoke_key.empty() ? "null" : nlohmann::json(std::string(invoke_key)).dump();
  return R"JS((function () {
  if (window.top !== window) return;
  var key = )JS" + key + R"JS(, forwarded = 0, windowStart = 0;
  var deliver = function (text) {
    var a;
    try { a = JSON.parse(text); } catch (err) { return; }
    if (a && typeof a === 'object') window.postMessage({__sanvir_answer: a}, '*');
  };
  var send = (function (deliver) {
)JS" + std::string(transport) +
         R"JS(
  })(deliver);
  if (typeof send !== 'function') return;
  window.addEventListener('message', function (e) {
    if (e.source !== window || !e.data || typeof e.data !== 'object') return;
    var c = e.data.__sanvir_call;
    if (!c || typeof c !== 'object') return;
    if (key !== null && c.key !== key) {
      var now = Date.now();
      if (now - windowStart >= 1000) { windowStart = now; forwarded = 0; }
      if (++forwarded > 3) return;
    }
    var wire;
    try {
      wire = String(c.key) + ' ' +
             JSON.stringify({id: c.id, command: String(c.command), args: c.args === undefined ? {} : c.args});
    } catch (err) { return; }
    send(wire);
  });
})();
)JS";
}

}  // namespace sanvir
