/*
 * Words the match counter and computes the next match index; both functions are pure, and a total
 * of 0 means no match.
 */
#include "window/find_status.hpp"

namespace sanvir {

std::string find_status_text(unsigned current, unsigned total, UiLanguage language) {
  const bool ar = language == UiLanguage::arabic;
  if (total == 0) return ar ? "لا توجد نتائج" : "No matches";
  return std::to_string(current) + (ar ? " من " : " of ") + std::to_string(total);
}

unsigned step_match(unsigned current, unsigned total, bool forward) {
  if (total == 0) return 0;
  // A current of 0 or past the total enters at an end: with 12 matches, forward gives 1 and
  // backward 12.
  if (current == 0 || current > total) return forward ? 1 : total;
  if (forward) return current == total ? 1 : current + 1;
  return current == 1 ? total : current - 1;
}

}  // namespace sanvir
