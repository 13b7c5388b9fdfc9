// Bounds what web content can start on the desktop by itself. Everything a
// person does (a click, a key) is handed to the system as it comes; a page's
// scripted hand-offs get a small burst and then about one a second, which a
// page that hands off one target a second or slower never notices; a sub-frame
// (any third-party frame: an advertisement, a widget) hands off nothing by
// itself. A refused hand-off is dropped like a failed one: the navigation is
// still cancelled and the page stays as it is.
#pragma once

#include <chrono>
#include <functional>
#include <mutex>

namespace sanvir {

struct HandoffCause {
  bool user_action = true;  // a person's click or key press started it
  bool main_frame = true;   // the top document asked, not a sub-frame

  static HandoffCause person() { return {true, true}; }
  static HandoffCause script(bool main_frame) { return {false, main_frame}; }
};

class HandoffGate {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  static constexpr unsigned kBurst = 3;
  static constexpr std::chrono::milliseconds kInterval{1000};  // one more scripted hand-off per interval

  explicit HandoffGate(Clock clock = std::chrono::steady_clock::now);

  // Whether a hand-off with this cause may go now; a scripted one that may is counted.
  bool admit(const HandoffCause& cause);

 private:
  Clock clock_;
  std::mutex mutex_;
  double allowance_ = kBurst;  // scripted hand-offs that may go now
  std::chrono::steady_clock::time_point last_{};
  bool started_ = false;
};

}  // namespace sanvir
