/*
 * Walks a fixed ring of four stops from the current one, forward or backward, and returns the
 * first one shown.
 */
#include "window/bar_focus.hpp"

#include <array>
#include <cstddef>

namespace sanvir {

FocusStop next_focus_stop(std::optional<FocusStop> current, BarsShown shown, bool backward) noexcept {
  constexpr std::array<FocusStop, 4> kCycle{FocusStop::page, FocusStop::permission_bar, FocusStop::hang_bar,
                                            FocusStop::find_bar};
  auto is_shown = [&](FocusStop s) {
    switch (s) {
      case FocusStop::page: return true;
      case FocusStop::permission_bar: return shown.permission_bar;
      case FocusStop::hang_bar: return shown.hang_bar;
      case FocusStop::find_bar: return shown.find_bar;
    }
    return false;
  };
  std::size_t at = 0;
  for (std::size_t i = 0; i < kCycle.size(); ++i)
    if (kCycle[i] == current.value_or(FocusStop::page)) at = i;
  // The last step lands back on the start, so with no bar shown the page returns itself. Adding
  // the size before subtracting keeps the unsigned index from wrapping: backward from 0, (0 + 4 -
  // 1) % 4 is 3, the find bar.
  for (std::size_t step = 1; step <= kCycle.size(); ++step) {
    const std::size_t i = backward ? (at + kCycle.size() - step) % kCycle.size() : (at + step) % kCycle.size();
    if (is_shown(kCycle[i])) return kCycle[i];
  }
  return FocusStop::page;
}

}  // namespace sanvir
