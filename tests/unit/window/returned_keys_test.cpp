// A key press the engine gives back is told from a new press of the same key.
#include <gtest/gtest.h>

#include "window/returned_keys.hpp"

namespace sanvir {
namespace {

// The third field follows the key, so another letter differs there too: 'n' gives 13 + 38 = 51,
// 'm' gives 50.
constexpr KeyStamp press(std::uint32_t time, std::uint32_t keyval = 'n', std::uint32_t modifiers = 0) {
  return {time, keyval, static_cast<std::uint16_t>(keyval - 'a' + 38), modifiers};
}

// A stamp matches only if time, key and modifiers agree. The three misses must leave the stored
// press in place; the match removes it, so the second try fails.
TEST(ReturnedKeys, TheSamePressComesBackOnceANewPressIsNew) {
  ReturnedKeys keys;
  keys.given(press(1000));
  EXPECT_FALSE(keys.take_returned(press(1030))) << "a repeat of the held key: a press of its own";
  EXPECT_FALSE(keys.take_returned(press(1000, 'm'))) << "another key at the same moment";
  EXPECT_FALSE(keys.take_returned(press(1000, 'n', 1))) << "the same key with Shift";
  EXPECT_TRUE(keys.take_returned(press(1000)));
  EXPECT_FALSE(keys.take_returned(press(1000))) << "it comes back once";
}

// Taking 20 first shows that a match need not be the oldest press and leaves its neighbours
// waiting.
TEST(ReturnedKeys, SeveralWaitingWhileThePageIsBusyComeBackInAnyOrder) {
  ReturnedKeys keys;
  for (std::uint32_t t : {10u, 20u, 30u}) keys.given(press(t));
  EXPECT_TRUE(keys.take_returned(press(20)));
  EXPECT_TRUE(keys.take_returned(press(10)));
  EXPECT_TRUE(keys.take_returned(press(30)));
}

// After 99 presses the oldest is gone and the newest is still found; the exact limit is left open.
TEST(ReturnedKeys, PressesThatNeverCameBackAreForgottenInTime) {
  ReturnedKeys keys;
  keys.given(press(1));
  for (std::uint32_t t = 2; t < 100; ++t) keys.given(press(t));
  EXPECT_FALSE(keys.take_returned(press(1)));
  EXPECT_TRUE(keys.take_returned(press(99)));
}

}  // namespace
}  // namespace sanvir
