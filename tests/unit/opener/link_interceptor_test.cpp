// The link interceptor's click rules, run in node against a small stand-in DOM.
// The script is what the web view injects; only the DOM around it is faked.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "opener/link_interceptor.hpp"
#include "shell/local_origin.hpp"
#include "node_script.hpp"

namespace sanvir {
namespace {

// Defines the globals the script touches, then runs it and replays `cases`:
// each case builds a click from a description and records whether it was
// cancelled and what reached the bridge.
constexpr const char* kPrelude = R"JS(
var calls = [];
var listeners = [];
globalThis.window = globalThis;
window.top = window;
window.location = { protocol: ORIGIN.protocol, hostname: ORIGIN.hostname };
window.addEventListener = function (type, fn, capture) { listeners.push({ type: type, fn: fn, capture: capture }); };
window.__SANVIR__ = { invoke: function (c, a) { calls.push([c, a]); return Promise.resolve(null); } };
function el(name, attrs, href, doc) {
  return { nodeName: name, href: href, ownerDocument: doc,
           getAttribute: function (n) { return Object.prototype.hasOwnProperty.call(attrs, n) ? attrs[n] : null; } };
}
function doc(baseTarget) {
  return { querySelector: function (sel) {
    if (sel !== "base[target]") throw new Error("unexpected selector " + sel);
    return baseTarget === undefined ? null : el("BASE", { target: baseTarget }, "", null);
  } };
}
globalThis.document = doc(undefined);
)JS";

// Each path runs from the innermost node outwards, as composedPath() gives it, so a nested link
// comes before the outer one. Exceptions are caught per listener and recorded as `threw`, which
// keeps the remaining cases running. `calls` is shared by all cases; slicing from the length noted
// before the click leaves just the calls of this one. The result goes out as a single JSON text.
constexpr const char* kReplay = R"JS(
var out = { listeners: listeners.map(function (l) { return [l.type, l.capture]; }), results: [] };
CASES.forEach(function (c) {
  var d = doc(c.base);
  var link = el(c.name || "A", c.attrs || {}, c.href, d);
  var path = [];
  if (c.inner) path.push(el("SPAN", {}, undefined, d));
  if (c.shadow) path.push({ nodeName: "#document-fragment" });
  if (c.nested) path.push(el("A", { target: "_self" }, "https://inner.example/", d));
  path.push(link, el("BODY", {}, undefined, d), d, window);
  var prevented = false;
  var ev = { type: "click", defaultPrevented: !!c.prevented, button: c.button || 0,
             metaKey: !!c.meta, altKey: !!c.alt, ctrlKey: !!c.ctrl, shiftKey: !!c.shift,
             composedPath: function () { return path; },
             preventDefault: function () { prevented = true; } };
  var before = calls.length, threw = false;
  listeners.forEach(function (l) { try { l.fn(ev); } catch (e) { threw = true; } });
  out.results.push({ prevented: prevented, threw: threw, calls: calls.slice(before) });
});
process.stdout.write(JSON.stringify(out));
)JS";

using nlohmann::json;

// Runs the injected script for a page at protocol and hostname, with `origin` as the local origin
// it is built for. The two are separate so that a test can make them disagree.
json run_in_node(const std::string& protocol, const std::string& hostname, const LocalOrigin& origin,
                 const json& cases) {
#ifdef _WIN32
  (void)protocol, (void)hostname, (void)origin, (void)cases;
  // Not reached from the tests below, which skip first because have_node() is false on Windows.
  return nullptr;
#else
  std::ostringstream js;
  // The order of the pieces matters: the prelude reads ORIGIN, the interceptor needs the faked
  // window, and the replay needs the listeners the interceptor has registered.
  js << "var ORIGIN = " << json{{"protocol", protocol}, {"hostname", hostname}}.dump() << ";\n"
     << "var CASES = " << cases.dump() << ";\n"
     << kPrelude << link_interceptor_script(origin.scheme, origin.host) << kReplay;
  // Standard error is part of the output, so a script that dies in node shows its message in the
  // failure below.
  const std::string output = node_output("sanvir_interceptor_", js.str());
  // The last argument turns exceptions off; bad input gives a discarded value, and the caller's
  // is_object() assertion then ends the test.
  json parsed = json::parse(output, nullptr, false);
  EXPECT_FALSE(parsed.is_discarded()) << output;
  return parsed;
#endif
}

// `description` holds only what differs from a plain, unmodified primary-button click on an A
// element without attributes; the replay script fills in the rest.
struct Click {
  const char* what;
  json description;
  // nullptr: left alone; otherwise the url sent to the opener.
  const char* sent;
};

// All clicks go through one node run, and results are matched to rows by index.
TEST(LinkInterceptor, ClickRulesOnALocalPage) {
  if (!have_node()) GTEST_SKIP() << "node is not installed";
  const Click clicks[] = {
      {"_blank https link", {{"attrs", {{"target", "_blank"}}}, {"href", "https://example.org/x"}},
       "https://example.org/x"},
      {"sends the parsed serialisation", {{"attrs", {{"target", "_blank"}}}, {"href", "HTTPS://Example.ORG/a b"}},
       "https://example.org/a%20b"},
      {"ctrl on a plain link", {{"ctrl", true}, {"href", "https://example.org/"}}, "https://example.org/"},
      {"shift on a plain link", {{"shift", true}, {"href", "http://example.org/"}}, "http://example.org/"},
      {"mailto with ctrl", {{"ctrl", true}, {"href", "mailto:a@b.c?subject=x"}}, "mailto:a@b.c?subject=x"},
      {"tel _blank", {{"attrs", {{"target", "_blank"}}}, {"href", "tel:+966"}}, "tel:+966"},
      {"base target when the link has none", {{"base", "_blank"}, {"href", "https://example.org/"}},
       "https://example.org/"},
      {"lower-case node name", {{"name", "a"}, {"attrs", {{"target", "_blank"}}}, {"href", "https://e.org/"}},
       "https://e.org/"},
      {"inside a shadow tree", {{"inner", true}, {"shadow", true}, {"attrs", {{"target", "_blank"}}},
                                {"href", "https://e.org/s"}}, "https://e.org/s"},
      {"plain link", {{"href", "https://example.org/"}}, nullptr},
      {"_self", {{"attrs", {{"target", "_self"}}}, {"href", "https://example.org/"}}, nullptr},
      {"_BLANK", {{"attrs", {{"target", "_BLANK"}}}, {"href", "https://example.org/"}}, nullptr},
      {"empty target hides the base", {{"attrs", {{"target", ""}}}, {"base", "_blank"}, {"href", "https://e.org/"}},
       nullptr},
      {"alt", {{"alt", true}, {"attrs", {{"target", "_blank"}}}, {"href", "https://e.org/"}}, nullptr},
      {"meta", {{"meta", true}, {"ctrl", true}, {"href", "https://e.org/"}}, nullptr},
      {"middle button", {{"button", 1}, {"attrs", {{"target", "_blank"}}}, {"href", "https://e.org/"}}, nullptr},
      {"already prevented", {{"prevented", true}, {"attrs", {{"target", "_blank"}}}, {"href", "https://e.org/"}},
       nullptr},
      {"no address", {{"attrs", {{"target", "_blank"}}}, {"href", ""}}, nullptr},
      {"file link", {{"attrs", {{"target", "_blank"}}}, {"href", "file:///etc/passwd"}}, nullptr},
      {"javascript link", {{"ctrl", true}, {"href", "javascript:alert(1)"}}, nullptr},
      {"the innermost link decides", {{"nested", true}, {"attrs", {{"target", "_blank"}}}, {"href", "https://e.org/"}},
       nullptr},
  };
  json cases = json::array();
  for (const Click& c : clicks) cases.push_back(c.description);
  const json out = run_in_node("sanvr:", "localhost", kLinuxLocalOrigin, cases);
  ASSERT_TRUE(out.is_object());
  // One click listener, not capturing: handlers deeper in the page run first and can cancel the
  // click, which the "already prevented" row relies on.
  EXPECT_EQ(out["listeners"], json::parse(R"([["click", false]])"));
  // Fatal, since the loop indexes both lists in step.
  ASSERT_EQ(out["results"].size(), std::size(clicks));
  for (std::size_t i = 0; i < std::size(clicks); ++i) {
    const json& r = out["results"][i];
    const Click& c = clicks[i];
    EXPECT_FALSE(r["threw"].get<bool>()) << c.what;
    if (c.sent) {
      EXPECT_TRUE(r["prevented"].get<bool>()) << c.what;
      // Pins exactly one call with `url` as its sole argument. The outer parentheses keep the
      // macro from splitting the braces at their commas.
      EXPECT_EQ(r["calls"], (json::array({json::array({"opener.open_url", {{"url", c.sent}}})}))) << c.what;
    } else {
      EXPECT_FALSE(r["prevented"].get<bool>()) << c.what;
      EXPECT_TRUE(r["calls"].empty()) << c.what;
    }
  }
}

TEST(LinkInterceptor, AnUnparsableAddressEndsTheHandlerBeforeCancelling) {
  if (!have_node()) GTEST_SKIP() << "node is not installed";
  const json out = run_in_node("sanvr:", "localhost", kLinuxLocalOrigin,
                               json::array({{{"attrs", {{"target", "_blank"}}}, {"href", "http://["}}}));
  ASSERT_TRUE(out.is_object());
  EXPECT_TRUE(out["results"][0]["threw"].get<bool>());
  EXPECT_FALSE(out["results"][0]["prevented"].get<bool>());
}

// The click is a _blank https link, which acts on a local page, so the page's origin alone decides
// each row. Scheme and host must both match in full: a longer host, an added prefix, or the other
// platform's origin leaves the click alone.
TEST(LinkInterceptor, ActsOnlyInDocumentsOfTheLocalOrigin) {
  if (!have_node()) GTEST_SKIP() << "node is not installed";
  const json blank_link = json::array({{{"attrs", {{"target", "_blank"}}}, {"href", "https://example.org/"}}});
  const struct {
    // Written with its colon, as window.location.protocol reports it, whereas the origin handed to
    // the script has a separate scheme and host.
    const char* protocol;
    const char* hostname;
    LocalOrigin origin;
    bool acts;
  } pages[] = {
      {"sanvr:", "localhost", kLinuxLocalOrigin, true},
      {"https:", "sanvir.com", kLinuxLocalOrigin, false},
      {"sanvr:", "localhost.evil.example", kLinuxLocalOrigin, false},
      {"http:", "localhost", kLinuxLocalOrigin, false},
      {"http:", "sanvr.localhost", kWindowsLocalOrigin, true},
      {"https:", "sanvr.localhost", kWindowsLocalOrigin, false},
      {"http:", "xsanvr.localhost", kWindowsLocalOrigin, false},
      {"sanvr:", "localhost", kWindowsLocalOrigin, false},
  };
  // Every row starts node anew, because the script is built for that row's origin and sees one
  // window.location.
  for (const auto& p : pages) {
    const json out = run_in_node(p.protocol, p.hostname, p.origin, blank_link);
    ASSERT_TRUE(out.is_object());
    EXPECT_EQ(out["results"][0]["prevented"].get<bool>(), p.acts) << p.protocol << "//" << p.hostname;
    // A page that is not local must make no call at all, besides leaving the click uncancelled.
    EXPECT_EQ(out["results"][0]["calls"].size(), p.acts ? 1u : 0u) << p.protocol << "//" << p.hostname;
  }
}

}  // namespace
}  // namespace sanvir
