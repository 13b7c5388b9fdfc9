// What the main window does when what is under its page fails: the engine's
// content process ends or stops answering, or a load never reaches the site.
// The host reports each event with the time it happened and performs the one
// step the answer names; every decision and every pause is made here.
//
//  - the content process died: the page is loaded again at once; a second
//    death within kCrashWindow shows the stopped-page card instead, so a page
//    that kills its process every time is never loaded in a loop;
//  - the content process has not answered for kHangGrace: the not-responding
//    bar, which goes by itself as soon as the process answers again; its Wait
//    hides it for another kHangGrace, its Reload ends the process and loads
//    the page again;
//  - a load could not reach its site: the unreachable card, which tries again
//    by itself after 5, 10, 20 and 40 s and then every minute, and at once
//    when the network comes back, until a page is shown.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "window/load_failure.hpp"
#include "window/ui_language.hpp"

namespace sanvir {

using RecoveryMs = std::int64_t;  // a monotonic clock, in milliseconds

inline constexpr RecoveryMs kCrashWindow = 30'000;
inline constexpr RecoveryMs kHangGrace = 5'000;
inline constexpr RecoveryMs kRetryDelays[] = {5'000, 10'000, 20'000, 40'000, 60'000};

enum class RecoveryEvent {
  page_shown,          // a document of the site committed (not one of our cards)
  load_unreachable,    // the main-frame load did not reach its site (refused, unreachable, the engine gave up)
  load_insecure,       // the main-frame load failed for its secure connection
  crashed,             // the content process ended (crash, out of memory), not by our hand
  unresponsive,        // the content process stopped answering; the time is when it was last asked
  responsive,          // the content process answered
  wait_chosen,         // the person chose Wait on the bar
  reload_chosen,       // the person chose Reload on the bar
  network_back,        // the desktop reports the network available
  timer,               // the wake-up time of the last answer has come
};

struct RecoveryAction {
  enum class Step {
    none,
    reload,                // load the page the view is on again
    end_and_reload,        // end the content process, then load the page again
    show_card,             // show `card` in place of the page
    retry,                 // load the address that failed again, leaving the card up meanwhile
  };
  enum class Bar { keep, show, hide };

  Step step = Step::none;
  FailurePage card = FailurePage::none;
  Bar bar = Bar::keep;
  // When to report `timer` next; none: no wake-up is wanted. Every answer
  // replaces the one before.
  std::optional<RecoveryMs> wake_at;

  bool operator==(const RecoveryAction&) const = default;
};

struct HangBarText {
  std::string message;
  std::string wait;
  std::string reload;
};

// The not-responding bar's words in the window's language.
HangBarText hang_bar_text(UiLanguage language);

// When the host asks the content process whether it still answers. The
// engine times the process only while it waits for the answer to an input
// event; a page that hangs with nobody touching it is noticed by a question of
// ours, asked once every kProbeEvery while the window is on screen and the page
// showed a sign of life less than kWatchAfterActivity ago (it painted, loaded,
// was given input, the window came back). A question the host sends wakes both
// processes, so they are two seconds apart: a hang is still seen in about
// kProbeEvery + kProbeOverdue, well inside the bar's own kHangGrace. (Where the
// host can read the process's beat, window/main_thread_beat.hpp, the question
// is a look at the beat and wakes the process not at all; the host reads it
// again at its next tick.) A page that sits still, or a window
// that is hidden, is asked nothing: there only the page's own timers and
// network answers can start a hang, which then shows when a person next uses
// the page (the engine times input too) or the window comes back.
// A question unanswered for kProbeOverdue is silence, dated from when it was
// asked (the unresponsive event of Recovery).
inline constexpr RecoveryMs kProbeEvery = 2'000;
inline constexpr RecoveryMs kProbeOverdue = 1'000;
inline constexpr RecoveryMs kWatchAfterActivity = 10'000;

struct ProbeStep {
  bool ask = false;                        // send question number `question` now
  std::uint64_t question = 0;
  std::optional<RecoveryMs> silent_since;  // report unresponsive, dated then
  bool keep_ticking = false;               // whether the next tick is wanted
};

class LivenessWatch {
 public:
  // A sign of life, or of a person; the host starts its tick again if it stopped.
  void activity(RecoveryMs now);
  // The host's tick, every kProbeEvery while the last answer wanted it.
  ProbeStep tick(RecoveryMs now, bool shown, bool process_alive);
  // Question `question` was answered (an error included); an answer to one
  // asked of an earlier process counts for nothing. True when the silence had
  // been reported: the process answers again.
  bool answered(std::uint64_t question, RecoveryMs now);
  // The process ended: no question is out any more.
  void process_gone();

 private:
  std::optional<RecoveryMs> asked_;  // the question out, since then
  std::uint64_t question_ = 0;       // its number
  bool silence_reported_ = false;
  std::optional<RecoveryMs> watch_until_;
};

class Recovery {
 public:
  RecoveryAction on(RecoveryEvent event, RecoveryMs now);

 private:
  enum class Card { none, showing, retrying };

  RecoveryAction answer(RecoveryAction::Step step = RecoveryAction::Step::none,
                        FailurePage card = FailurePage::none,
                        RecoveryAction::Bar bar = RecoveryAction::Bar::keep) const;
  RecoveryAction::Bar clear_hang();
  RecoveryAction show_unreachable(RecoveryMs now);

  std::optional<RecoveryMs> last_crash_;
  std::optional<RecoveryMs> bar_due_;  // unanswered; the bar is due then unless it shows
  bool bar_shown_ = false;
  Card card_ = Card::none;
  FailurePage card_kind_ = FailurePage::none;
  std::optional<RecoveryMs> retry_due_;  // while the unreachable card waits
  std::size_t retry_step_ = 0;
};

}  // namespace sanvir
