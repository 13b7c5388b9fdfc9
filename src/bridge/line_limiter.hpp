// Keeps a report that outside input can trigger at will (a page posting calls
// with a wrong key) from flooding the standard error stream: a few lines a
// second at most, and a count of the lines left out.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

namespace sanvir {

class LineLimiter {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  using Sink = std::function<void(std::string_view line)>;

  // Up to `per_second` lines in any one-second window pass; the rest are
  // counted, and the count goes out as "<what>: <N> more left out" before the
  // next line that passes, or when the limiter is flushed or destroyed.
  LineLimiter(Sink sink, std::string what, unsigned per_second = 3, Clock clock = std::chrono::steady_clock::now);
  ~LineLimiter();
  LineLimiter(const LineLimiter&) = delete;
  LineLimiter& operator=(const LineLimiter&) = delete;

  void write(std::string_view line);
  void flush();

 private:
  void flush_locked();

  Sink sink_;
  std::string what_;
  unsigned per_second_;
  Clock clock_;
  std::mutex mutex_;  // the bridge may be called from more than one thread
  std::chrono::steady_clock::time_point window_start_{};
  unsigned in_window_ = 0;
  std::uint64_t left_out_ = 0;
};

}  // namespace sanvir
