// Which presses may answer the permission question. A page can ask at the very
// moment the user is about to click or press a key where the question's buttons
// then appear; that input was meant for the page and must not answer. So the
// buttons take nothing for a short time after the question appears, and nothing
// that began before it: a click counts when its press came late enough, a key
// when it went down late enough (its repeats while held, and its release, never
// start an answer of their own).
//
// Times are milliseconds of the clock the display server stamps its input with
// (on X the server's 32-bit clock, which wraps after 49 days); only differences
// between stamps of that one clock are used.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <vector>

namespace sanvir {

// How long a question's buttons take no input after it appears; browsers use
// about half a second to a second.
inline constexpr std::uint32_t kQuestionInertMs = 750;

// Whether a press (a button, a touch, or a key going down) at `pressed` may
// answer a question shown at `shown`.
bool press_may_answer(std::uint32_t shown, std::uint32_t pressed, std::uint32_t inert = kQuestionInertMs) noexcept;

// The keys that may answer the question on screen: it follows every key press
// and release the window receives, so a key held since before the question
// appeared is told from one pressed afterwards, whatever its repeats say.
class QuestionKeys {
 public:
  // A question appears at `at`; `held` are the keys already down then (those
  // the window saw go down and any the display reports down).
  void question_shown(std::uint32_t at, const std::vector<unsigned>& held);
  // A key press (or a repeat: the display sends no release in between) at `at`.
  // The same press seen again (the engine gives a press the page did not take
  // back to the window, at times after its release) changes nothing.
  void pressed(unsigned key, std::uint32_t at);
  void released(unsigned key);
  // The window has the keyboard again: keys released meanwhile elsewhere are up;
  // `held` are those down now.
  void resync(const std::vector<unsigned>& held);
  // Whether `key`, now pressed, may answer the question on screen.
  bool may_answer(unsigned key) const;
  // Whether `key`, now pressed, may dismiss the question on screen (refuse it,
  // for now): a key that went down since it appeared, with no inert time, as a
  // refusal is the safe answer; a key held from before (an Escape meant for the
  // last question, repeating) leaves this one alone.
  bool may_dismiss(unsigned key) const;

 private:
  std::map<unsigned, std::uint32_t> down_since_;  // the keys down and when each went down
  std::map<unsigned, std::uint32_t> last_press_;  // each key's latest press (or repeat) seen
  std::set<unsigned> from_before_;                // down since before the question appeared
  bool shown_ = false;
  std::uint32_t shown_at_ = 0;
};

}  // namespace sanvir
