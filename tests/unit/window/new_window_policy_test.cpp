// Requests for a new window: always denied; platform pages load in the main
// window, the rest goes to the system through the safe hand-off.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "recording_fakes.hpp"
#include "url/url.hpp"
#include "window/new_window_policy.hpp"

namespace sanvir {
namespace {

using testing::NavigateCall;
using testing::OpenCall;
using testing::RecordingHost;
using testing::RecordingOpener;

// Checks that a request for a new window is denied whatever its URL, and that the policy's only
// other effect is a load in the main window or a hand-off to the opener. Each case builds its own
// recording host and opener, sends requests through the policy, then compares what the fakes
// recorded. The table enters with a parsed URL. The later tests enter with text and cover who
// asked, a missing main window, failing calls and unparsable input.
struct NewWindowCase {
  const char* requested;
  std::optional<const char*> loaded_in_main;  // what navigate receives
  std::optional<const char*> handed;          // what the default handler receives
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// NewWindowCase. Without it a failing row would be shown as raw bytes instead of its URL.
void PrintTo(const NewWindowCase& c, std::ostream* os) { *os << '"' << c.requested << '"'; }

class NewWindowTable : public ::testing::TestWithParam<NewWindowCase> {};

TEST_P(NewWindowTable, DeniesAndActsInItsPlace) {
  const NewWindowCase& c = GetParam();
  RecordingHost host;
  auto opener = std::make_shared<RecordingOpener>();
  NewWindowPolicy policy(host, opener, "sanvir.com");

  const auto url = url::Url::parse(c.requested);
  // ASSERT returns from the test when parsing fails, so *url is not reached with a failed result.
  // Every row must therefore parse, even those that open nowhere.
  ASSERT_TRUE(url) << c.requested;
  // The page's position and size take no part in the decision.
  const RequestedWindowFeatures features{10, 20, 300, 200};
  EXPECT_EQ(policy.handle_new_window(*url, features), NewWindowDecision::Deny);

  // The expected list holds one entry or none, so comparing whole lists catches a missing load, a
  // second load, a wrong label and a load in a row that expects none.
  std::vector<NavigateCall> loads;
  if (c.loaded_in_main) loads.push_back({"main", *c.loaded_in_main});
  EXPECT_EQ(host.navigated(), loads);
  std::vector<OpenCall> handed;
  // The second member is expected to be empty for each hand-off in the table, so a value there
  // fails the row.
  if (c.handed) handed.push_back({*c.handed, std::nullopt});
  EXPECT_EQ(opener->opened(), handed);
}

constexpr std::nullopt_t kNone = std::nullopt;

INSTANTIATE_TEST_SUITE_P(Requests, NewWindowTable, ::testing::Values(
    NewWindowCase{"https://sanvir.com/lesson/2", "https://sanvir.com/lesson/2", kNone},
    NewWindowCase{"HTTPS://WWW.SANVIR.COM:8080/X", "https://www.sanvir.com:8080/X", kNone},
    NewWindowCase{"http://sanvir.com", "http://sanvir.com/", kNone},
    NewWindowCase{"https://sanvir.com./", kNone, "https://sanvir.com./"},
    NewWindowCase{"https://app.sanvir.com/", kNone, "https://app.sanvir.com/"},
    NewWindowCase{"https://sanvir.com@evil.example/", kNone, "https://sanvir.com@evil.example/"},
    // Hosts that stay in the window when followed there still leave for a new window.
    NewWindowCase{"https://www.youtube.com/watch?v=1", kNone, "https://www.youtube.com/watch?v=1"},
    NewWindowCase{"https://accounts.google.com/", kNone, "https://accounts.google.com/"},
    NewWindowCase{"mailto:a@example.com?subject=x", kNone, "mailto:a@example.com?subject=x"},
    NewWindowCase{"tel:+1555", kNone, "tel:+1555"},
    // Opened nowhere: inline content, local files, other applications' schemes.
    NewWindowCase{"about:blank", kNone, kNone},
    NewWindowCase{"data:text/html,hi", kNone, kNone},
    NewWindowCase{"blob:https://sanvir.com/1", kNone, kNone},
    NewWindowCase{"sanvr://localhost/", kNone, kNone},
    NewWindowCase{"file:///C:/Windows/System32/calc.exe", kNone, kNone},
    NewWindowCase{"c:/windows/system32/calc.exe", kNone, kNone},
    NewWindowCase{"ms-msdt:/id PCWDiagnostic", kNone, kNone},
    NewWindowCase{"javascript:alert(1)", kNone, kNone}));

TEST(NewWindowPolicy, OnlyTheTopDocumentLoadsAPlatformPage) {
  RecordingHost host;
  auto opener = std::make_shared<RecordingOpener>();
  NewWindowPolicy policy(host, opener, "sanvir.com");
  // A frame's request, or one whose asker is unknown, loads nothing and is handed
  // nowhere, with or without a person's action; an outside URL still goes.
  for (const HandoffCause& frame : {HandoffCause::script(false), HandoffCause::person(4, false)}) {
    EXPECT_EQ(policy.handle_new_window_text("https://sanvir.com/victim", {}, frame), NewWindowDecision::Deny);
    EXPECT_EQ(policy.handle_new_window_text("https://www.sanvir.com/victim", {}, frame), NewWindowDecision::Deny);
  }
  // Four requests have been made by now, two URLs for each of two causes. This has to be checked
  // before the outside URL below, which adds an entry to the opener's list.
  EXPECT_TRUE(host.navigated().empty());
  EXPECT_TRUE(opener->opened().empty());
  policy.handle_new_window_text("https://other.example/", {}, HandoffCause::person(5, false));
  EXPECT_EQ(opener->opened().size(), 1u);
  // A top document's request loads whether a script or a person caused it, so two passes give two
  // loads. A load leaked by the frame requests above would raise the count.
  for (const HandoffCause& top : {HandoffCause::script(true), HandoffCause::person(6)})
    policy.handle_new_window_text("https://sanvir.com/next", {}, top);
  EXPECT_EQ(host.navigated().size(), 2u);
}

TEST(NewWindowPolicy, WithoutAMainWindowAPlatformPageOpensNowhere) {
  RecordingHost host(std::nullopt);
  auto opener = std::make_shared<RecordingOpener>();
  NewWindowPolicy policy(host, opener, "sanvir.com");
  EXPECT_EQ(policy.handle_new_window_text("https://sanvir.com/", {}), NewWindowDecision::Deny);
  // Exactly one lookup: the policy recognises the platform page, finds no main window and stops
  // there, without falling back to the opener.
  EXPECT_EQ(host.looked_up(), (std::vector<std::string>{"main"}));
  EXPECT_TRUE(host.navigated().empty());
  EXPECT_TRUE(opener->opened().empty());
}

TEST(NewWindowPolicy, OnlyTheWindowLabelledMainIsUsed) {
  // A window exists here, but under another label, so the policy must not settle for whichever
  // window there is.
  RecordingHost host("other");
  auto opener = std::make_shared<RecordingOpener>();
  NewWindowPolicy policy(host, opener, "sanvir.com");
  EXPECT_EQ(policy.handle_new_window_text("https://sanvir.com/", {}), NewWindowDecision::Deny);
  EXPECT_TRUE(host.navigated().empty());
}

TEST(NewWindowPolicy, FailuresOfNavigateOrTheOpenerKeepTheAnswer) {
  RecordingHost host;
  host.make_navigate_fail();
  auto opener = std::make_shared<RecordingOpener>();
  opener->fail_with({"no handler", 1155});
  NewWindowPolicy policy(host, opener, "sanvir.com");
  EXPECT_EQ(policy.handle_new_window_text("https://sanvir.com/a", {}), NewWindowDecision::Deny);
  EXPECT_EQ(policy.handle_new_window_text("https://evil.example/", {}), NewWindowDecision::Deny);
  // The fakes record a call even when it fails. One entry in each list shows that each action was
  // tried once and not repeated, and that the failed platform load was not passed on to the
  // opener.
  EXPECT_EQ(host.navigated().size(), 1u);
  EXPECT_EQ(opener->opened().size(), 1u);
}

// Requests are not merged by URL: the second one loads the page again even though it was just
// loaded.
TEST(NewWindowPolicy, TwoRequestsForOnePageLoadItTwice) {
  RecordingHost host;
  NewWindowPolicy policy(host, std::make_shared<RecordingOpener>(), "sanvir.com");
  policy.handle_new_window_text("https://sanvir.com/", {});
  policy.handle_new_window_text("https://sanvir.com/", {});
  EXPECT_EQ(host.navigated().size(), 2u);
}

TEST(NewWindowPolicy, TextEntryTreatsEmptyAsBlankAndDeniesUnparsableUnjudged) {
  RecordingHost host;
  auto opener = std::make_shared<RecordingOpener>();
  NewWindowPolicy policy(host, opener, "sanvir.com");
  // An empty window.open() becomes about:blank, which opens nowhere.
  EXPECT_EQ(policy.handle_new_window_text("", {}), NewWindowDecision::Deny);
  // The blank page is settled before the host is asked for a window, so not even a lookup is
  // recorded.
  EXPECT_EQ(host.looked_up(), std::vector<std::string>{});
  // A space in the host, an unclosed IPv6 bracket and a missing host are each parse errors. The
  // answer must still be Deny, with neither fake touched.
  for (const char* bad : {"https://exa mple.com/", "http://[::1", "https://"}) {
    EXPECT_EQ(policy.handle_new_window_text(bad, {}), NewWindowDecision::Deny) << bad;
  }
  EXPECT_TRUE(host.looked_up().empty());
  EXPECT_TRUE(host.navigated().empty());
  EXPECT_TRUE(opener->opened().empty());
}

}  // namespace
}  // namespace sanvir
