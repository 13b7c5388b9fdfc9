/*
 * Keeps the last 16 presses in a ring; a seventeenth overwrites the oldest slot, matched or not.
 */
#include "window/returned_keys.hpp"

namespace sanvir {

void ReturnedKeys::given(const KeyStamp& key) noexcept {
  waiting_[next_] = key;
  next_ = (next_ + 1) % kKept;
}

bool ReturnedKeys::take_returned(const KeyStamp& key) noexcept {
  for (auto& waiting : waiting_)
    if (waiting == key) {
      waiting.reset();
      return true;
    }
  return false;
}

}  // namespace sanvir
