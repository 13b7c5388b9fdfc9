// What the main window does when a process under its web view fails, as the
// engine reports it through ProcessFailed:
//  - the main frame's render process ended: the window's recovery rules
//    (window/recovery.hpp) load the page again once; a second end within their
//    crash window leaves the engine's own error page, which it shows by itself;
//  - the main frame's render process stopped answering: the engine reports it
//    again every few seconds while it lasts; the rules' not-responding choice is
//    a task dialog, Wait or Reload, in the user's language;
//  - the browser process ended: the whole engine is gone; the window closes
//    its controller and starts a new environment and controller with the same
//    options and hooks on the last platform page (once per crash window: a
//    browser that dies again at once is not restarted in a loop);
//  - any other process (GPU, utility, a sub-frame's renderer, ...): the engine
//    starts it again by itself; nothing to do.
#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <string>

#include "host/win32/win32_window.hpp"
#include "product/navigation_settings.hpp"
#include "support/text_win32.hpp"
#include "url/url.hpp"
#include "window/navigation_policy.hpp"
#include "window/recovery.hpp"
#include "window/ui_language.hpp"

namespace sanvir {

struct ProcessFailures {
  ~ProcessFailures() {
    if (relay != nullptr) DestroyWindow(relay);
  }
  // Carries the steps that must not run inside the engine's callback to the
  // message loop, in order with everything else posted to this thread.
  HWND relay = nullptr;
  Recovery page;       // the main frame's render process
  Recovery engine;     // the browser process: its restarts follow the same once-per-window rule
  std::string last_platform_page;
  HWND dialog = nullptr;   // the not-responding question while it is shown
  bool dialog_due = false;
  bool dismissed = false;  // the rules took the question away (the process ended meanwhile)
};

namespace {

constexpr UINT kAskMessage = WM_APP + 11;
constexpr UINT kRestartMessage = WM_APP + 12;
constexpr const wchar_t* kRelayClass = L"SanvirProcessFailures";
enum HangButton { kWait = 100, kReload = 101 };

RecoveryMs now_ms() { return static_cast<RecoveryMs>(GetTickCount64()); }

UiLanguage window_language() {
  wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
  const LCID lcid = MAKELCID(GetUserDefaultUILanguage(), SORT_DEFAULT);
  if (LCIDToLocaleName(lcid, name, LOCALE_NAME_MAX_LENGTH, 0) > 0) return ui_language(narrow(name));
  return UiLanguage::english;
}

const char* kind_name(wv2::ProcessFailedKind kind) {
  switch (kind) {
    case wv2::ProcessFailedKind::BrowserProcessExited: return "browser process exited";
    case wv2::ProcessFailedKind::RenderProcessExited: return "render process exited";
    case wv2::ProcessFailedKind::RenderProcessUnresponsive: return "render process unresponsive";
    case wv2::ProcessFailedKind::FrameRenderProcessExited: return "frame render process exited";
    case wv2::ProcessFailedKind::UtilityProcessExited: return "utility process exited";
    case wv2::ProcessFailedKind::SandboxHelperProcessExited: return "sandbox helper process exited";
    case wv2::ProcessFailedKind::GpuProcessExited: return "GPU process exited";
    case wv2::ProcessFailedKind::PpapiPluginProcessExited: return "plug-in process exited";
    case wv2::ProcessFailedKind::PpapiBrokerProcessExited: return "plug-in broker process exited";
    case wv2::ProcessFailedKind::UnknownProcessExited: return "process exited";
  }
  return "process failed";
}

const char* reason_name(wv2::ProcessFailedReason reason) {
  switch (reason) {
    case wv2::ProcessFailedReason::Unexpected: return "unexpected";
    case wv2::ProcessFailedReason::Unresponsive: return "unresponsive";
    case wv2::ProcessFailedReason::Terminated: return "terminated";
    case wv2::ProcessFailedReason::Crashed: return "crashed";
    case wv2::ProcessFailedReason::LaunchFailed: return "launch failed";
    case wv2::ProcessFailedReason::OutOfMemory: return "out of memory";
  }
  return "unknown";
}

}  // namespace

LRESULT CALLBACK Win32Window::process_failures_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* self = reinterpret_cast<Win32Window*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (self != nullptr && message == kAskMessage) {
    self->ask_about_hang();
    return 0;
  }
  if (self != nullptr && message == kRestartMessage) {
    self->restart_engine();
    return 0;
  }
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

namespace {

HRESULT CALLBACK on_hang_dialog(HWND dialog, UINT notification, WPARAM, LPARAM, LONG_PTR data) {
  auto* state = reinterpret_cast<ProcessFailures*>(data);
  if (notification == TDN_CREATED) state->dialog = dialog;
  if (notification == TDN_DESTROYED) state->dialog = nullptr;
  return S_OK;
}

}  // namespace

void Win32Window::watch_process_failures() {
  if (!process_failures_) {
    process_failures_ = std::make_shared<ProcessFailures>();
    WNDCLASSW wc{};
    wc.lpfnWndProc = process_failures_proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = kRelayClass;
    RegisterClassW(&wc);  // fails harmlessly once registered
    process_failures_->relay = CreateWindowExW(0, kRelayClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                               wc.hInstance, nullptr);
    if (process_failures_->relay != nullptr)
      SetWindowLongPtrW(process_failures_->relay, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }
  wv2::EventRegistrationToken token{};
  auto* on_failed = new ComHandler<wv2::ICoreWebView2ProcessFailedEventHandler,
                                   HRESULT(wv2::ICoreWebView2*, wv2::ICoreWebView2ProcessFailedEventArgs*)>(
      [this](wv2::ICoreWebView2*, wv2::ICoreWebView2ProcessFailedEventArgs* args) {
        if (args != nullptr) on_process_failed(args);
        return S_OK;
      });
  web_view_->add_ProcessFailed(on_failed, &token);
  on_failed->Release();
}

void Win32Window::remember_platform_page() {
  if (!process_failures_) return;
  const auto page = url::Url::parse(current_document());
  if (page && is_platform_host(*page, kPlatformDomain)) process_failures_->last_platform_page = page->href();
}

void Win32Window::on_process_failed(wv2::ICoreWebView2ProcessFailedEventArgs* args) {
  ProcessFailures& state = *process_failures_;
  wv2::ProcessFailedKind kind = wv2::ProcessFailedKind::UnknownProcessExited;
  if (FAILED(args->get_ProcessFailedKind(&kind))) return;
  wv2::ProcessFailedReason reason = wv2::ProcessFailedReason::Unexpected;
  if (auto second = ComPtr<wv2::ICoreWebView2ProcessFailedEventArgs>::share(args)
                        .query<wv2::ICoreWebView2ProcessFailedEventArgs2>())
    second->get_Reason(&reason);
  if (kind != wv2::ProcessFailedKind::RenderProcessUnresponsive)
    std::fprintf(stderr, "sanvir: the engine's %s (%s)\n", kind_name(kind), reason_name(reason));

  const RecoveryMs now = now_ms();
  RecoveryAction action;
  switch (kind) {
    case wv2::ProcessFailedKind::RenderProcessExited:
      action = state.page.on(RecoveryEvent::crashed, now);
      break;
    case wv2::ProcessFailedKind::RenderProcessUnresponsive:
      // Raised only after the engine's own wait for an answer, which is longer
      // than the rules' grace: the last question went out at least that long ago.
      state.page.on(RecoveryEvent::unresponsive, now - kHangGrace);
      action = state.page.on(RecoveryEvent::timer, now);
      break;
    case wv2::ProcessFailedKind::BrowserProcessExited:
      if (state.engine.on(RecoveryEvent::crashed, now).step != RecoveryAction::Step::reload) {
        std::fprintf(stderr, "sanvir: the engine ended again at once; it is not started again\n");
        return;
      }
      // Not from inside the engine's own callback: the restart waits for the
      // new engine through the message loop.
      PostMessageW(state.relay, kRestartMessage, 0, 0);
      return;
    default:
      // GPU, utility, sandbox helper, plug-in and sub-frame renderer processes
      // are started again by the engine.
      return;
  }

  switch (action.step) {
    case RecoveryAction::Step::reload:
    case RecoveryAction::Step::end_and_reload:
      // After an exit the engine has already made a new render process; while
      // the page hangs, Reload is the engine's own way out of it.
      if (web_view_) web_view_->Reload();
      break;
    case RecoveryAction::Step::show_card:
      // The engine shows its own error page in place of the page.
      std::fprintf(stderr, "sanvir: the page's render process ended again within %lld s; not loaded again\n",
                   static_cast<long long>(kCrashWindow / 1000));
      break;
    default:
      break;
  }
  if (action.bar == RecoveryAction::Bar::show && !state.dialog_due && state.dialog == nullptr) {
    // Shown from the message loop: the engine's callback returns first.
    state.dialog_due = true;
    PostMessageW(state.relay, kAskMessage, 0, 0);
  } else if (action.bar == RecoveryAction::Bar::hide) {
    state.dialog_due = false;
    if (state.dialog != nullptr) {
      state.dismissed = true;
      PostMessageW(state.dialog, TDM_CLICK_BUTTON, kWait, 0);
    }
  }
}

void Win32Window::ask_about_hang() {
  ProcessFailures& state = *process_failures_;
  if (!state.dialog_due || hwnd_ == nullptr) return;
  state.dialog_due = false;
  state.dismissed = false;
  const UiLanguage language = window_language();
  const HangBarText text = hang_bar_text(language);
  const std::wstring title = widen(spec_.title), message = widen(text.message), wait = widen(text.wait),
                     reload = widen(text.reload);
  const TASKDIALOG_BUTTON buttons[] = {{kWait, wait.c_str()}, {kReload, reload.c_str()}};
  TASKDIALOGCONFIG config{};
  config.cbSize = sizeof(config);
  config.hwndParent = hwnd_;
  config.dwFlags = TDF_ALLOW_DIALOG_CANCELLATION | TDF_POSITION_RELATIVE_TO_WINDOW |
                   (language == UiLanguage::arabic ? TDF_RTL_LAYOUT : 0);
  config.pszWindowTitle = title.c_str();
  config.pszMainIcon = TD_WARNING_ICON;
  config.pszContent = message.c_str();
  config.cButtons = static_cast<UINT>(std::size(buttons));
  config.pButtons = buttons;
  config.nDefaultButton = kReload;
  config.pfCallback = on_hang_dialog;
  config.lpCallbackData = reinterpret_cast<LONG_PTR>(&state);
  int button = 0;
  // The engine's events go on meanwhile (the dialog runs its own message loop).
  if (FAILED(TaskDialogIndirect(&config, &button, nullptr, nullptr))) button = kWait;
  if (hwnd_ == nullptr || state.dismissed) return;
  // Cancelling the dialog (Escape, its close box) waits.
  RecoveryAction action = state.page.on(button == kReload ? RecoveryEvent::reload_chosen : RecoveryEvent::wait_chosen,
                                        now_ms());
  if (action.step == RecoveryAction::Step::end_and_reload && web_view_) web_view_->Reload();
}

void Win32Window::restart_engine() {
  if (hwnd_ == nullptr) return;
  if (controller_) controller_->Close();
  web_view_.reset();
  controller_.reset();
  environment_.reset();
  // A new engine's render process starts with no history of its own.
  if (process_failures_) process_failures_->page = Recovery{};
  first_page_ = process_failures_ ? process_failures_->last_platform_page : std::string();
  const std::string page = first_page_.empty() ? std::string(spec_.start_url.href()) : first_page_;
  std::fprintf(stderr, "sanvir: starting the engine again on %s\n", page.c_str());
  if (auto made = create_web_view(profile_folder_); !made) {
    std::fprintf(stderr, "sanvir: could not start the engine again: %s\n", made.error().message.c_str());
    PostMessageW(hwnd_, WM_CLOSE, 0, 0);
  }
}

}  // namespace sanvir
