// The content process's beat: one word it keeps in memory it shares with the
// window, written by its main thread each time round its loop. It goes to
// "waiting" when the thread is about to sleep for its next event, and to
// "busy, turn N" when the thread wakes. The window reads it instead of asking
// a question that would wake the process: a thread that waits, or has turned
// since the word was last read, still answers; one that is busy on the same
// turn it was busy on before has not come back to its loop since.
//
// The word is the content process's to write, and it can write anything: it
// can only say something about itself, and a word is only ever compared.
#pragma once

#include <cstdint>

namespace sanvir {

inline constexpr std::uint64_t kBeatWaiting = 1;

// What the content process writes: the number of times its thread woke, and
// whether it is waiting now.
constexpr std::uint64_t beat_word(std::uint64_t turns, bool waiting) {
  return (turns << 1) | (waiting ? kBeatWaiting : 0);
}

constexpr bool beat_waiting(std::uint64_t word) { return (word & kBeatWaiting) != 0; }

// Whether the word read `now` shows the thread has answered since `asked`
// was read: it waits for its next event, or it is on another turn.
constexpr bool beat_shows_life(std::uint64_t asked, std::uint64_t now) {
  return beat_waiting(now) || now != asked;
}

}  // namespace sanvir
