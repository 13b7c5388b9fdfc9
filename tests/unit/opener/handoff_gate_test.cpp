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

struct Step {
  std::chrono::milliseconds at;
  HandoffCause cause;
  bool goes;
};

void run(const char* name, const std::vector<Step>& steps) {
  auto now = std::chrono::steady_clock::time_point{} + 1h;
  const auto start = now;
  HandoffGate gate([&] { return now; });
  for (std::size_t i = 0; i < steps.size(); ++i) {
    now = start + steps[i].at;
    EXPECT_EQ(gate.admit(steps[i].cause), steps[i].goes) << name << ", step " << i << " at " << steps[i].at.count() << " ms";
  }
}

const HandoffCause person = HandoffCause::person();
const HandoffCause page = HandoffCause::script(true);
const HandoffCause frame = HandoffCause::script(false);

TEST(HandoffGate, Sequences) {
  run("a burst of three, then one a second", {{0ms, page, true}, {1ms, page, true}, {2ms, page, true},
                                               {3ms, page, false}, {500ms, page, false}, {1002ms, page, true},
                                               {1100ms, page, false}, {2002ms, page, true}});
  run("one a second loses none", {{0ms, page, true}, {1000ms, page, true}, {2000ms, page, true}, {3000ms, page, true},
                                  {4000ms, page, true}, {5000ms, page, true}});
  run("the allowance comes back, up to the burst", {{0ms, page, true}, {1ms, page, true}, {2ms, page, true},
                                                    {60000ms, page, true}, {60001ms, page, true},
                                                    {60002ms, page, true}, {60003ms, page, false}});
  run("a person always goes and spends nothing", {{0ms, page, true}, {1ms, page, true}, {2ms, page, true},
                                                  {3ms, person, true}, {4ms, person, true}, {5ms, page, false},
                                                  {6ms, HandoffCause{true, false}, true}});
  run("a frame on its own never", {{0ms, frame, false}, {5000ms, frame, false}, {5001ms, page, true}});
}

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
