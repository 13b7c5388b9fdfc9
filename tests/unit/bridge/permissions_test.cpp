// The grant decision made on every page call, with its exact refusal texts.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "bridge/permissions.hpp"
#include "product/grants.hpp"

namespace sanvir {
namespace {

// Checks how a page's call is judged, together with the grant sets the verdict rests on. The two
// table tests build the shipped permission set for one local origin, and check() hands each row to
// decide_call with kKey as the run's key and has_handler as the lookup of implemented commands,
// then compares the verdict kind and the exact text. The rows pin an order: a key mismatch is
// Dropped, the bridge's own command is Internal, a missing grant gives the ACL refusal, and a
// granted command without a handler gives "not found". The PermissionSet tests read the opener's
// URL scope and the default-set predicates directly, without a call.
constexpr const char* kKey = "a1B2c3D4e5F6g7H8i9J0";

// Plays the list of implemented commands. opener.open_path is listed although no grant covers it,
// so its refusal can come only from the grants; window.title and path.join are granted but left
// out, which is how their rows reach the "not found" text.
bool has_handler(std::string_view name) {
  // The transparent std::less<> lets contains() take the string_view as it is; with the default
  // comparator the lookup would need a std::string.
  static const std::set<std::string, std::less<>> handled{"app.version", "app.name", "app.identifier",
                                                          "opener.open_url", "opener.reveal_item_in_dir",
                                                          "opener.open_path"};
  return handled.contains(name);
}

// One row: the five inputs of a call, then the expected verdict. Rows are filled by position and
// the first four fields share a type, so reordering them would still compile while swapping, say,
// label and page in every row.
struct DecisionCase {
  const char* command;
  const char* label;
  const char* page;
  const char* key;
  bool main_frame;
  CallVerdictKind kind;
  const char* text;  // the refusal text, for Refused
};

// Uses EXPECT and not ASSERT, so one wrong row does not hide the others. The call's braces start
// with the key, unlike the row, where the key comes fourth.
void check(const PagePermissionSet& set, const DecisionCase& c) {
  const CallVerdict v = decide_call(set, kKey, {c.key, c.command, c.label, c.page, c.main_frame}, has_handler);
  const std::string where = std::string(c.command) + " from " + c.page + " in \"" + c.label + "\" key \"" + c.key + '"';
  // Cast to int so that a mismatch prints as two plain numbers.
  EXPECT_EQ(static_cast<int>(v.kind), static_cast<int>(c.kind)) << where;
  // For a kind other than Refused the refusal must be empty, so a Run, Dropped or Internal verdict
  // that carries a text fails here.
  EXPECT_EQ(v.refusal, c.kind == CallVerdictKind::Refused ? std::string(c.text) : std::string()) << where;
}

constexpr auto kRun = CallVerdictKind::Run;
constexpr auto kRefused = CallVerdictKind::Refused;
constexpr auto kDropped = CallVerdictKind::Dropped;
constexpr auto kInternal = CallVerdictKind::Internal;

TEST(CallDecision, LinuxLocalOrigin) {
  const PagePermissionSet set = shipped_permission_set(kLinuxLocalOrigin);
  const DecisionCase cases[] = {
      // Platform pages are refused every command.
      {"opener.open_url", "main", "https://sanvir.com/", kKey, true, kRefused, "Command opener.open_url not allowed by ACL"},
      {"app.version", "main", "https://www.sanvir.com/x", kKey, true, kRefused, "Command app.version not allowed by ACL"},
      // The local page may use both default sets.
      {"opener.open_url", "main", "sanvr://localhost/", kKey, true, kRun, ""},
      {"opener.open_url", "main", "sanvr://localhost", kKey, true, kRun, ""},
      {"opener.reveal_item_in_dir", "main", "sanvr://localhost/a/b?c#d", kKey, true, kRun, ""},
      {"app.version", "main", "SANVR://localhost/index.html", kKey, true, kRun, ""},
      // The host of a non-web scheme keeps its case in the parsed URL; only the
      // exact local host is local.
      {"app.version", "main", "sanvr://LOCALHOST/", kKey, true, kRefused, "Command app.version not allowed by ACL"},
      // The whole origin: scheme, host and port.
      {"app.version", "main", "sanvr://localhost:8080/", kKey, true, kRefused, "Command app.version not allowed by ACL"},
      {"app.version", "main", "sanvr://localhost:0/", kKey, true, kRefused, "Command app.version not allowed by ACL"},
      // open_path is not granted even there; names outside the sets are not either.
      {"opener.open_path", "main", "sanvr://localhost/", kKey, true, kRefused, "Command opener.open_path not allowed by ACL"},
      {"opener.nothing", "main", "sanvr://localhost/", kKey, true, kRefused, "Command opener.nothing not allowed by ACL"},
      {"window.set_title", "main", "sanvr://localhost/", kKey, true, kRefused, "Command window.set_title not allowed by ACL"},
      {"window.close", "main", "sanvr://localhost/", kKey, true, kRefused, "Command window.close not allowed by ACL"},
      {"version", "main", "sanvr://localhost/", kKey, true, kRefused, "Command version not allowed by ACL"},
      {"", "main", "sanvr://localhost/", kKey, true, kRefused, "Command  not allowed by ACL"},
      // Granted, but nothing implements it.
      {"window.title", "main", "sanvr://localhost/", kKey, true, kRefused, "Command window.title not found"},
      {"path.join", "main", "sanvr://localhost/", kKey, true, kRefused, "Command path.join not found"},
      // Hosts and schemes that only resemble the local origin are remote.
      {"app.version", "main", "sanvr://localhost.evil.example/", kKey, true, kRefused, "Command app.version not allowed by ACL"},
      {"app.version", "main", "sanvr://evil-localhost/", kKey, true, kRefused, "Command app.version not allowed by ACL"},
      {"app.version", "main", "sanvr://localhostx/", kKey, true, kRefused, "Command app.version not allowed by ACL"},
      {"app.version", "main", "sanvr://user@evil.example/?localhost", kKey, true, kRefused, "Command app.version not allowed by ACL"},
      {"app.version", "main", "https://localhost/", kKey, true, kRefused, "Command app.version not allowed by ACL"},
      {"app.version", "main", "http://sanvr.localhost/", kKey, true, kRefused, "Command app.version not allowed by ACL"},
      {"app.version", "main", "about:blank", kKey, true, kRefused, "Command app.version not allowed by ACL"},
      {"app.version", "main", "", kKey, true, kRefused, "Command app.version not allowed by ACL"},
      // The window label is matched as a whole.
      {"app.version", "Main", "sanvr://localhost/", kKey, true, kRefused, "Command app.version not allowed by ACL"},
      {"app.version", "main2", "sanvr://localhost/", kKey, true, kRefused, "Command app.version not allowed by ACL"},
      {"app.version", "", "sanvr://localhost/", kKey, true, kRefused, "Command app.version not allowed by ACL"},
      // A sub-frame is never granted, whatever URL it reports.
      {"app.version", "main", "sanvr://localhost/", kKey, false, kRefused, "Command app.version not allowed by ACL"},
      // A wrong key drops the call before anything else is looked at.
      {"app.version", "main", "sanvr://localhost/", "", true, kDropped, ""},
      {"app.version", "main", "sanvr://localhost/", "a1B2c3D4e5F6g7H8i9J1", true, kDropped, ""},
      {"app.version", "main", "sanvr://localhost/", "a1B2c3D4e5F6g7H8i9J0x", true, kDropped, ""},
      {"app.version", "main", "sanvr://localhost/", "a1B2c3D4e5F6g7H8i9J", true, kDropped, ""},
      {"opener.open_url", "main", "https://sanvir.com/", "other-run-key-000000", true, kDropped, ""},
      {"bridge.fetch_payload", "main", "https://sanvir.com/", "x", true, kDropped, ""},
      // The bridge's own command is answered without the grants.
      {"bridge.fetch_payload", "main", "https://sanvir.com/", kKey, true, kInternal, ""},
      {"bridge.fetch_payload", "other", "https://evil.example/", kKey, false, kInternal, ""},
  };
  for (const DecisionCase& c : cases) check(set, c);
}

TEST(CallDecision, WindowsLocalOriginIsHttpOnALoopbackName) {
  const PagePermissionSet set = shipped_permission_set(kWindowsLocalOrigin);
  const DecisionCase cases[] = {
      {"app.version", "main", "http://sanvr.localhost/", kKey, true, kRun, ""},
      {"app.version", "main", "HTTP://SANVR.LOCALHOST/index.html", kKey, true, kRun, ""},
      {"app.version", "main", "https://sanvr.localhost/", kKey, true, kRefused, "Command app.version not allowed by ACL"},
      // The default port is no port; any other is another origin.
      {"app.version", "main", "http://sanvr.localhost:80/", kKey, true, kRun, ""},
      {"app.version", "main", "http://sanvr.localhost:8080/", kKey, true, kRefused, "Command app.version not allowed by ACL"},
      {"app.version", "main", "http://sanvr.localhost:443/", kKey, true, kRefused, "Command app.version not allowed by ACL"},
      {"app.version", "main", "http://sanvr.localhost.evil.example/", kKey, true, kRefused, "Command app.version not allowed by ACL"},
      {"app.version", "main", "http://xsanvr.localhost/", kKey, true, kRefused, "Command app.version not allowed by ACL"},
      {"app.version", "main", "http://sanvr.localhost./", kKey, true, kRefused, "Command app.version not allowed by ACL"},
      {"app.version", "main", "sanvr://localhost/", kKey, true, kRefused, "Command app.version not allowed by ACL"},
  };
  for (const DecisionCase& c : cases) check(set, c);
}

// Both keys are empty and therefore equal, and the rest of the call is one that would run. Plain
// equality of keys would admit it, so decide_call has to treat an empty run key as matching
// nothing.
TEST(CallDecision, AnEmptyRunKeyAdmitsNoCall) {
  const PagePermissionSet set = shipped_permission_set(kLinuxLocalOrigin);
  const CallVerdict v = decide_call(set, "", {"", "app.version", "main", "sanvr://localhost/", true}, has_handler);
  EXPECT_EQ(v.kind, CallVerdictKind::Dropped);
}

TEST(PermissionSet, TheOpenersScopeIsTheFourWebMailAndPhonePatterns) {
  const PagePermissionSet set = shipped_permission_set(kLinuxLocalOrigin);
  const ExtensionScope* scope = set.extension_scope("opener");
  // Fatal, because the next lines dereference the pointer.
  ASSERT_NE(scope, nullptr);
  std::vector<std::string> urls;
  for (const auto& e : scope->allow) urls.push_back(e.at("url").get<std::string>());
  // Comparing whole vectors pins the number and the order of the patterns as well as their texts.
  EXPECT_EQ(urls, (std::vector<std::string>{"mailto:*", "tel:*", "http://*", "https://*"}));
  EXPECT_TRUE(scope->deny.empty());
  // An extension without a scope yields a null pointer, not an empty scope, so callers have to
  // test for it.
  EXPECT_EQ(set.extension_scope("other"), nullptr);
}

// Membership goes by the exact command name, not by its verb: toggle_maximize, toggle_devtools and
// tray.set_tooltip are in the set, while window.set_title and window.close are not.
TEST(PermissionSet, ShellDefaultSetHoldsQueriesButNothingThatChangesAWindow) {
  for (const char* granted : {"app.name", "app.version", "app.identifier", "event.listen", "window.title",
                              "window.inner_size", "window.toggle_maximize", "webview.toggle_devtools", "path.join",
                              "resources.close", "menu.new", "tray.set_tooltip", "image.rgba"}) {
    EXPECT_TRUE(in_shell_default_set(granted)) << granted;
  }
  // The last five names are near misses: a group alone, a group with an empty command, a command
  // with an empty group, no dot at all, and a granted name with more after it. A prefix match
  // would let window.title.x through.
  for (const char* refused : {"window.create", "window.close", "window.set_position", "window.set_size",
                              "window.show", "window.hide", "window.set_title", "webview.create", "webview.close",
                              "webview.set_size", "opener.open_url", "app", "app.", ".version", "appversion",
                              "window.title.x"}) {
    EXPECT_FALSE(in_shell_default_set(refused)) << refused;
  }
  // The same two commands run from the local page in the table above; open_path is in neither set,
  // hence its ACL refusal there.
  EXPECT_TRUE(in_opener_default_set("opener.open_url"));
  EXPECT_TRUE(in_opener_default_set("opener.reveal_item_in_dir"));
  EXPECT_FALSE(in_opener_default_set("opener.open_path"));
}

}  // namespace
}  // namespace sanvir
