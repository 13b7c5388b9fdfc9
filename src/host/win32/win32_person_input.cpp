#include "host/win32/win32_person_input.hpp"

namespace sanvir {
namespace {

constexpr USHORT kButtonsPressed = RI_MOUSE_LEFT_BUTTON_DOWN | RI_MOUSE_RIGHT_BUTTON_DOWN |
                                   RI_MOUSE_MIDDLE_BUTTON_DOWN | RI_MOUSE_BUTTON_4_DOWN | RI_MOUSE_BUTTON_5_DOWN;

// The key a keyboard record is about: its scan code, extended ones apart. A
// record without a scan code (some injected input) is told by its virtual key.
std::size_t key_of(const RAWKEYBOARD& key) {
  if (key.MakeCode == 0) return 256 + (key.VKey & 0xff);
  return (key.MakeCode & 0x7f) + ((key.Flags & (RI_KEY_E0 | RI_KEY_E1)) ? 128 : 0);
}

}  // namespace

bool Win32PersonInput::watch(HWND window) {
  const RAWINPUTDEVICE devices[] = {
      {0x01, 0x06, RIDEV_INPUTSINK, window},  // generic desktop: keyboard
      {0x01, 0x02, RIDEV_INPUTSINK, window},  // generic desktop: mouse
  };
  if (!RegisterRawInputDevices(devices, 2, sizeof(RAWINPUTDEVICE))) return false;
  window_ = window;
  return true;
}

void Win32PersonInput::stop() {
  if (window_ == nullptr) return;
  const RAWINPUTDEVICE devices[] = {{0x01, 0x06, RIDEV_REMOVE, nullptr}, {0x01, 0x02, RIDEV_REMOVE, nullptr}};
  RegisterRawInputDevices(devices, 2, sizeof(RAWINPUTDEVICE));
  window_ = nullptr;
}

void Win32PersonInput::on_raw_input(WPARAM wparam, LPARAM lparam) {
  // Keyboard and mouse records fit a RAWINPUT; anything larger is not ours.
  RAWINPUT input{};
  UINT size = sizeof(input);
  if (GetRawInputData(reinterpret_cast<HRAWINPUT>(lparam), RID_INPUT, &input, &size, sizeof(RAWINPUTHEADER)) ==
      static_cast<UINT>(-1))
    return;
  // Mouse moves come by the hundred a second: whose window they are over is
  // asked only of a press.
  const bool press = input.header.dwType == RIM_TYPEKEYBOARD ||
                     (input.header.dwType == RIM_TYPEMOUSE && (input.data.mouse.usButtonFlags & kButtonsPressed) != 0);
  take(input, press && belongs_here(input, GET_RAWINPUT_CODE_WPARAM(wparam) == RIM_INPUT));
}

bool Win32PersonInput::belongs_here(const RAWINPUT& input, bool foreground) const {
  if (input.header.dwType == RIM_TYPEMOUSE) {
    // A click is this window's when the pointer is over it (or over the runtime's
    // child window in it): a click that activates the window counts too.
    POINT at{};
    if (!GetCursorPos(&at)) return false;
    HWND under = WindowFromPoint(at);
    return under != nullptr && GetAncestor(under, GA_ROOT) == window_;
  }
  // A key goes to the active window. RIM_INPUT says this program is in the
  // foreground; the active window is asked too, in case the runtime's child
  // window holding the focus makes the system think otherwise.
  if (foreground) return true;
  HWND active = GetForegroundWindow();
  return active != nullptr && GetAncestor(active, GA_ROOT) == window_;
}

void Win32PersonInput::take(const RAWINPUT& input, bool in_window) {
  bool pressed = false;
  if (input.header.dwType == RIM_TYPEMOUSE) {
    pressed = (input.data.mouse.usButtonFlags & kButtonsPressed) != 0;
  } else if (input.header.dwType == RIM_TYPEKEYBOARD) {
    const std::size_t key = key_of(input.data.keyboard);
    if (input.data.keyboard.Flags & RI_KEY_BREAK) {
      keys_down_.reset(key);
    } else if (!keys_down_.test(key)) {
      // A key held down repeats its make code: one action until it is released.
      keys_down_.set(key);
      pressed = true;
    }
  }
  if (pressed && in_window) ++count_;
}

PersonAction Win32PersonInput::latest() {
  MSG message;
  if (window_ != nullptr)
    while (PeekMessageW(&message, window_, WM_INPUT, WM_INPUT, PM_REMOVE)) DispatchMessageW(&message);
  return count_;
}

}  // namespace sanvir
