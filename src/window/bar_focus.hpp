// Where F6 (Shift+F6 backwards) moves the keyboard focus: from the page to each
// bar on screen in turn and back to the page, as in a browser. The question
// comes first, as the bar most likely to wait for an answer, then the
// not-responding bar, then the find bar.
#pragma once

#include <optional>

namespace sanvir {

enum class FocusStop { page, permission_bar, hang_bar, find_bar };

struct BarsShown {
  bool permission_bar = false;
  bool hang_bar = false;
  bool find_bar = false;
};

// The stop after `current` (none: the focus is on none of them, which counts as
// the page) among the page and the bars shown. A bar that has gone is left out;
// focus in a bar that is no longer shown counts from where that bar stood.
FocusStop next_focus_stop(std::optional<FocusStop> current, BarsShown shown, bool backward) noexcept;

}  // namespace sanvir
