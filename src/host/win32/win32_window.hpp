// One top-level window with its WebView2 web view, the hooks and the page bridge.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "host/webview_host.hpp"
#include "host/win32/com_handler.hpp"
#include "host/win32/webview2_api.hpp"
#include "window/main_window_spec.hpp"
#include "window/navigation_policy.hpp"

namespace sanvir::win32 {

class Win32Shell;

// Decides one NavigationStarting event of the main web view: the navigation is
// cancelled unless the policy lets its target load in the window.
void decide_navigation_starting(const NavigationPolicy* policy, wv2::ICoreWebView2NavigationStartingEventArgs& args);

inline constexpr const wchar_t* kWindowClass = L"SanvirMainWindow";
// Carries a std::string* (owned by the receiver): a URL to load, from another thread.
inline constexpr UINT kLoadUrlMessage = WM_APP + 2;

class Win32Window final : public HostWindow {
 public:
  // Creates the window (shown), then its web view with everything installed, and
  // starts loading spec.start_url. Returns only when both exist or creation failed,
  // in which case no window is left.
  static Result<std::unique_ptr<Win32Window>> create(Win32Shell& shell, const MainWindowSpec& spec,
                                                     const std::wstring& profile_folder);
  ~Win32Window() override;

  std::string_view label() const override { return label_; }
  void load(std::string_view url);
  HWND hwnd() const { return hwnd_; }
  // True when the user closed the window before its web view existed.
  bool closed() const { return hwnd_ == nullptr; }

  static LRESULT CALLBACK window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

 private:
  Win32Window(Win32Shell& shell, const MainWindowSpec& spec);
  Result<void> create_web_view(const std::wstring& profile_folder);
  void apply_settings();
  void install_hooks();
  void on_web_message(wv2::ICoreWebView2WebMessageReceivedEventArgs* args);
  void on_resource_request(wv2::ICoreWebView2WebResourceRequestedEventArgs* args);
  void resize_web_view();
  LRESULT handle(UINT message, WPARAM wparam, LPARAM lparam);

  Win32Shell& shell_;
  MainWindowSpec spec_;
  std::string label_;
  HWND hwnd_ = nullptr;
  ComPtr<wv2::ICoreWebView2Environment> environment_;
  ComPtr<wv2::ICoreWebView2Controller> controller_;
  ComPtr<wv2::ICoreWebView2> web_view_;
  // Answers of page commands come back from worker threads and are dropped once
  // the window has gone.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace sanvir::win32
