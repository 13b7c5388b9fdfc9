// The beat's word: a thread that waits, or has turned since, has answered; one
// busy on the same turn has not.
#include "window/main_thread_beat.hpp"

#include <gtest/gtest.h>

namespace sanvir {
namespace {

TEST(MainThreadBeatWord, AnsweredWhenWaitingOrOnAnotherTurn) {
  struct Row {
    std::uint64_t asked, now;
    bool life;
  } rows[] = {
      {beat_word(7, false), beat_word(7, false), false},  // busy on the turn it was busy on
      {beat_word(7, false), beat_word(7, true), true},    // back to waiting on that turn
      {beat_word(7, false), beat_word(8, false), true},   // busy again, but on a later turn
      {beat_word(7, true), beat_word(7, true), true},     // waiting all along
      {beat_word(0, false), beat_word(0, false), false},  // the word as the memory was handed over
      // Whatever the process writes, only a busy word seen twice is silence.
      {~std::uint64_t{0} - 1, ~std::uint64_t{0} - 1, false},
      {~std::uint64_t{0}, ~std::uint64_t{0}, true},
  };
  for (const Row& r : rows) EXPECT_EQ(beat_shows_life(r.asked, r.now), r.life) << r.asked << " then " << r.now;
  EXPECT_FALSE(beat_waiting(beat_word(3, false)));
  EXPECT_TRUE(beat_waiting(beat_word(3, true)));
  EXPECT_NE(beat_word(3, false), beat_word(4, false));
}

}  // namespace
}  // namespace sanvir
