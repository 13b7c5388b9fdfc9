#include "window/returned_keys.hpp"

namespace sanvir {

void ReturnedKeys::given(const KeyStamp& key) noexcept {
  given_[next_] = key;
  waiting_[next_] = true;
  next_ = (next_ + 1) % kKept;
}

bool ReturnedKeys::take_returned(const KeyStamp& key) noexcept {
  for (std::size_t i = 0; i < kKept; ++i)
    if (waiting_[i] && given_[i] == key) {
      waiting_[i] = false;
      return true;
    }
  return false;
}

}  // namespace sanvir
