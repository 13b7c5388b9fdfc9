// The window's recovery rules as tables of (event, time) rows, each with the
// answer it must get: what is done, which card, the bar, the next wake-up.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "window/recovery.hpp"

namespace sanvir {
namespace {

using E = RecoveryEvent;
using Step = RecoveryAction::Step;
using Bar = RecoveryAction::Bar;
constexpr auto kNone = FailurePage::none;
constexpr auto kNoWake = std::nullopt;

struct Row {
  E event;
  RecoveryMs at;
  RecoveryAction want;
};

void play(const char* name, const std::vector<Row>& rows) {
  Recovery rules;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Row& r = rows[i];
    RecoveryAction got = rules.on(r.event, r.at);
    EXPECT_EQ(got.step, r.want.step) << name << ", row " << i;
    EXPECT_EQ(got.card, r.want.card) << name << ", row " << i;
    EXPECT_EQ(got.bar, r.want.bar) << name << ", row " << i;
    EXPECT_EQ(got.wake_at, r.want.wake_at) << name << ", row " << i;
  }
}

TEST(Recovery, AProcessThatDiesIsReloadedOnceThenTheCardShows) {
  play("a second death within the window", {
      {E::page_shown, 0, {}},
      {E::crashed, 1'000, {Step::reload, kNone, Bar::keep, kNoWake}},
      {E::page_shown, 1'500, {}},
      {E::crashed, 30'999, {Step::show_card, FailurePage::stopped, Bar::keep, kNoWake}},
      // The card's own process dying again gets the card, never a reload.
      {E::crashed, 31'500, {Step::show_card, FailurePage::stopped, Bar::keep, kNoWake}},
  });
  play("deaths further apart than the window", {
      {E::crashed, 0, {Step::reload, kNone, Bar::keep, kNoWake}},
      {E::crashed, 30'000, {Step::reload, kNone, Bar::keep, kNoWake}},
      {E::crashed, 60'001, {Step::reload, kNone, Bar::keep, kNoWake}},
  });
  play("the window is counted from the last death", {
      {E::crashed, 0, {Step::reload, kNone, Bar::keep, kNoWake}},
      {E::crashed, 20'000, {Step::show_card, FailurePage::stopped, Bar::keep, kNoWake}},
      {E::crashed, 45'000, {Step::show_card, FailurePage::stopped, Bar::keep, kNoWake}},
      {E::crashed, 80'000, {Step::reload, kNone, Bar::keep, kNoWake}},
  });
}

TEST(Recovery, SilenceBringsTheBarWhichGoesWhenThePageAnswers) {
  play("silent long enough", {
      {E::unresponsive, 1'000, {Step::none, kNone, Bar::keep, 6'000}},
      // A second report of the same silence does not move the time.
      {E::unresponsive, 3'000, {Step::none, kNone, Bar::keep, 6'000}},
      {E::timer, 5'999, {Step::none, kNone, Bar::keep, 6'000}},
      {E::timer, 6'000, {Step::none, kNone, Bar::show, kNoWake}},
      {E::responsive, 9'000, {Step::none, kNone, Bar::hide, kNoWake}},
      {E::responsive, 9'500, {}},
  });
  play("answered in time", {
      {E::unresponsive, 0, {Step::none, kNone, Bar::keep, 5'000}},
      {E::responsive, 4'000, {Step::none, kNone, Bar::keep, kNoWake}},
      {E::timer, 5'000, {}},
  });
  play("wait hides the bar for another grace", {
      {E::unresponsive, 0, {Step::none, kNone, Bar::keep, 5'000}},
      {E::timer, 5'000, {Step::none, kNone, Bar::show, kNoWake}},
      {E::wait_chosen, 7'000, {Step::none, kNone, Bar::hide, 12'000}},
      {E::timer, 12'000, {Step::none, kNone, Bar::show, kNoWake}},
      {E::responsive, 13'000, {Step::none, kNone, Bar::hide, kNoWake}},
  });
  play("reload ends the process, and its end is no crash of the page", {
      {E::unresponsive, 0, {Step::none, kNone, Bar::keep, 5'000}},
      {E::timer, 5'000, {Step::none, kNone, Bar::show, kNoWake}},
      {E::reload_chosen, 6'000, {Step::end_and_reload, kNone, Bar::hide, kNoWake}},
      {E::reload_chosen, 6'100, {}},
      {E::crashed, 7'000, {Step::reload, kNone, Bar::keep, kNoWake}},
  });
  play("a death while the bar shows takes the bar away", {
      {E::unresponsive, 0, {Step::none, kNone, Bar::keep, 5'000}},
      {E::timer, 5'000, {Step::none, kNone, Bar::show, kNoWake}},
      {E::crashed, 6'000, {Step::reload, kNone, Bar::hide, kNoWake}},
      {E::timer, 20'000, {}},
  });
  // The Windows engine reports silence only once its own wait (longer than the
  // grace) is over, and again every few seconds: dated a grace back, the bar
  // is due at once; after Wait, reports sooner than a grace bring nothing.
  play("silence the engine has already timed", {
      {E::unresponsive, 10'000 - kHangGrace, {Step::none, kNone, Bar::keep, 10'000}},
      {E::timer, 10'000, {Step::none, kNone, Bar::show, kNoWake}},
      {E::wait_chosen, 11'000, {Step::none, kNone, Bar::hide, 16'000}},
      {E::unresponsive, 13'000 - kHangGrace, {Step::none, kNone, Bar::keep, 16'000}},
      {E::timer, 13'000, {Step::none, kNone, Bar::keep, 16'000}},
      {E::unresponsive, 16'500 - kHangGrace, {Step::none, kNone, Bar::keep, 16'000}},
      {E::timer, 16'500, {Step::none, kNone, Bar::show, kNoWake}},
  });
  play("the choices mean nothing without the bar", {
      {E::wait_chosen, 0, {}},
      {E::reload_chosen, 0, {}},
  });
}

TEST(Recovery, TheUnreachableCardRetriesWithAGrowingPause) {
  play("the pause grows to a minute and stays there", {
      {E::load_unreachable, 0, {Step::show_card, FailurePage::unreachable, Bar::keep, 5'000}},
      {E::timer, 4'999, {Step::none, kNone, Bar::keep, 5'000}},
      {E::timer, 5'000, {Step::retry, kNone, Bar::keep, kNoWake}},
      // The attempt takes the engine's time to fail; the pause counts from then.
      {E::load_unreachable, 15'000, {Step::show_card, FailurePage::unreachable, Bar::keep, 25'000}},
      {E::timer, 25'000, {Step::retry, kNone, Bar::keep, kNoWake}},
      {E::load_unreachable, 26'000, {Step::show_card, FailurePage::unreachable, Bar::keep, 46'000}},
      {E::timer, 46'000, {Step::retry, kNone, Bar::keep, kNoWake}},
      {E::load_unreachable, 47'000, {Step::show_card, FailurePage::unreachable, Bar::keep, 87'000}},
      {E::timer, 87'000, {Step::retry, kNone, Bar::keep, kNoWake}},
      {E::load_unreachable, 88'000, {Step::show_card, FailurePage::unreachable, Bar::keep, 148'000}},
      {E::timer, 148'000, {Step::retry, kNone, Bar::keep, kNoWake}},
      {E::load_unreachable, 149'000, {Step::show_card, FailurePage::unreachable, Bar::keep, 209'000}},
      {E::timer, 209'000, {Step::retry, kNone, Bar::keep, kNoWake}},
      {E::page_shown, 209'300, {}},
      // A page shown ends the spell: the next one starts from the shortest pause.
      {E::load_unreachable, 300'000, {Step::show_card, FailurePage::unreachable, Bar::keep, 305'000}},
  });
  play("the network back retries at once, but not during an attempt", {
      {E::load_unreachable, 0, {Step::show_card, FailurePage::unreachable, Bar::keep, 5'000}},
      {E::network_back, 1'000, {Step::retry, kNone, Bar::keep, kNoWake}},
      {E::network_back, 1'100, {}},
      {E::timer, 5'000, {}},
      {E::load_unreachable, 2'000, {Step::show_card, FailurePage::unreachable, Bar::keep, 12'000}},
      {E::page_shown, 3'000, {}},
      {E::network_back, 4'000, {}},
  });
  play("a certificate is not retried by the clock, only when the network comes back", {
      {E::load_insecure, 0, {Step::show_card, FailurePage::insecure, Bar::keep, kNoWake}},
      {E::timer, 60'000, {}},
      {E::network_back, 61'000, {Step::retry, kNone, Bar::keep, kNoWake}},
  });
  play("a death under the card loads its address again, and the schedule goes on", {
      {E::load_unreachable, 0, {Step::show_card, FailurePage::unreachable, Bar::keep, 5'000}},
      {E::crashed, 1'000, {Step::reload, kNone, Bar::keep, kNoWake}},
      {E::timer, 5'000, {}},
      {E::load_unreachable, 11'000, {Step::show_card, FailurePage::unreachable, Bar::keep, 21'000}},
  });
  play("the stopped card does not retry", {
      {E::crashed, 0, {Step::reload, kNone, Bar::keep, kNoWake}},
      {E::crashed, 1'000, {Step::show_card, FailurePage::stopped, Bar::keep, kNoWake}},
      {E::network_back, 2'000, {}},
      {E::timer, 90'000, {}},
  });
}

TEST(Recovery, TheBarAndTheRetryShareOneWakeUp) {
  play("the earlier of the two", {
      {E::load_unreachable, 0, {Step::show_card, FailurePage::unreachable, Bar::keep, 5'000}},
      {E::unresponsive, 1'000, {Step::none, kNone, Bar::keep, 5'000}},
      {E::timer, 5'000, {Step::retry, kNone, Bar::keep, 6'000}},
      {E::timer, 6'000, {Step::none, kNone, Bar::show, kNoWake}},
  });
}

}  // namespace
}  // namespace sanvir
