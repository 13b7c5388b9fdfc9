// Which presses may answer the permission question: none early after it
// appears, none that began before it, on a clock that wraps.
#include <gtest/gtest.h>

#include <vector>

#include "window/question_input.hpp"

namespace sanvir {
namespace {

// Checks which presses may act on a permission question. The first test covers the time rule
// alone, on a 32-bit millisecond clock that wraps. The second replays key events on QuestionKeys,
// which also has to know which keys were already down, so that a held key's repeats are not taken
// for a new press. Answering needs the inert time to have passed; dismissing does not.
TEST(QuestionInput, PressesCountOnlyWhenLateEnough) {
  constexpr std::uint32_t kShown = 1'000'000;
  // 256 ms before the clock wraps: a press 2,000 ms later reads 1,744 and one 300 ms later reads
  // 44, both smaller than the shown time.
  constexpr std::uint32_t kNearWrap = 0xffffff00u;
  struct Case {
    const char* name;
    std::uint32_t shown, pressed;
    bool counts;
  } cases[] = {
      {"pressed before the question appeared", kShown, kShown - 10, false},
      {"long before", kShown, kShown - 3'600'000, false},
      {"as it appears", kShown, kShown, false},
      {"second click of a double-click, 150 ms", kShown, kShown + 150, false},
      {"second click of a slow double-click, 400 ms", kShown, kShown + 400, false},
      {"just inside the inert time", kShown, kShown + kQuestionInertMs - 1, false},
      {"the inert time over", kShown, kShown + kQuestionInertMs, true},
      {"a deliberate click later", kShown, kShown + 5'000, true},
      {"shown just before the clock wraps, pressed after", kNearWrap, kNearWrap + 2'000, true},
      {"shown just before the clock wraps, pressed early after", kNearWrap, kNearWrap + 300, false},
      {"shown just after the clock wrapped, pressed before it", 20, 0xfffffff0u, false},
  };
  // Comparing the raw times would go wrong in both directions. Shown at 20 and pressed at
  // 0xfffffff0 is 36 ms before the question, although the number is far larger; the row 3,600,000
  // ms before kShown wraps to a large number in the same way.
  for (const auto& c : cases) EXPECT_EQ(press_may_answer(c.shown, c.pressed), c.counts) << c.name;
  EXPECT_TRUE(press_may_answer(kShown, kShown + 10, 0)) << "no inert time: any press from then on";
  // Even with no inert time, a press 1 ms before the question does not count.
  EXPECT_FALSE(press_may_answer(kShown, kShown - 1, 0));
}

TEST(QuestionInput, KeysAnswerOrDismissOnlyWhenPressedAfterTheQuestionAppeared) {
  constexpr unsigned kEnter = 36, kSpace = 65, kEscape = 9;
  constexpr std::uint32_t T = 50'000;
  // Far enough past the inert time that a fresh press at T + kLate may answer.
  constexpr std::uint32_t kLate = kQuestionInertMs + 100;
  struct Step {
    char op;  // s shown (held = `keys`), p press, r release, y resync (held = `keys`), ? may the key answer,
              // d may the key dismiss
    std::uint32_t at;
    // Shown and resync steps pass the whole list, which may be empty. The other steps use the
    // first key, and at(0) would throw on an empty list.
    std::vector<unsigned> keys;
    // Compared for the two question steps only; {} elsewhere simply gives false.
    bool answers;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
  } cases[] = {
      {"no question on screen", {{'p', T, {kEnter}, {}}, {'?', 0, {kEnter}, false}}},
      {"pressed after the inert time", {{'s', T, {}, {}}, {'p', T + kLate, {kEnter}, {}}, {'?', 0, {kEnter}, true}}},
      {"pressed too soon", {{'s', T, {}, {}}, {'p', T + 200, {kEnter}, {}}, {'?', 0, {kEnter}, false}}},
      {"pressed too soon and held: its repeats do not answer",
       {{'s', T, {}, {}}, {'p', T + 200, {kEnter}, {}}, {'p', T + 2'000, {kEnter}, {}}, {'?', 0, {kEnter}, false}}},
      {"held since before, seen going down: repeats do not answer",
       {{'p', T - 500, {kEnter}, {}}, {'s', T, {}, {}}, {'p', T + 3'000, {kEnter}, {}}, {'?', 0, {kEnter}, false}}},
      {"held since before, reported by the display: repeats do not answer",
       {{'s', T, {kEnter}, {}}, {'p', T + 3'000, {kEnter}, {}}, {'?', 0, {kEnter}, false}}},
      {"held since before, released, pressed again",
       {{'s', T, {kEnter}, {}}, {'p', T + 300, {kEnter}, {}}, {'r', 0, {kEnter}, {}},
        {'p', T + kLate, {kEnter}, {}}, {'?', 0, {kEnter}, true}}},
      {"another key held does not hold this one back",
       {{'s', T, {kSpace}, {}}, {'p', T + kLate, {kEnter}, {}}, {'?', 0, {kEnter}, true}, {'?', 0, {kSpace}, false}}},
      {"a key held across a new question does not answer the new one",
       {{'s', T, {}, {}}, {'p', T + kLate, {kEnter}, {}}, {'?', 0, {kEnter}, true},
        {'s', T + kLate + 10, {}, {}}, {'p', T + 5'000, {kEnter}, {}}, {'?', 0, {kEnter}, false}}},
      {"a key released while the window was away is up again",
       {{'p', T - 500, {kEnter}, {}}, {'s', T, {}, {}}, {'y', 0, {}, {}},
        {'p', T + kLate, {kEnter}, {}}, {'?', 0, {kEnter}, true}}},
      {"a key still down when the window is back stays held",
       {{'s', T, {kEnter}, {}}, {'y', 0, {kEnter}, {}}, {'p', T + kLate, {kEnter}, {}}, {'?', 0, {kEnter}, false}}},
      {"a key never seen going down is not pressed", {{'s', T, {}, {}}, {'?', 0, {kEnter}, false}}},
      {"Escape dismisses at once: no inert time",
       {{'s', T, {}, {}}, {'p', T + 50, {kEscape}, {}}, {'d', 0, {kEscape}, true}, {'?', 0, {kEscape}, false}}},
      {"Escape dismisses later too", {{'s', T, {}, {}}, {'p', T + kLate, {kEscape}, {}}, {'d', 0, {kEscape}, true}}},
      {"no question, nothing to dismiss", {{'p', T, {kEscape}, {}}, {'d', 0, {kEscape}, false}}},
      {"Escape held from the last question leaves the next alone",
       {{'s', T, {}, {}}, {'p', T + 100, {kEscape}, {}}, {'d', 0, {kEscape}, true},
        {'s', T + 150, {}, {}}, {'p', T + 600, {kEscape}, {}}, {'d', 0, {kEscape}, false}}},
      {"Escape held since before, reported by the display",
       {{'s', T, {kEscape}, {}}, {'p', T + 900, {kEscape}, {}}, {'d', 0, {kEscape}, false}}},
      {"Escape released and pressed again dismisses",
       {{'s', T, {kEscape}, {}}, {'r', 0, {kEscape}, {}}, {'p', T + 20, {kEscape}, {}}, {'d', 0, {kEscape}, true}}},
      // The engine gives a press the page did not take back to the window, after
      // its release: the same press seen again, which leaves no key down.
      {"a press in the page given back after its release holds nothing down",
       {{'p', T - 500, {kEscape}, {}}, {'r', 0, {kEscape}, {}}, {'p', T - 500, {kEscape}, {}},
        {'s', T, {}, {}}, {'p', T + 100, {kEscape}, {}}, {'d', 0, {kEscape}, true}}},
      {"a Return given back holds nothing down either",
       {{'p', T - 500, {kEnter}, {}}, {'r', 0, {kEnter}, {}}, {'p', T - 500, {kEnter}, {}},
        {'s', T, {}, {}}, {'p', T + kLate, {kEnter}, {}}, {'?', 0, {kEnter}, true}}},
      {"a press given back before its release is still the one press",
       {{'s', T, {}, {}}, {'p', T + 100, {kEnter}, {}}, {'p', T + 100, {kEnter}, {}}, {'?', 0, {kEnter}, false}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QuestionKeys keys;
    for (const auto& s : c.steps) {
      // The list adds to what is already known rather than replacing it. In the row with a second
      // question the list is empty, yet Enter, pressed for the first question and not released,
      // still counts as held and its repeat at T + 5,000 does not answer.
      if (s.op == 's') keys.question_shown(s.at, s.keys);
      // A press with the time of an earlier one is that same press. Escape pressed at T - 500,
      // released, then reported again at T - 500 leaves no key down, so the press at T + 100 is
      // new and dismisses. Had the second report marked it down, that press would pass for a
      // repeat.
      if (s.op == 'p') keys.pressed(s.keys.at(0), s.at);
      if (s.op == 'r') keys.released(s.keys.at(0));
      // Unlike a shown step, this replaces what is known: a key missing from the list is up again,
      // and one still listed stays held.
      if (s.op == 'y') keys.resync(s.keys);
      if (s.op == '?') {
        EXPECT_EQ(keys.may_answer(s.keys.at(0)), s.answers);
      }
      if (s.op == 'd') {
        // Escape pressed 50 ms after the question may dismiss it but may not answer. A press that
        // began before the question does neither, and with no question on screen there is nothing
        // to dismiss.
        EXPECT_EQ(keys.may_dismiss(s.keys.at(0)), s.answers);
      }
    }
  }
}

}  // namespace
}  // namespace sanvir
