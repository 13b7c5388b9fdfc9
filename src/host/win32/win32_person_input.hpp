// The person's actions in the main window, numbered as the system delivers them.
//
// The page runs in the runtime's browser process, whose child window receives
// the clicks and keys; this process sees them through raw input registered
// with RIDEV_INPUTSINK for the main window. Raw input comes from the system's
// input stack (a device, or another desktop program's SendInput), never from a
// web page, and it names each event: a button or key pressed is an action; a
// mouse move, a wheel turn, a release or a key's auto-repeat is not.
//
// GetLastInputInfo was the other candidate and is not used: its time changes
// with every mouse move (a page whose engine gesture is still live would get a
// fresh "action" each time the pointer moves), it counts input to every program
// in the session, and two events in one tick share a number.
//
// A hand-off claims the latest action only when the runtime says the request is
// user-initiated (IsUserInitiated); the hand-off gate admits one per action.
// Touch taps do not reach raw mouse input: a request they start is judged as
// scripted (the top document's burst and rate).
#pragma once

#include <windows.h>

#include <bitset>

#include "opener/handoff_gate.hpp"

namespace sanvir {

class Win32PersonInput {
 public:
  // Registers the keyboard's and the mouse's raw input for `window`; false when
  // the system refused (then no action is ever counted and every request is
  // judged as scripted).
  bool watch(HWND window);
  // Ends the registration (the window is going).
  void stop();

  // WM_INPUT of the watched window; its DefWindowProc is the caller's.
  void on_raw_input(WPARAM wparam, LPARAM lparam);
  // One raw input record, as WM_INPUT carried it; `in_window` when it was this
  // window's (a click over it, a key while it is active). Presses elsewhere
  // start nothing here.
  void take(const RAWINPUT& input, bool in_window);

  // The latest action's number (0: none yet). Raw input the system queued for
  // the window and not yet handled is taken first: the runtime's event, a posted
  // message, can overtake it in this thread's queue.
  PersonAction latest();
  // What a request claims: the latest action when the runtime says a person
  // started it, else none.
  PersonAction claim(bool user_initiated) { return user_initiated ? latest() : 0; }

 private:
  // Whether a record is this window's; `foreground` as WM_INPUT said (RIM_INPUT).
  bool belongs_here(const RAWINPUT& input, bool foreground) const;

  HWND window_ = nullptr;
  PersonAction count_ = 0;
  std::bitset<512> keys_down_;  // by scan code, extended codes in the upper half
};

}  // namespace sanvir
