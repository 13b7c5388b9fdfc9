// The main window's own part: creating it, its window procedure, and what the
// procedure passes on to the web view (size, position, focus, posted answers).
#include "host/win32/win32_window.hpp"

#include <windows.h>

#include <string>

#include "host/win32/win32_opener.hpp"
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
  // The shell's dialogs for hand-offs belong to this window.
  if (auto* opener = dynamic_cast<ShellOpener*>(shell.opener().get())) opener->set_owner(window->hwnd_);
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

void Win32Window::install_window_hooks() {
  wv2::EventRegistrationToken token{};
  auto* on_full_screen = new ComHandler<wv2::ICoreWebView2ContainsFullScreenElementChangedEventHandler,
                                        HRESULT(wv2::ICoreWebView2*, IUnknown*)>(
      [this](wv2::ICoreWebView2* sender, IUnknown*) {
        BOOL full = FALSE;
        if (sender != nullptr && SUCCEEDED(sender->get_ContainsFullScreenElement(&full))) set_full_screen(full != FALSE);
        return S_OK;
      });
  web_view_->add_ContainsFullScreenElementChanged(on_full_screen, &token);
  on_full_screen->Release();

  // A runtime update installed while the application runs: the running page keeps
  // the runtime it started with, and the next start of the application takes the
  // new one, as the runtime intends; nothing is reloaded or restarted under the user.
  auto* on_new_version = new ComHandler<wv2::ICoreWebView2NewBrowserVersionAvailableEventHandler,
                                        HRESULT(wv2::ICoreWebView2Environment*, IUnknown*)>(
      [](wv2::ICoreWebView2Environment*, IUnknown*) { return S_OK; });
  environment_->add_NewBrowserVersionAvailable(on_new_version, &token);
  on_new_version->Release();
}

void Win32Window::apply_rasterization_scale() {
  auto c3 = controller_.query<wv2::ICoreWebView2Controller3>();
  if (!c3) return;
  const double scale = rasterization_scale(dpi_.dpi(), text_scale_factor());
  if (scale == rasterization_scale_) return;
  if (rasterization_scale_ == 0) {
    // The engine would otherwise follow the monitor alone and drop the text size.
    c3->put_ShouldDetectMonitorScaleChanges(FALSE);
  }
  rasterization_scale_ = scale;
  c3->put_RasterizationScale(scale);
}

void Win32Window::set_full_screen(bool on) {
  if (on == full_screen_ || hwnd_ == nullptr) return;
  if (on) {
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    windowed_placement_.length = sizeof(windowed_placement_);
    if (!GetWindowPlacement(hwnd_, &windowed_placement_) ||
        !GetMonitorInfoW(MonitorFromWindow(hwnd_, MONITOR_DEFAULTTONEAREST), &monitor))
      return;
    full_screen_ = true;
    windowed_style_ = GetWindowLongPtrW(hwnd_, GWL_STYLE);
    SetWindowLongPtrW(hwnd_, GWL_STYLE, windowed_style_ & ~static_cast<LONG_PTR>(WS_OVERLAPPEDWINDOW));
    const RECT& r = monitor.rcMonitor;
    SetWindowPos(hwnd_, HWND_TOP, r.left, r.top, r.right - r.left, r.bottom - r.top,
                 SWP_NOOWNERZORDER | SWP_FRAMECHANGED);
  } else {
    full_screen_ = false;
    SetWindowLongPtrW(hwnd_, GWL_STYLE, windowed_style_);
    // The placement holds the normal rectangle and whether the window was maximised.
    SetWindowPlacement(hwnd_, &windowed_placement_);
    SetWindowPos(hwnd_, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOOWNERZORDER | SWP_FRAMECHANGED);
  }
  resize_web_view();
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
      // A minimised window's page is hidden from the engine, which then stops
      // painting it, slows its timers and lets it know it is not seen.
      if (wparam == SIZE_MINIMIZED) {
        if (!minimised_ && controller_) controller_->put_IsVisible(FALSE);
        minimised_ = true;
        return 0;
      }
      if (minimised_) {
        minimised_ = false;
        if (controller_) controller_->put_IsVisible(TRUE);
      }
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
      // The new scale goes to the engine here (it does not follow the monitor by
      // itself, see apply_rasterization_scale); WM_SIZE keeps its bounds on the
      // whole client area.
      dpi_.change(hwnd_, wparam, lparam);
      if (controller_) apply_rasterization_scale();
      return 0;
    case WM_SETTINGCHANGE:
      // Windows announces a new text size with no name of its own: the value is
      // read again on any change, and passed on only when it moved.
      if (controller_) apply_rasterization_scale();
      return DefWindowProcW(hwnd_, message, wparam, lparam);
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
      // The log-off or shutdown goes ahead: the engine is told first, so it can
      // end its processes and write the profile, then the process leaves
      // without closing windows.
      if (wparam) {
        if (controller_) controller_->Close();
        ExitProcess(0);
      }
      return 0;
    case WM_DESTROY: {
      HWND gone = hwnd_;
      hwnd_ = nullptr;
      SetWindowLongPtrW(gone, GWLP_USERDATA, 0);
      person_input_->stop();
      if (controller_) controller_->Close();
      web_view_.reset();
      controller_.reset();
      if (auto* opener = dynamic_cast<ShellOpener*>(shell_.opener().get())) opener->set_owner(nullptr);
      const std::string label = label_;
      shell_.window_destroyed(label);  // deletes this window
      return 0;
    }
    default:
      return DefWindowProcW(hwnd_, message, wparam, lparam);
  }
}

}  // namespace sanvir
