// The bridge script and the relay as the web view injects them, run in node:
// one small stand-in window per document (each in a context of its own, as each
// document has its own globals), the host's channel faked as a web message
// channel that reaches whatever document the view shows now.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "bridge/bridge_script.hpp"
#include "node_script.hpp"

namespace sanvir {
namespace {

using nlohmann::json;

constexpr const char* kKey = "Zk9#x!Q2w.e3R4t5Y6u7";
constexpr const char* kOrigin = "http://sanvr.localhost";

// A transport as a host whose relay shares the page's world has it: answers
// come as web messages to the document the view shows, with no call id.
constexpr const char* kTransport = R"JS(
    var host = window.chrome && window.chrome.webview;
    if (!host) return null;
    host.addEventListener('message', function (e) { if (typeof e.data === 'string') deliver(e.data); });
    return function (text) { host.postMessage(text); };
)JS";

// BRIDGE and RELAY hold the scripts' texts. open() makes a document; its calls
// land in `sent` with the document's number; answer(n, text) posts a web
// message to document n.
constexpr const char* kHarness = R"JS(
var vm = require('vm');
var sent = [];
var docs = [];
function open(href) {
  var url = new URL(href);
  var fromHost = [];
  var n = docs.length;
  var w = { MessageChannel: MessageChannel, TextEncoder: TextEncoder, crypto: crypto, setImmediate: setImmediate,
            location: { protocol: url.protocol, host: url.host, href: href } };
  w.chrome = { webview: {
    addEventListener: function (t, f) { fromHost.push(f); },
    postMessage: function (text) { sent.push({ doc: n, text: text }); } } };
  vm.createContext(w);
  // The window's own messages, dispatched later as a browser does, from the
  // window itself.
  vm.runInContext("globalThis.window = globalThis; globalThis.top = globalThis; (function () {" +
                  " var ls = [];" +
                  " window.addEventListener = function (t, f) { ls.push(f); };" +
                  " window.removeEventListener = function (t, f) { ls = ls.filter(function (g) { return g !== f; }); };" +
                  " window.postMessage = function (d, t, p) { var e = { source: window, data: d, ports: p || [] };" +
                  "   setImmediate(function () { ls.slice().forEach(function (f) { f(e); }); }); };" +
                  "})();", w);
  vm.runInContext(BRIDGE, w);
  vm.runInContext(RELAY, w);
  docs.push({ w: w, answer: function (text) { fromHost.forEach(function (f) { f({ data: text }); }); } });
  return n;
}
function tick() { return new Promise(function (r) { setTimeout(r, 20); }); }
// The state of a promise after the queued messages have run.
function track(p) {
  var s = { state: 'pending' };
  p.then(function (v) { s.state = 'resolved'; s.value = v; }, function (v) { s.state = 'rejected'; s.value = v; });
  return s;
}
function call(n, command) { return track(docs[n].w.__SANVIR__.invoke(command, {})); }
function wireOf(n, which) {
  var of = sent.filter(function (s) { return s.doc === n; })[which || 0];
  return of ? JSON.parse(of.text.slice(of.text.indexOf(' ') + 1)) : null;
}
)JS";

json run_in_node(const std::string& scenario) {
#ifdef _WIN32
  (void)scenario;
  return nullptr;
#else
  std::ostringstream js;
  js << "var BRIDGE = " << json(make_bridge_script(kKey, kOrigin)).dump() << ";\n"
     << "var RELAY = " << json(make_relay_script(kTransport, kOrigin)).dump() << ";\n"
     << kHarness << "(async function () {\n"
     << scenario
     << "\n})().then(function (out) { process.stdout.write(JSON.stringify(out)); process.exit(0); },"
        " function (e) { process.stdout.write(JSON.stringify({error: String(e && e.stack || e)})); process.exit(0); });\n";
  const std::string output = node_output("sanvir_bridge_script_", js.str());
  json parsed = json::parse(output, nullptr, false);
  EXPECT_TRUE(parsed.is_object()) << output;
  EXPECT_FALSE(parsed.contains("error")) << output;
  return parsed;
#endif
}

// A document reloaded while its call is out: the successor's first call has the
// same id, and the old call's answer arrives only once the successor shows.
TEST(BridgeScript, AnAnswerReachesOnlyTheDocumentThatAsked) {
  if (!have_node()) GTEST_SKIP() << "node is not installed";
  const json out = run_in_node(R"JS(
  var a = open('http://sanvr.localhost/');
  await tick();
  var first = call(a, 'app.nosuch');
  await tick();
  var b = open('http://sanvr.localhost/');
  await tick();
  var second = call(b, 'app.version');
  await tick();
  var wa = wireOf(a), wb = wireOf(b);
  var answer = function (wire, doc, value) { return JSON.stringify({ id: wire.id, doc: doc, ok: true, value: value }); };
  // The old document's answer, as the host echoes it, reaches the new one.
  docs[b].answer(answer(wa, wa.doc, 'stale'));
  // An answer that names no document at all.
  docs[b].answer(JSON.stringify({ id: wb.id, ok: true, value: 'unnamed' }));
  await tick();
  var after_stale = second.state;
  docs[b].answer(answer(wb, wb.doc, 'fresh'));
  docs[a].answer(answer(wa, wa.doc, 'own'));
  await tick();
  return { ids: [wa.id, wb.id], docs: [wa.doc, wb.doc], key: sent[0].text.slice(0, sent[0].text.indexOf(' ')),
           after_stale: after_stale, second: second, first: first };
)JS");
  ASSERT_TRUE(out.contains("docs")) << out.dump();
  EXPECT_EQ(out["key"], kKey);
  // Both documents' first calls carry id 1: the id alone cannot tell them apart.
  EXPECT_EQ(out["ids"], json::array({1, 1}));
  const std::string a = out["docs"][0].get<std::string>(), b = out["docs"][1].get<std::string>();
  EXPECT_EQ(a.size(), 32u) << a;
  EXPECT_EQ(b.size(), 32u) << b;
  EXPECT_NE(a, b);
  EXPECT_EQ(out["after_stale"], "pending") << "the successor took another document's answer";
  EXPECT_EQ(out["second"], (json{{"state", "resolved"}, {"value", "fresh"}}));
  EXPECT_EQ(out["first"], (json{{"state", "resolved"}, {"value", "own"}}));
}

// A document the grant does not cover has no relay: its calls never leave.
TEST(BridgeScript, AnotherOriginsDocumentSendsNothing) {
  if (!have_node()) GTEST_SKIP() << "node is not installed";
  const json out = run_in_node(R"JS(
  var d = open('http://sanvr.localhost:8080/');
  await tick();
  var c = call(d, 'app.version');
  await tick();
  return { sent: sent.length, c: c };
)JS");
  EXPECT_EQ(out["sent"], 0);
  EXPECT_EQ(out["c"], (json{{"state", "rejected"}, {"value", "Command app.version not allowed by ACL"}}));
}

}  // namespace
}  // namespace sanvir
