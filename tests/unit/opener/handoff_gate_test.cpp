// The gate in front of the system hand-off: sequences of (time, cause) → handed off or dropped.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "opener/handoff_gate.hpp"
#include "opener/web_handoff.hpp"
#include "recording_fakes.hpp"

namespace sanvir {
namespace {

using namespace std::chrono_literals;

// `at` counts from the start of the sequence, not from the step before.
struct Step {
  std::chrono::milliseconds at;
  HandoffCause cause;
  bool goes;
};

// Plays one sequence against a fresh gate. The gate's clock reads `now` by reference, so time
// moves only when the loop sets it and a minute's pause costs nothing.
void run(const char* name, const std::vector<Step>& steps) {
  auto now = std::chrono::steady_clock::time_point{} + 1h;
  const auto start = now;
  HandoffGate gate([&] { return now; });
  for (std::size_t i = 0; i < steps.size(); ++i) {
    now = start + steps[i].at;
    EXPECT_EQ(gate.admit(steps[i].cause), steps[i].goes) << name << ", step " << i << " at " << steps[i].at.count() << " ms";
  }
}

const HandoffCause page = HandoffCause::script(true);
const HandoffCause frame = HandoffCause::script(false);
HandoffCause person(PersonAction action) { return HandoffCause::person(action); }
HandoffCause in_frame(PersonAction action) { return HandoffCause::person(action, false); }

// In the first sequence 0, 1 and 2 ms use up the burst. By 1002 ms one more hand-off has come back
// and is spent at once, so 1100 ms fails and 2002 ms passes. A minute of quiet restores three, not
// sixty.
TEST(HandoffGate, ScriptedSequences) {
  run("a burst of three, then one a second", {{0ms, page, true}, {1ms, page, true}, {2ms, page, true},
                                               {3ms, page, false}, {500ms, page, false}, {1002ms, page, true},
                                               {1100ms, page, false}, {2002ms, page, true}});
  run("one a second loses none", {{0ms, page, true}, {1000ms, page, true}, {2000ms, page, true}, {3000ms, page, true},
                                  {4000ms, page, true}, {5000ms, page, true}});
  run("the allowance comes back, up to the burst", {{0ms, page, true}, {1ms, page, true}, {2ms, page, true},
                                                    {60000ms, page, true}, {60001ms, page, true},
                                                    {60002ms, page, true}, {60003ms, page, false}});
  run("a frame on its own never", {{0ms, frame, false}, {5000ms, frame, false}, {5001ms, page, true}});
}

// A main-frame action claimed five times passes four times: once for the action itself, then three
// times on the scripted burst. A sub-frame has no scripted allowance to fall back on, so its
// second claim fails even two seconds later. The last sequence claims action 2 before action 1, so
// remembering just the newest number would not be enough.
TEST(HandoffGate, OneActionAdmitsOneHandOff) {
  run("an action admits one and spends no scripted allowance",
      {{0ms, page, true}, {1ms, page, true}, {2ms, page, true}, {3ms, person(1), true}, {4ms, page, false}});
  run("a second claim of the same action is judged as scripted",
      {{0ms, person(1), true}, {1ms, person(1), true}, {2ms, person(1), true}, {3ms, person(1), true},
       {4ms, person(1), false}, {5ms, person(1), false}});
  run("a frame's second claim gets nothing", {{0ms, in_frame(7), true}, {1ms, in_frame(7), false},
                                               {2000ms, in_frame(7), false}, {2001ms, in_frame(8), true}});
  run("actions far apart each admit one, whatever the scripts spent",
      {{0ms, page, true}, {1ms, page, true}, {2ms, page, true}, {3ms, page, false}, {4ms, person(1), true},
       {5ms, person(2), true}, {60000ms, person(3), true}, {60001ms, person(3), true}, {60002ms, person(2), true}});
  run("a claim arriving after a later action's still counts once",
      {{0ms, in_frame(2), true}, {1ms, in_frame(1), true}, {2ms, in_frame(1), false}, {3ms, in_frame(2), false}});
}

// Claims come from a sub-frame because a main-frame claim could still pass on the scripted
// allowance and hide the result.
TEST(HandoffGate, ClaimsOfLongPastActionsAreStale) {
  auto now = std::chrono::steady_clock::time_point{} + 1h;
  HandoffGate gate([&] { return now; });
  // Fills the memory exactly. Action 500 below must be a new one, which holds while
  // kRememberedActions is at most 400.
  for (PersonAction a = 100; a < 100 + HandoffGate::kRememberedActions; ++a) ASSERT_TRUE(gate.admit(in_frame(a)));
  EXPECT_FALSE(gate.admit(in_frame(5))) << "older than every remembered action";
  EXPECT_FALSE(gate.admit(in_frame(100))) << "remembered as used";
  EXPECT_TRUE(gate.admit(in_frame(500)));
  EXPECT_FALSE(gate.admit(in_frame(100))) << "pushed out of memory, but older than all: still used";
}

// The clock stands still, so there are three hand-offs to spend. Had the refused schemes used them
// up, no target would get out; as it is, the first three do and b.example is dropped.
TEST(HandoffGate, GatedHandOffsPassTheSchemeCheckFirst) {
  auto now = std::chrono::steady_clock::time_point{} + 1h;
  HandoffGate gate([&] { return now; });
  testing::RecordingOpener opener;
  // Refused schemes spend no allowance: they are never handed off anyway.
  for (const char* refused : {"file:///etc/passwd", "ms-msdt:x", "javascript:1"})
    hand_off_to_system(opener, *url::Url::parse(refused), &gate, HandoffCause::script(true));
  for (const char* target : {"https://a.example/", "mailto:x@y.example", "tel:+1", "https://b.example/"})
    hand_off_to_system(opener, *url::Url::parse(target), &gate, HandoffCause::script(true));
  ASSERT_EQ(opener.opened().size(), 3u);
  EXPECT_EQ(opener.opened()[2].target, "tel:+1");
}

}  // namespace
}  // namespace sanvir
