// Bounds what web content can start on the desktop by itself. A person's action
// (a click, a key press, as the window received it) admits one hand-off; a page's
// scripted hand-offs, and any further hand-off that claims an action already
// used, get a small burst and then about one a second, which a page that hands
// off one target a second or slower never notices; a sub-frame (any third-party
// frame: an advertisement, a widget) hands off nothing by itself. A refused
// hand-off is dropped like a failed one: the navigation is still cancelled and
// the page stays as it is.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>

namespace sanvir {

// The person's input events are numbered by the host that receives them, from 1;
// 0 is no action.
using PersonAction = std::uint64_t;

struct HandoffCause {
  // The person's action this hand-off claims: the host's latest input event when
  // the engine says the request carries a user gesture, else 0. The engine carries
  // a gesture into timers and messages, so a claim is a fact only once.
  PersonAction action = 0;
  bool main_frame = true;  // the top document asked, not a sub-frame (unknown counts as a sub-frame)

  static HandoffCause person(PersonAction action, bool main_frame = true) { return {action, main_frame}; }
  static HandoffCause script(bool main_frame) { return {0, main_frame}; }
};

class HandoffGate {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  static constexpr unsigned kBurst = 3;
  static constexpr std::chrono::milliseconds kInterval{1000};  // one more scripted hand-off per interval
  static constexpr std::size_t kRememberedActions = 64;        // older actions count as used

  explicit HandoffGate(Clock clock = std::chrono::steady_clock::now);

  // Whether a hand-off with this cause may go now. The first claim of an action
  // goes and uses it up; anything else is judged as scripted, and a scripted one
  // that may go is counted.
  bool admit(const HandoffCause& cause);

 private:
  bool claim(PersonAction action);  // with mutex_ held
  bool admit_scripted();            // with mutex_ held

  Clock clock_;
  std::mutex mutex_;
  double allowance_ = kBurst;  // scripted hand-offs that may go now
  std::chrono::steady_clock::time_point last_{};
  bool started_ = false;
  std::deque<PersonAction> used_;  // the latest actions that admitted a hand-off
};

}  // namespace sanvir
