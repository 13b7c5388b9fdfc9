#include "opener/handoff_gate.hpp"

#include <algorithm>
#include <utility>

namespace sanvir {

HandoffGate::HandoffGate(Clock clock) : clock_(std::move(clock)) {}

bool HandoffGate::admit(const HandoffCause& cause) {
  if (cause.user_action) return true;
  if (!cause.main_frame) return false;
  std::lock_guard lock(mutex_);
  const auto now = clock_();
  if (started_) {
    const std::chrono::duration<double> elapsed = now - last_;
    allowance_ = std::min<double>(kBurst, allowance_ + elapsed / kInterval);
  }
  started_ = true;
  last_ = now;
  if (allowance_ < 1.0) return false;
  allowance_ -= 1.0;
  return true;
}

}  // namespace sanvir
