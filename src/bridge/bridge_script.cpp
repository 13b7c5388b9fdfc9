/*
 * Generates the two document-start scripts that carry a page's calls to the host and the answers
 * back. The bridge script gives the page its invoke function and posts one port of a channel to
 * the window; the relay script picks that port up, checks and serialises each call, and passes it
 * to the host's transport. Answers return through deliver to the port and settle the promise
 * stored under the call's id. Both scripts use the same origin test, so they agree on which
 * documents are connected.
 */
#include "bridge/bridge_script.hpp"

#include <nlohmann/json.hpp>

#include "bridge/bridge_wire.hpp"
#include "bridge/permissions.hpp"

namespace sanvir {
namespace {

// Texts are quoted through the JSON writer so that none could break out of its literal.
std::string js_string(std::string_view s) { return nlohmann::json(std::string(s)).dump(); }

// Whether this document is of the local origin: scheme, host and port, read at
// document start, before any script of the page has run. about:blank and
// data: documents have another scheme, whatever origin they inherit.
std::string is_local_test(std::string_view local_origin) {
  return "location.protocol + '//' + location.host === " + js_string(local_origin);
}

}  // namespace

// With a key, the keyed part is spliced in and sets invoke for local documents; otherwise invoke
// stays null and the refusing version takes its place. Each call stores its resolve and reject
// under a fresh id, starting at 1, and the entry is deleted before it is settled, so a second
// answer with that id is ignored. Calls made before the relay listens on its port wait in the
// channel. A call that gets no answer leaves its promise pending.
std::string make_bridge_script(std::string_view invoke_key, std::string_view local_origin) {
  std::string keyed;
  if (!invoke_key.empty())
    keyed = R"JS(
  if (local) {
    var key = )JS" + js_string(invoke_key) + R"JS(;
    var pending = new Map();
    var next = 1;
    // Calls and answers go through a channel of their own: the relay takes its
    // end off the window once, at document start, and then sees nothing else
    // the page posts to its window.
    var channel = new MessageChannel();
    channel.port1.onmessage = function (e) {
      var a = e.data;
      if (!a || typeof a !== 'object' || !pending.has(a.id)) return;
      var p = pending.get(a.id);
      pending.delete(a.id);
      if (a.ok) p.resolve(a.value); else p.reject(a.value);
    };
    window.postMessage({__sanvir_port: true}, '*', [channel.port2]);
    invoke = function (command, args) {
      return new Promise(function (resolve, reject) {
        var id = next++;
        pending.set(id, {resolve: resolve, reject: reject});
        channel.port1.postMessage({id: id, key: key, command: String(command),
                                   args: args === undefined ? {} : args});
      });
    };
  }
)JS";
  // The first line makes a second run in the same document harmless. In a refusal, JSON.stringify
  // keeps the quotes of a text id: 7 gives "id 7", while the text a gives the letter in quotes,
  // and an undefined id stays "(none)". Freezing the object and making the property read-only keep
  // later page scripts from swapping invoke.
  return R"JS((function () {
  if (window.__SANVIR__) return;
  var local = )JS" + is_local_test(local_origin) + R"JS(;
  var invoke = null;)JS" + keyed + R"JS(
  if (!invoke) {
    // No grant covers this document: each call gets the host's refusal here,
    // and nothing of it leaves the page.
    var refusal = function (command, args) {
      var name = String(command);
      if (name !== )JS" + js_string(kBridgeInternalCommand) + R"JS() return 'Command ' + name + ' not allowed by ACL';
      var id = '(none)';
      if (args && typeof args === 'object' && !Array.isArray(args) && Object.prototype.hasOwnProperty.call(args, 'id')) {
        var v = args.id;
        var text = Array.isArray(v) ? '(an array)' : v !== null && typeof v === 'object' ? '(an object)' : JSON.stringify(v);
        if (typeof text === 'string') id = text;
      }
      return 'no data waiting under id ' + id;
    };
    invoke = function (command, args) { return Promise.reject(refusal(command, args)); };
  }
  Object.defineProperty(window, '__SANVIR__', {
    value: Object.freeze({invoke: invoke}),
    configurable: false, enumerable: false, writable: false
  });
})();
)JS";
}

// The transport text becomes the body of a function whose parameter is deliver, so it has to
// return send itself. If it returns no function, the relay stops before it adds its window
// listener.
std::string make_relay_script(std::string_view transport, std::string_view local_origin,
                              std::string_view invoke_key) {
  // The unquoted null switches off the relay's key comparison; a quoted text would switch it on
  // for each call.
  const std::string key = invoke_key.empty() ? "null" : js_string(invoke_key);
  // deliver lets an answer with a null id through only when the channel supplies the call's id;
  // any other answer has to name this document. For size, the limit is 1048576 bytes and a third
  // of it about 349525 units: a shorter wire text skips the encoding, 400000 ASCII units are
  // encoded and pass, and 400000 units of three bytes each make 1200000 bytes and are refused.
  return R"JS((function () {
  if (window.top !== window) return;
  // Any other document's bridge answers its own calls: nothing of it goes on.
  if (!()JS" + is_local_test(local_origin) + R"JS()) return;
  var key = )JS" + key + R"JS(, limit = )JS" + std::to_string(kMaxCallBytes) + R"JS(;
  // This document's name on the wire, drawn once as it starts: every call
  // carries it and every answer echoes it. An answer that names another
  // document (one this document replaced, whose answer came late) is not
  // this document's, whatever its id.
  var doc = (function () {
    var bytes = new Uint8Array(16), text = '';
    crypto.getRandomValues(bytes);
    for (var i = 0; i < bytes.length; i++) text += (bytes[i] < 16 ? '0' : '') + bytes[i].toString(16);
    return text;
  })();
  var port = null;
  var deliver = function (text, id) {
    var a;
    try { a = JSON.parse(text); } catch (err) { return; }
    if (!a || typeof a !== 'object') return;
    // Refused before the host read its id: the answer to the call its channel
    // replies to, where the channel says which (id given).
    if (a.id === null && id !== undefined) a.id = id;
    else if (a.doc !== doc) return;
    if (port) port.postMessage({id: a.id, ok: a.ok, value: a.value});
  };
  var send = (function (deliver) {
)JS" + std::string(transport) +
         R"JS(
  })(deliver);
  if (typeof send !== 'function') return;
  var take = function (e) {
    if (e.source !== window || !e.data || e.data.__sanvir_port !== true || !e.ports || e.ports.length !== 1) return;
    window.removeEventListener('message', take);
    port = e.ports[0];
    port.onmessage = function (m) {
      var c = m.data;
      if (!c || typeof c !== 'object') return;
      // A wrong key ends here, before anything else of the call is read.
      if (key !== null && c.key !== key) return;
      var wire;
      try {
        wire = String(c.key) + ' ' +
               JSON.stringify({id: c.id, doc: doc, command: String(c.command), args: c.args === undefined ? {} : c.args});
      } catch (err) { return; }
      // A UTF-16 unit is one to three bytes of UTF-8: longer than the limit in
      // units is longer in bytes too, and a third of it in units always fits.
      // The host checks the bytes again.
      if (wire.length > limit || (wire.length > limit / 3 && new TextEncoder().encode(wire).length > limit)) {
        port.postMessage({id: c.id, ok: false, value: )JS" +
         js_string(kCallTooLarge) + R"JS(});
        return;
      }
      send(wire, c.id);
    };
  };
  window.addEventListener('message', take);
})();
)JS";
}

}  // namespace sanvir
