/*
 * Splices the quoted key into a fixed script whose invoke files each promise's callbacks under a
 * fresh id and whose message listener settles them by that id.
 */
#include "app/bridge_script.hpp"

#include <nlohmann/json.hpp>

namespace sanvir {

std::string make_bridge_script(std::string_view invoke_key) {
  // The key is quoted through the JSON writer so no key text could break out of the literal.
  const std::string key = nlohmann::json(std::string(invoke_key)).dump();
  // A second run in the same window returns at once, since redefining the locked property would
  // throw. Ids count from 1; an answer deletes its entry before settling, so a repeated answer for
  // id 1 is ignored.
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

}  // namespace sanvir
