/*
 * Passes lines to a sink up to a limit per window and counts the rest. A window opens with the
 * first line that comes a second or more after the last one opened. The sink runs with the mutex
 * held, so it must not call back into the limiter.
 */
#include "bridge/line_limiter.hpp"

#include <utility>

namespace sanvir {

LineLimiter::LineLimiter(Sink sink, std::string what, unsigned per_second, Clock clock)
    : sink_(std::move(sink)), what_(std::move(what)), per_second_(per_second), clock_(std::move(clock)) {}

LineLimiter::~LineLimiter() { flush(); }

void LineLimiter::write(std::string_view line) {
  if (!sink_) return;
  std::lock_guard lock(mutex_);
  const auto now = clock_();
  if (in_window_ == 0 || now - window_start_ >= std::chrono::seconds(1)) {
    window_start_ = now;
    in_window_ = 0;
  }
  if (in_window_ >= per_second_) {
    ++left_out_;
    return;
  }
  ++in_window_;
  // With a limit of 3, five quick lines give three passed and two counted; the next window's first
  // line is preceded by "2 more left out".
  flush_locked();
  sink_(line);
}

void LineLimiter::flush() {
  std::lock_guard lock(mutex_);
  flush_locked();
}

void LineLimiter::flush_locked() {
  if (left_out_ == 0 || !sink_) return;
  sink_(what_ + ": " + std::to_string(left_out_) + " more left out");
  left_out_ = 0;
}

}  // namespace sanvir
