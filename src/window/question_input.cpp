/*
 * Records when each key went down and lets it answer or dismiss only if that hold began once the
 * question was up. Presses and releases are tracked even with no question showing, so
 * question_shown can mark every key then down as stale until its release.
 */
#include "window/question_input.hpp"

#include <iterator>

namespace sanvir {

bool press_may_answer(std::uint32_t shown, std::uint32_t pressed, std::uint32_t inert) noexcept {
  // The clock wraps: the signed difference says which came first.
  const auto since = static_cast<std::int32_t>(pressed - shown);
  // Shown at 0xFFFFFF00 and pressed at 0x200, since is 768, which passes the default 750 despite
  // the wrap.
  return since >= 0 && static_cast<std::uint32_t>(since) >= inert;
}

void QuestionKeys::question_shown(std::uint32_t at, const std::vector<unsigned>& held) {
  shown_ = true;
  shown_at_ = at;
  from_before_.clear();
  for (const auto& [key, since] : down_since_) from_before_.insert(key);
  for (unsigned key : held) from_before_.insert(key);
}

void QuestionKeys::pressed(unsigned key, std::uint32_t at) {
  auto [last, first] = last_press_.try_emplace(key, at);
  // The entry outlives the release, so a press handed back late cannot mark the key down again.
  if (!first && last->second == at) return;  // this very press, seen again
  last->second = at;
  // A repeat keeps the first time, so holding a key through the inert time earns no answer.
  down_since_.try_emplace(key, at);
}

void QuestionKeys::released(unsigned key) {
  down_since_.erase(key);
  from_before_.erase(key);
}

void QuestionKeys::resync(const std::vector<unsigned>& held) {
  const std::set<unsigned> down(held.begin(), held.end());
  for (auto it = down_since_.begin(); it != down_since_.end();)
    it = down.count(it->first) ? std::next(it) : down_since_.erase(it);
  for (auto it = from_before_.begin(); it != from_before_.end();)
    it = down.count(*it) ? std::next(it) : from_before_.erase(it);
}

bool QuestionKeys::may_answer(unsigned key) const {
  if (!shown_ || from_before_.count(key)) return false;
  auto it = down_since_.find(key);
  return it != down_since_.end() && press_may_answer(shown_at_, it->second);
}

bool QuestionKeys::may_dismiss(unsigned key) const {
  if (!shown_ || from_before_.count(key)) return false;
  auto it = down_since_.find(key);
  return it != down_since_.end() && press_may_answer(shown_at_, it->second, 0);
}

}  // namespace sanvir
