// The main window's own part: creating it, its window procedure, and what the
// procedure passes on to the web view (size, position, focus, posted answers).
#include "host/win32/win32_window.hpp"

#include <windows.h>

#include <string>

#include "host/win32/win32_placement.hpp"
#include "host/win32/win32_shell.hpp"
#include "host/win32/win32_single_instance.hpp"
#include "support/text_win32.hpp"
#include "window/placement.hpp"

namespace sanvir {

Win32Window::Win32Window(Win32Shell& shell, const MainWindowSpec& spec)
    : shell_(shell), spec_(spec), label_(spec.label) {}

Win32Window::~Win32Window() {
  *alive_ = false;
  if (controller_) controller_->Close();
  web_view_.reset();
  controller_.reset();
  environment_.reset();
  if (hwnd_ != nullptr) {
    person_input_->stop();
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
    DestroyWindow(hwnd_);
  }
}

Result<std::unique_ptr<Win32Window>> Win32Window::create(Win32Shell& shell, const MainWindowSpec& spec,
                                                         const std::wstring& profile_folder) {
  std::unique_ptr<Win32Window> window(new Win32Window(shell, spec));
  const Placement place = place_centred(spec.content_size);
  const int x = spec.centered ? place.origin.x : CW_USEDEFAULT;
  const int y = spec.centered ? place.origin.y : CW_USEDEFAULT;
  const std::wstring title = widen(spec.title);
  window->dpi_ = WindowDpi(place.dpi, spec.min_content_size);
  window->hwnd_ = CreateWindowExW(0, kWindowClass, title.c_str(), WS_OVERLAPPEDWINDOW | WS_VISIBLE, x, y,
                                  place.window.width, place.window.height, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), window.get());
  if (window->hwnd_ == nullptr) return fail("failed to create window");
  // Before the web view exists, so the first click in it is counted.
  window->person_input_->watch(window->hwnd_);
  SetForegroundWindow(window->hwnd_);
  if (auto made = window->create_web_view(profile_folder); !made) return std::unexpected(made.error());
  return window;
}

void Win32Window::load(std::string_view url) {
  if (web_view_) web_view_->Navigate(widen(url).c_str());
}

void Win32Window::resize_web_view() {
  if (!controller_) return;
  RECT client{};
  GetClientRect(hwnd_, &client);
  controller_->put_Bounds(client);
}

LRESULT CALLBACK Win32Window::window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    static_cast<Win32Window*>(create->lpCreateParams)->hwnd_ = hwnd;
  }
  auto* self = reinterpret_cast<Win32Window*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (self == nullptr) {
    if (message == kAnswerMessage) delete reinterpret_cast<PostedAnswer*>(lparam);
    if (message == kLoadUrlMessage) delete reinterpret_cast<std::string*>(lparam);
    return DefWindowProcW(hwnd, message, wparam, lparam);
  }
  return self->handle(message, wparam, lparam);
}

LRESULT Win32Window::handle(UINT message, WPARAM wparam, LPARAM lparam) {
  if (answer_activation_request(hwnd_, message)) return 0;
  switch (message) {
    case WM_SIZE:
      resize_web_view();
      return 0;
    case WM_MOVE:
    case WM_MOVING:
      // The engine places its own pop-ups (menus, pickers, dialogs) and reports
      // positions to accessibility tools from the parent's position.
      if (controller_) controller_->NotifyParentWindowPositionChanged();
      return DefWindowProcW(hwnd_, message, wparam, lparam);
    case WM_GETMINMAXINFO:
      dpi_.limit(*reinterpret_cast<MINMAXINFO*>(lparam));
      return 0;
    case WM_DPICHANGED:
      // The engine follows the new scale by itself, and WM_SIZE keeps its bounds on
      // the whole client area.
      dpi_.change(hwnd_, wparam, lparam);
      return 0;
    case WM_INPUT:
      person_input_->on_raw_input(wparam, lparam);
      return DefWindowProcW(hwnd_, message, wparam, lparam);
    case WM_SETFOCUS:
      if (controller_) controller_->MoveFocus(wv2::MoveFocusReason::Programmatic);
      return 0;
    case kAnswerMessage: {
      std::unique_ptr<PostedAnswer> answer(reinterpret_cast<PostedAnswer*>(lparam));
      deliver_answer(*answer);
      return 0;
    }
    case kLoadUrlMessage: {
      std::unique_ptr<std::string> url(reinterpret_cast<std::string*>(lparam));
      load(*url);
      return 0;
    }
    case WM_ENDSESSION:
      // The log-off or shutdown goes ahead: leave now, without closing windows.
      if (wparam) ExitProcess(0);
      return 0;
    case WM_DESTROY: {
      HWND gone = hwnd_;
      hwnd_ = nullptr;
      SetWindowLongPtrW(gone, GWLP_USERDATA, 0);
      person_input_->stop();
      if (controller_) controller_->Close();
      web_view_.reset();
      controller_.reset();
      const std::string label = label_;
      shell_.window_destroyed(label);  // deletes this window
      return 0;
    }
    default:
      return DefWindowProcW(hwnd_, message, wparam, lparam);
  }
}

}  // namespace sanvir
