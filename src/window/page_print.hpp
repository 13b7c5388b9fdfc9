// When a page's own request to print (window.print()) opens the print dialog.
#pragma once

#include <chrono>

#include "opener/handoff_gate.hpp"

namespace sanvir {

// How soon after a person's action a page's request still counts as that
// person's (a Print button's click handler asks at once).
inline constexpr std::chrono::milliseconds kPrintAfterAction{1000};

struct PagePrintFacts {
  bool dialog_open = false;           // a print dialog is already showing
  PersonAction latest_action = 0;     // the window's latest input event (0: none yet)
  PersonAction used_action = 0;       // the action that last opened a dialog or belongs to an earlier document
  std::chrono::microseconds since_action{0};  // since the latest input event
};

// The engine names neither the frame that asked nor whether a person did. A
// page's request prints only for a person's fresh action, once per action, and
// never while a dialog is open: a frame or a timer printing on its own gets
// nothing, and no page can stack dialogs.
bool page_print_allowed(const PagePrintFacts& facts) noexcept;

}  // namespace sanvir
