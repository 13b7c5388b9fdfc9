// The window's recovery rules as tables of (event, time) rows, each with the
// answer it must get: what is done, which card, the bar, the next wake-up.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "window/recovery.hpp"

namespace sanvir {
namespace {

using E = RecoveryEvent;
using Step = RecoveryAction::Step;
using Bar = RecoveryAction::Bar;
// Lets a row name the empty card without the enum's prefix. It is compared with the action's card
// in each row, so a row that expects no card still fails if one comes.
constexpr auto kNone = FailurePage::none;
// Expects that no timer is left pending. A retry that kept its old wake-up would fail here even
// with the right step.
constexpr auto kNoWake = std::nullopt;

// Both times are absolute points on one clock, not delays: silence at 1'000 with a grace of 5'000
// is written as a wake-up at 6'000.
struct Row {
  E event;
  RecoveryMs at;
  RecoveryAction want;
};

// Each call starts with a fresh Recovery, so tables are independent, but a row's answer depends on
// the rows before it. A mismatch does not stop the table; once one row goes wrong, later ones may
// fail because of it, so read the lowest row number first. Rows count from 0.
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

// A shown page does not wipe out the memory of a death: the page at 1'500 comes between two deaths
// 29'999 apart, and the second still gets the card.
TEST(Recovery, AProcessThatDiesIsReloadedOnceThenTheCardShows) {
  play("a second death within the window", {
      {E::page_shown, 0, {}},
      {E::crashed, 1'000, {Step::reload, kNone, Bar::keep, kNoWake}},
      {E::page_shown, 1'500, {}},
      {E::crashed, 30'999, {Step::show_card, FailurePage::stopped, Bar::keep, kNoWake}},
      // The card's own process dying again gets the card, never a reload.
      {E::crashed, 31'500, {Step::show_card, FailurePage::stopped, Bar::keep, kNoWake}},
  });
  // Pins the edge of the window: deaths exactly 30'000 apart are already far enough for a reload,
  // while 29'999 in the table above is not.
  play("deaths further apart than the window", {
      {E::crashed, 0, {Step::reload, kNone, Bar::keep, kNoWake}},
      {E::crashed, 30'000, {Step::reload, kNone, Bar::keep, kNoWake}},
      {E::crashed, 60'001, {Step::reload, kNone, Bar::keep, kNoWake}},
  });
  // The death at 45'000 is 45'000 after the only reload but 25'000 after the latest death, so it
  // gets the card. Measuring from the reload would load a page that keeps dying again. At 80'000
  // the gap is 35'000 and a reload is due.
  play("the window is counted from the last death", {
      {E::crashed, 0, {Step::reload, kNone, Bar::keep, kNoWake}},
      {E::crashed, 20'000, {Step::show_card, FailurePage::stopped, Bar::keep, kNoWake}},
      {E::crashed, 45'000, {Step::show_card, FailurePage::stopped, Bar::keep, kNoWake}},
      {E::crashed, 80'000, {Step::reload, kNone, Bar::keep, kNoWake}},
  });
}

TEST(Recovery, SilenceBringsTheBarWhichGoesWhenThePageAnswers) {
  // The grace runs from the first report: 1'000 + 5'000 = 6'000, where restarting at the second
  // report would give 8'000. A timer one millisecond early must hand back the same wake-up, or the
  // bar would never come.
  play("silent long enough", {
      {E::unresponsive, 1'000, {Step::none, kNone, Bar::keep, 6'000}},
      // A second report of the same silence does not move the time.
      {E::unresponsive, 3'000, {Step::none, kNone, Bar::keep, 6'000}},
      {E::timer, 5'999, {Step::none, kNone, Bar::keep, 6'000}},
      {E::timer, 6'000, {Step::none, kNone, Bar::show, kNoWake}},
      {E::responsive, 9'000, {Step::none, kNone, Bar::hide, kNoWake}},
      {E::responsive, 9'500, {}},
  });
  // The bar was never shown, so the answer keeps it as it is instead of hiding it. The timer at
  // 5'000 stands for a wake-up already on its way when the answer came, and must do nothing.
  play("answered in time", {
      {E::unresponsive, 0, {Step::none, kNone, Bar::keep, 5'000}},
      {E::responsive, 4'000, {Step::none, kNone, Bar::keep, kNoWake}},
      {E::timer, 5'000, {}},
  });
  // The new grace counts from the choice, 7'000 + 5'000 = 12'000, and needs no further report of
  // silence to bring the bar back.
  play("wait hides the bar for another grace", {
      {E::unresponsive, 0, {Step::none, kNone, Bar::keep, 5'000}},
      {E::timer, 5'000, {Step::none, kNone, Bar::show, kNoWake}},
      {E::wait_chosen, 7'000, {Step::none, kNone, Bar::hide, 12'000}},
      {E::timer, 12'000, {Step::none, kNone, Bar::show, kNoWake}},
      {E::responsive, 13'000, {Step::none, kNone, Bar::hide, kNoWake}},
  });
  // Choosing reload takes the bar away, so a second click finds nothing to act on. It also leaves
  // no death on record: the crash at 7'000 is reloaded, where a counted one would bring the card.
  play("reload ends the process, and its end is no crash of the page", {
      {E::unresponsive, 0, {Step::none, kNone, Bar::keep, 5'000}},
      {E::timer, 5'000, {Step::none, kNone, Bar::show, kNoWake}},
      {E::reload_chosen, 6'000, {Step::end_and_reload, kNone, Bar::hide, kNoWake}},
      {E::reload_chosen, 6'100, {}},
      {E::crashed, 7'000, {Step::reload, kNone, Bar::keep, kNoWake}},
  });
  // The death also ends the silence, so a later timer cannot show the bar over the reloaded page.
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
  // A choice that arrives with no bar up must neither start a grace nor end a process.
  play("the choices mean nothing without the bar", {
      {E::wait_chosen, 0, {}},
      {E::reload_chosen, 0, {}},
  });
}

TEST(Recovery, TheUnreachableCardRetriesWithAGrowingPause) {
  // Pauses run 5'000, 10'000, 20'000, 40'000, then 60'000 where doubling would give 80'000. Each
  // is added to the time of the failure: 15'000 + 10'000 = 25'000.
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
  // The early retry uses up the pending one, so the timer at 5'000 finds nothing. It does not
  // reset the pause: the next failure, at 2'000, waits 10'000. That row's time lies before the
  // timer's, since rows are played in written order.
  play("the network back retries at once, but not during an attempt", {
      {E::load_unreachable, 0, {Step::show_card, FailurePage::unreachable, Bar::keep, 5'000}},
      {E::network_back, 1'000, {Step::retry, kNone, Bar::keep, kNoWake}},
      {E::network_back, 1'100, {}},
      {E::timer, 5'000, {}},
      {E::load_unreachable, 2'000, {Step::show_card, FailurePage::unreachable, Bar::keep, 12'000}},
      {E::page_shown, 3'000, {}},
      {E::network_back, 4'000, {}},
  });
  // This card has no wake-up at all, so a stray timer must not retry either.
  play("a certificate is not retried by the clock, only when the network comes back", {
      {E::load_insecure, 0, {Step::show_card, FailurePage::insecure, Bar::keep, kNoWake}},
      {E::timer, 60'000, {}},
      {E::network_back, 61'000, {Step::retry, kNone, Bar::keep, kNoWake}},
  });
  // The reload drops the retry due at 5'000 but keeps the place in the schedule: the failure at
  // 11'000 waits 10'000, not the first pause of 5'000.
  play("a death under the card loads its address again, and the schedule goes on", {
      {E::load_unreachable, 0, {Step::show_card, FailurePage::unreachable, Bar::keep, 5'000}},
      {E::crashed, 1'000, {Step::reload, kNone, Bar::keep, kNoWake}},
      {E::timer, 5'000, {}},
      {E::load_unreachable, 11'000, {Step::show_card, FailurePage::unreachable, Bar::keep, 21'000}},
  });
  // Neither the network nor the clock may leave this card, or a page that keeps dying would be
  // loaded again unasked.
  play("the stopped card does not retry", {
      {E::crashed, 0, {Step::reload, kNone, Bar::keep, kNoWake}},
      {E::crashed, 1'000, {Step::show_card, FailurePage::stopped, Bar::keep, kNoWake}},
      {E::network_back, 2'000, {}},
      {E::timer, 90'000, {}},
  });
}

TEST(Recovery, TheBarAndTheRetryShareOneWakeUp) {
  // The retry is due at 5'000 and the bar at 1'000 + 5'000 = 6'000. When the first fires, its
  // action must carry the other's time, otherwise the bar would be lost.
  play("the earlier of the two", {
      {E::load_unreachable, 0, {Step::show_card, FailurePage::unreachable, Bar::keep, 5'000}},
      {E::unresponsive, 1'000, {Step::none, kNone, Bar::keep, 5'000}},
      {E::timer, 5'000, {Step::retry, kNone, Bar::keep, 6'000}},
      {E::timer, 6'000, {Step::none, kNone, Bar::show, kNoWake}},
  });
}

// The liveness questions as (what happens, time) rows with the step each
// tick must answer: a question, a silence to report, whether ticking goes on.
struct WatchRow {
  // The three tick kinds differ only in the flags passed to tick(); answer_old sends a number one
  // below the latest question's.
  enum Kind { activity, tick, hidden_tick, dead_tick, answer, answer_old, gone } kind;
  RecoveryMs at;
  // These defaults describe a tick that does nothing and stops. The three tick expectations are
  // checked on tick rows only.
  bool ask = false;
  std::optional<RecoveryMs> silent_since = std::nullopt;
  bool keep_ticking = false;
  // Checked on answer rows only; on other kinds it is ignored.
  bool answered_after_silence = false;
};

// An answer_old row needs a question before it, because the number starts at 0 and is unsigned.
void watch(const char* name, const std::vector<WatchRow>& rows) {
  LivenessWatch w;
  std::uint64_t last_question = 0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const WatchRow& r = rows[i];
    switch (r.kind) {
      case WatchRow::activity:
        w.activity(r.at);
        break;
      case WatchRow::tick:
      case WatchRow::hidden_tick:
      case WatchRow::dead_tick: {
        ProbeStep got = w.tick(r.at, r.kind != WatchRow::hidden_tick, r.kind != WatchRow::dead_tick);
        EXPECT_EQ(got.ask, r.ask) << name << ", row " << i;
        EXPECT_EQ(got.silent_since, r.silent_since) << name << ", row " << i;
        EXPECT_EQ(got.keep_ticking, r.keep_ticking) << name << ", row " << i;
        // The number moves on only when a question is asked, so an answer row always replies to
        // the latest one.
        if (got.ask) {
          EXPECT_GT(got.question, last_question) << name << ", row " << i << ": each question its own number";
          last_question = got.question;
        }
        break;
      }
      case WatchRow::answer:
      case WatchRow::answer_old:
        EXPECT_EQ(w.answered(r.kind == WatchRow::answer ? last_question : last_question - 1, r.at),
                  r.answered_after_silence)
            << name << ", row " << i;
        break;
      case WatchRow::gone:
        w.process_gone();
        break;
    }
  }
}

using W = WatchRow;

TEST(LivenessWatch, AsksOnlyWhileTheShownPageShowedLifeLately) {
  // An ordinary answer is no sign of life. The tick at 14'999 is 9'999 after the paint at 5'000
  // and asks; at 15'000 it stops despite the answer just given, otherwise the questions would keep
  // themselves going forever.
  watch("a page left alone is asked for a while after its last sign, then not at all", {
      {W::tick, 0},  // nothing seen yet: no question, and the tick stops
      {W::activity, 1'000},
      {W::tick, 1'000, true, std::nullopt, true},
      {W::answer, 1'010},
      {W::tick, 1'000 + kProbeEvery, true, std::nullopt, true},
      {W::answer, 1'010 + kProbeEvery},
      {W::activity, 5'000},  // it painted again
      {W::tick, 14'999, true, std::nullopt, true},
      {W::answer, 15'000},
      {W::tick, 15'000},  // ten seconds of stillness: the tick stops
      {W::tick, 60'000},
      {W::activity, 60'500},
      {W::tick, 60'500, true, std::nullopt, true},
  });
  // Both refusals stop the tick but keep the sign of life from 0, so the tick at 200 can ask.
  watch("a window off screen, or a page with no process, is asked nothing", {
      {W::activity, 0},
      {W::hidden_tick, 0},
      {W::dead_tick, 100},
      {W::tick, 200, true, std::nullopt, true},
  });
  // The latest sign counts, not the last one reported: 14'000 is 9'000 after 5'000, but 13'000
  // after 1'000.
  watch("an earlier sign does not cut the watch short", {
      {W::activity, 5'000},
      {W::activity, 1'000},
      {W::tick, 14'000, true, std::nullopt, true},
  });
}

TEST(LivenessWatch, AQuestionUnansweredInTimeIsSilenceFromWhenItWasAsked) {
  watch("silence, then the answer after all", {
      {W::activity, 0},
      {W::tick, 0, true, std::nullopt, true},
      {W::tick, 999, false, std::nullopt, true},
      // One question at a time; it is overdue after a second, dated from when it
      // was asked, and seen so at the first tick after that.
      {W::tick, kProbeEvery, false, RecoveryMs{0}, false},
      {W::tick, 2'000},  // reported once; the answer is awaited without a tick
      {W::answer, 30'000, false, std::nullopt, false, true},
      // Answering again counts as a sign of life: the watch goes on.
      {W::tick, 39'999, true, std::nullopt, true},
  });
  // Hiding the window only prevents new questions; one already out still falls due.
  watch("the window hidden while a question is out still times it", {
      {W::activity, 0},
      {W::tick, 0, true, std::nullopt, true},
      {W::hidden_tick, 1'500, false, RecoveryMs{0}, false},
  });
  // Without the reset at 500, the tick at 1'000 would report the dead process's silence. The late
  // answer must not settle the new question, which is then reported as silent since 1'000.
  watch("a process that ended leaves no question out; a late answer to it counts for nothing", {
      {W::activity, 0},
      {W::tick, 0, true, std::nullopt, true},
      {W::gone, 500},
      {W::tick, 1'000, true, std::nullopt, true},
      {W::answer_old, 1'100},
      {W::tick, 2'100, false, RecoveryMs{1'000}, false},
  });
}

}  // namespace
}  // namespace sanvir
