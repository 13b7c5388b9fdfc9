// F6 goes round the page and the bars on screen, Shift+F6 the other way round.
#include <gtest/gtest.h>

#include "window/bar_focus.hpp"

namespace sanvir {
namespace {

// The stops form a ring in the order page, permission bar, hang bar, find bar, then the page
// again, and a bar that is not shown is skipped. The page is in the ring whatever the flags, so
// with no bar shown both directions end where they began.
TEST(BarFocus, GoesRoundThePageAndTheBarsShown) {
  using S = FocusStop;
  // The flags are positional: the question (permission bar), the hang bar, then the find bar.
  // Reordering the fields of BarsShown would still compile, but the rows would then test other
  // bars than they name.
  constexpr BarsShown kNone{}, kAll{true, true, true};
  constexpr BarsShown kQuestion{true, false, false}, kFind{false, false, true};
  constexpr BarsShown kQuestionAndFind{true, false, true}, kHangAndFind{false, true, true};
  struct Case {
    const char* name;
    // An empty value means that no stop has the focus; the step then starts from the page, so with
    // the question shown it goes forward to permission_bar.
    std::optional<S> from;
    BarsShown shown;
    bool backward;
    S to;
  } cases[] = {
      {"no bar: the focus stays on the page", S::page, kNone, false, S::page},
      {"no bar, backwards", S::page, kNone, true, S::page},
      {"focus nowhere, no bar: to the page", std::nullopt, kNone, false, S::page},
      {"focus nowhere counts as the page", std::nullopt, kQuestion, false, S::permission_bar},
      {"page to the question", S::page, kQuestion, false, S::permission_bar},
      {"question back to the page", S::permission_bar, kQuestion, false, S::page},
      {"page to the question, backwards", S::page, kQuestion, true, S::permission_bar},
      {"page to the find bar", S::page, kFind, false, S::find_bar},
      {"the question first, then the find bar", S::page, kQuestionAndFind, false, S::permission_bar},
      {"question to the find bar", S::permission_bar, kQuestionAndFind, false, S::find_bar},
      {"find bar round to the page", S::find_bar, kQuestionAndFind, false, S::page},
      {"backwards from the page: the last bar", S::page, kQuestionAndFind, true, S::find_bar},
      {"backwards from the find bar: the question", S::find_bar, kQuestionAndFind, true, S::permission_bar},
      {"backwards from the question: the page", S::permission_bar, kQuestionAndFind, true, S::page},
      {"all three in order: question, hang", S::permission_bar, kAll, false, S::hang_bar},
      {"all three in order: hang, find", S::hang_bar, kAll, false, S::find_bar},
      {"hang bar without a question", S::page, kHangAndFind, false, S::hang_bar},
      {"the question gone while focused: on from its place", S::permission_bar, kHangAndFind, false, S::hang_bar},
      {"the find bar gone while focused: on to the page", S::find_bar, kQuestion, false, S::page},
      {"the find bar gone while focused, backwards", S::find_bar, kQuestion, true, S::permission_bar},
  };
  // The stop left need not be shown any more, as its place in the ring still counts: from a
  // vanished find bar with only the question up, forward wraps to the page, while backward passes
  // the hidden hang bar and lands on the question.
  for (const auto& c : cases) EXPECT_EQ(next_focus_stop(c.from, c.shown, c.backward), c.to) << c.name;
}

}  // namespace
}  // namespace sanvir
