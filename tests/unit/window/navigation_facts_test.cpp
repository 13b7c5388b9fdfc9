// What the hosts conclude from the engine's reports: main-frame documents,
// new-tab clicks, which process judges a target, which frame asked for a window.
#include <gtest/gtest.h>

#include <optional>
#include <string_view>

#include "window/navigation_facts.hpp"

namespace sanvir {
namespace {

TEST(NavigationFacts, MainFrameDocument) {
  const auto none = std::nullopt;
  struct Case {
    DocumentRequestFacts request;
    bool main;
  } cases[] = {
      {{"document", "https://other.example/", "", "https://sanvir.com/"}, true},  // fetch metadata decides
      {{"iframe", "https://sanvir.com/", "", "https://sanvir.com/"}, false},
      {{"empty", "https://sanvir.com/", "", "https://sanvir.com/"}, false},
      {{"image", "https://sanvir.com/a.png", "", "https://sanvir.com/"}, false},
      // Plain http carries none: the page's own (provisional) URI, or a redirect from it.
      {{none, "http://sanvir.com/x", "", "http://sanvir.com/x"}, true},
      {{none, "http://other.example/", "http://sanvir.com/x", "http://sanvir.com/x"}, true},
      {{none, "http://other.example/", "http://sanvir.com/frame", "http://sanvir.com/x"}, false},
      {{none, "http://sanvir.com/frame", "", "http://sanvir.com/x"}, false},
      {{none, "mailto:a@b.example", "", "mailto:a@b.example"}, true},
      {{none, "", "", ""}, false},  // no page yet: nothing to tell it by
  };
  for (const Case& c : cases)
    EXPECT_EQ(is_main_frame_document(c.request), c.main) << c.request.uri << " on " << c.request.page_uri;
}

TEST(NavigationFacts, NewTabClick) {
  struct Case {
    ClickFacts click;
    bool new_tab;
  } cases[] = {
      {{true, 1, false, false}, false}, {{true, 2, false, false}, true}, {{true, 1, true, false}, true},
      {{true, 1, false, true}, true},   {{true, 0, true, false}, true},  // Ctrl+Enter on a focused link
      {{false, 2, false, false}, false},                                  // a middle click that is no link click
      {{false, 0, true, true}, false},  {{true, 3, false, false}, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(is_new_tab_click(c.click), c.new_tab)
        << "button " << c.click.mouse_button << " ctrl " << c.click.ctrl << " shift " << c.click.shift;
}

TEST(NavigationFacts, WhereJudged) {
  struct Case {
    std::string_view scheme;
    bool person;
    JudgedIn where;
  } cases[] = {
      {"https", true, JudgedIn::WebProcess},  {"http", false, JudgedIn::WebProcess},
      {"mailto", false, JudgedIn::WebProcess}, {"tel", false, JudgedIn::WebProcess},
      {"mailto", true, JudgedIn::UiProcess},   {"tel", true, JudgedIn::UiProcess},
      {"file", false, JudgedIn::UiProcess},    {"sanvr", false, JudgedIn::UiProcess},
      {"data", false, JudgedIn::UiProcess},    {"ms-msdt", false, JudgedIn::UiProcess},
      {"javascript", true, JudgedIn::UiProcess},
  };
  for (const Case& c : cases) EXPECT_EQ(where_judged(c.scheme, c.person), c.where) << c.scheme << " " << c.person;
}

TEST(NavigationFacts, NewWindowFromMainFrame) {
  const std::string_view top = "https://sanvir.com/lesson/1";
  struct Case {
    std::optional<std::string_view> referrer;
    bool main;
  } cases[] = {
      {"https://sanvir.com/", true},            {"https://sanvir.com/lesson/1?x", true},
      {"https://other.example/frame", false},   {"https://other.example/", false},
      {"http://sanvir.com/", false},            {"https://www.sanvir.com/", false},
      {"https://sanvir.com:8443/", false},      {"not a url", false},
      // No referrer (noreferrer, a no-referrer policy, data:, blob: and sandboxed
      // documents): the asker cannot be told, so it counts as a sub-frame.
      {std::nullopt, false},                    {"", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(new_window_from_main_frame(c.referrer, top), c.main) << (c.referrer ? *c.referrer : "(none)");
  // The application's own local page sends no referrer; its requests are its own.
  // Another top without a referrer, or a referrer naming the local origin from an
  // outside top, proves nothing.
  EXPECT_TRUE(new_window_from_main_frame(std::nullopt, "sanvr://localhost/index.html", kLinuxLocalOrigin));
  EXPECT_TRUE(new_window_from_main_frame("", "sanvr://localhost/", kLinuxLocalOrigin));
  EXPECT_FALSE(new_window_from_main_frame(std::nullopt, "sanvr://localhost/index.html"));
  EXPECT_FALSE(new_window_from_main_frame(std::nullopt, "https://sanvir.com/", kLinuxLocalOrigin));
  EXPECT_FALSE(new_window_from_main_frame(std::nullopt, "sanvr://elsewhere/", kLinuxLocalOrigin));
  EXPECT_FALSE(new_window_from_main_frame(std::nullopt, "data:text/html,x", kLinuxLocalOrigin));
  // Before the first document has committed there is no top document to match.
  EXPECT_FALSE(new_window_from_main_frame("https://sanvir.com/", ""));
}

TEST(NavigationFacts, FramesWhoseReferrerNamesTheTop) {
  const std::string_view top = "https://sanvir.com/lesson/1";
  struct Case {
    std::string_view frame;
    bool speaks_as_top;
  } cases[] = {
      {"about:srcdoc", true},                     {"about:blank", true},
      {"", true},                                 {"https://sanvir.com/embed", true},
      {"https://sanvir.com/lesson/1", true},      {"blob:https://sanvir.com/3f2a", true},
      {"https://other.example/frame", false},     {"https://www.sanvir.com/", false},
      {"http://sanvir.com/", false},              {"blob:https://other.example/3f2a", false},
      {"data:text/html,x", false},                {"https://sanvir.com:8443/", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(frame_speaks_as_top(c.frame, "null", top), c.speaks_as_top) << c.frame << ", sandboxed";
    // Not sandboxed, the same documents are the top's own or plainly another origin's.
    EXPECT_FALSE(frame_speaks_as_top(c.frame, "https://sanvir.com", top)) << c.frame;
    EXPECT_FALSE(frame_speaks_as_top(c.frame, "https://other.example", top)) << c.frame;
  }
}

}  // namespace
}  // namespace sanvir
