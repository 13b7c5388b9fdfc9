/*
 * Decides under one mutex whether a hand-off may go: a nonzero action not yet claimed admits it at
 * once, and one that fails this test is refused for a sub-frame or charged to a refilling
 * allowance for the main frame.
 */
#include "opener/handoff_gate.hpp"

#include <algorithm>
#include <utility>

namespace sanvir {

HandoffGate::HandoffGate(Clock clock) : clock_(std::move(clock)) {}

bool HandoffGate::admit(const HandoffCause& cause) {
  std::lock_guard lock(mutex_);
  if (cause.action != 0 && claim(cause.action)) return true;
  if (!cause.main_frame) return false;
  return admit_scripted();
}

bool HandoffGate::claim(PersonAction action) {
  if (std::find(used_.begin(), used_.end(), action) != used_.end()) return false;
  // An action older than every one remembered is long past: its claim is stale.
  if (used_.size() == kRememberedActions && action < *std::min_element(used_.begin(), used_.end())) return false;
  if (used_.size() == kRememberedActions) used_.pop_front();
  used_.push_back(action);
  return true;
}

bool HandoffGate::admit_scripted() {
  const auto now = clock_();
  if (started_) {
    const std::chrono::duration<double> elapsed = now - last_;
    // Refill is fractional: 1.5 s after the allowance reached 0 it is 1.5, so one hand-off goes
    // and 0.5 stays.
    allowance_ = std::min<double>(kBurst, allowance_ + elapsed / kInterval);
  }
  started_ = true;
  last_ = now;
  if (allowance_ < 1.0) return false;
  allowance_ -= 1.0;
  return true;
}

}  // namespace sanvir
