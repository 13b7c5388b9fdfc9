/*
 * Grants a page's print request only against an unused input event no older than
 * kPrintAfterAction, the limit included.
 */
#include "window/page_print.hpp"

namespace sanvir {

bool page_print_allowed(const PagePrintFacts& facts) noexcept {
  if (facts.dialog_open || facts.latest_action == 0 || facts.latest_action == facts.used_action) return false;
  // A negative interval, as from clock readings out of order, is refused rather than taken as
  // fresh.
  return facts.since_action >= std::chrono::microseconds{0} && facts.since_action <= kPrintAfterAction;
}

}  // namespace sanvir
