#include "window/recovery.hpp"

#include <algorithm>
#include <iterator>
#include <utility>

namespace sanvir {

using Step = RecoveryAction::Step;
using Bar = RecoveryAction::Bar;

HangBarText hang_bar_text(UiLanguage language) {
  if (language == UiLanguage::arabic)
    return {"لا تستجيب هذه الصفحة. يمكنك انتظارها أو إعادة تحميلها.", "انتظار", "إعادة التحميل"};
  return {"This page is not responding. You can wait for it or reload it.", "Wait", "Reload"};
}

RecoveryAction Recovery::answer(Step step, FailurePage card, Bar bar) const {
  RecoveryAction action{step, card, bar, std::nullopt};
  if (bar_due_ && !bar_shown_) action.wake_at = *bar_due_;
  if (retry_due_) action.wake_at = action.wake_at ? std::min(*action.wake_at, *retry_due_) : *retry_due_;
  return action;
}

Bar Recovery::clear_hang() {
  bar_due_.reset();
  if (!bar_shown_) return Bar::keep;
  bar_shown_ = false;
  return Bar::hide;
}

RecoveryAction Recovery::show_unreachable(RecoveryMs now) {
  // The pause grows with each attempt of this spell and stays at its last
  // length; a page shown ends the spell.
  constexpr std::size_t last = std::size(kRetryDelays) - 1;
  retry_due_ = now + kRetryDelays[std::min(retry_step_, last)];
  if (retry_step_ < last) ++retry_step_;
  card_ = Card::showing;
  card_kind_ = FailurePage::unreachable;
  return answer(Step::show_card, FailurePage::unreachable);
}

RecoveryAction Recovery::on(RecoveryEvent event, RecoveryMs now) {
  switch (event) {
    case RecoveryEvent::page_shown: {
      card_ = Card::none;
      card_kind_ = FailurePage::none;
      retry_due_.reset();
      retry_step_ = 0;
      return answer();
    }
    case RecoveryEvent::load_unreachable:
      return show_unreachable(now);
    case RecoveryEvent::load_insecure:
      // Waiting does not mend a certificate: no retry by the clock.
      card_ = Card::showing;
      card_kind_ = FailurePage::insecure;
      retry_due_.reset();
      return answer(Step::show_card, FailurePage::insecure);
    case RecoveryEvent::crashed: {
      Bar bar = clear_hang();
      const bool again = last_crash_ && now - *last_crash_ < kCrashWindow;
      last_crash_ = now;
      if (again) {
        // The card replaces whatever the view showed, a card of ours included.
        card_ = Card::none;
        card_kind_ = FailurePage::stopped;
        retry_due_.reset();
        return answer(Step::show_card, FailurePage::stopped, bar);
      }
      // Loading the page again also retries an unreachable card's address, so
      // the retry schedule goes on as it was.
      if (card_ == Card::showing) {
        card_ = Card::retrying;
        retry_due_.reset();
      }
      return answer(Step::reload, FailurePage::none, bar);
    }
    case RecoveryEvent::unresponsive:
      if (!bar_due_ && !bar_shown_) bar_due_ = now + kHangGrace;
      return answer();
    case RecoveryEvent::responsive:
      return answer(Step::none, FailurePage::none, clear_hang());
    case RecoveryEvent::wait_chosen:
      if (!bar_shown_) return answer();
      bar_shown_ = false;
      bar_due_ = now + kHangGrace;
      return answer(Step::none, FailurePage::none, Bar::hide);
    case RecoveryEvent::reload_chosen: {
      if (!bar_shown_) return answer();
      Bar bar = clear_hang();
      return answer(Step::end_and_reload, FailurePage::none, bar);
    }
    case RecoveryEvent::network_back:
      if (card_ != Card::showing) return answer();
      card_ = Card::retrying;
      retry_due_.reset();
      return answer(Step::retry);
    case RecoveryEvent::timer: {
      Bar bar = Bar::keep;
      if (bar_due_ && !bar_shown_ && now >= *bar_due_) {
        bar_shown_ = true;
        bar = Bar::show;
      }
      if (retry_due_ && now >= *retry_due_) {
        retry_due_.reset();
        if (card_ == Card::showing) {
          card_ = Card::retrying;
          return answer(Step::retry, FailurePage::none, bar);
        }
      }
      return answer(Step::none, FailurePage::none, bar);
    }
  }
  return answer();
}

void LivenessWatch::activity(RecoveryMs now) {
  const RecoveryMs until = now + kWatchAfterActivity;
  if (!watch_until_ || *watch_until_ < until) watch_until_ = until;
}

ProbeStep LivenessWatch::tick(RecoveryMs now, bool shown, bool process_alive) {
  ProbeStep step;
  if (asked_) {
    if (!silence_reported_ && now - *asked_ >= kProbeOverdue) {
      silence_reported_ = true;
      step.silent_since = *asked_;
    }
    // Once the silence is reported the answer, whenever it comes, is all that is awaited.
    step.keep_ticking = !silence_reported_;
    return step;
  }
  if (!shown || !process_alive || !watch_until_ || now >= *watch_until_) return step;
  asked_ = now;
  step.ask = true;
  step.question = ++question_;
  step.keep_ticking = true;
  return step;
}

bool LivenessWatch::answered(std::uint64_t question, RecoveryMs now) {
  if (!asked_ || question != question_) return false;
  asked_.reset();
  const bool was_silent = std::exchange(silence_reported_, false);
  // A page that answers again after a silence is watched as if it had just painted.
  if (was_silent) activity(now);
  return was_silent;
}

void LivenessWatch::process_gone() {
  asked_.reset();
  silence_reported_ = false;
}

}  // namespace sanvir
