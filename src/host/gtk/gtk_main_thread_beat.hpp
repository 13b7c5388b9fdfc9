// The two ends of the content process's beat (window/main_thread_beat.hpp): a
// page of memory the window makes and seals, and the main loop hook in the
// content process that writes the word into it.
#pragma once

#include <glib.h>

#include <cstdint>
#include <memory>

namespace sanvir {

// The window's end. The memory's size is sealed before the content process
// gets it, so that nothing it does to the memory can make a read here fault;
// the window maps it for reading only.
class BeatReader {
 public:
  // Null when the system gives no such memory.
  static std::unique_ptr<BeatReader> make();
  ~BeatReader();
  BeatReader(const BeatReader&) = delete;
  BeatReader& operator=(const BeatReader&) = delete;

  // The memory, to hand to the content process (the reader keeps it open).
  int fd() const { return fd_; }
  std::uint64_t read() const;

 private:
  BeatReader(int fd, void* map) : fd_(fd), map_(map) {}
  int fd_;
  void* map_;
};

// The content process's end: from `use` on, every turn of `context`'s loop
// writes the word into the memory `fd` names (the window's, handed over; the
// keeper maps it and closes `fd`). A later `use` moves the beat to new memory.
class BeatKeeper {
 public:
  explicit BeatKeeper(GMainContext* context);
  ~BeatKeeper();
  BeatKeeper(const BeatKeeper&) = delete;
  BeatKeeper& operator=(const BeatKeeper&) = delete;

  // False, with nothing changed, when `fd` is not memory of the beat's size.
  bool use(int fd);

 private:
  GSource* source_ = nullptr;
};

}  // namespace sanvir
