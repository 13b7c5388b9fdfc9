// One top-level window with its WebView2 web view, the hooks and the page bridge.
// win32_window.cpp holds the window procedure, win32_webview_creation.cpp the
// engine's environment and creation, win32_webview_hooks.cpp the handlers of
// the web view's events.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "shell/local_origin.hpp"
#include "bridge/page_bridge.hpp"
#include "shell/webview_host.hpp"
#include "host/win32/win32_com.hpp"
#include "host/win32/win32_dpi.hpp"
#include "host/win32/win32_person_input.hpp"
#include "host/win32/win32_webview2_api.hpp"
#include "shell/main_window_spec.hpp"
#include "window/navigation_policy.hpp"

namespace sanvir {

class Win32Shell;

// Decides one NavigationStarting event of the main web view: the navigation is
// cancelled unless the policy lets its target load in the window. A
// user-initiated one claims the latest action of `input` (none without it).
void decide_navigation_starting(const NavigationPolicy* policy, wv2::ICoreWebView2NavigationStartingEventArgs& args,
                                Win32PersonInput* input = nullptr);

// Decides one FrameNavigationStarting event (a sub-frame's navigation): frames
// load any web content; a target that makes no request (mail, telephone, files,
// other programs' protocols) is cancelled in the frame, and only a person's
// click hands a mail or telephone link on to the system, once for that click.
void decide_frame_navigation_starting(const NavigationPolicy* policy,
                                      wv2::ICoreWebView2NavigationStartingEventArgs& args,
                                      Win32PersonInput* input = nullptr);

inline constexpr const wchar_t* kWindowClass = L"SanvirMainWindow";
// Carries a std::string* (owned by the receiver): a URL to load, from another thread.
inline constexpr UINT kLoadUrlMessage = WM_APP + 2;
// Carries a PostedAnswer* (owned by the receiver): a page command's answer.
inline constexpr UINT kAnswerMessage = WM_APP + 1;

struct PostedAnswer {
  std::string text;           // the wire answer
  std::string document;       // the URL of the document that asked
  std::uint64_t generation;   // the top frame's document that asked (see Win32Window)
};

// WebView2 exposes the local content as plain http on a loopback name.
inline const std::string kLocalOrigin = origin_text(kWindowsLocalOrigin);

// "<system text> (0x8007xxxx)", or the bare code when the system has no text.
std::string hresult_text(HRESULT hr);

// Takes a string the engine allocated (CoTaskMemAlloc) and frees it.
std::string take_engine_string(LPWSTR text);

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
  // win32_webview_creation.cpp
  Result<void> create_web_view(const std::wstring& profile_folder);
  // One attempt: a new environment, and a controller in it (controller_).
  HRESULT create_controller(const std::wstring& profile_folder);
  void apply_settings();
  // Pumps this thread's messages until `done` holds or the window has gone.
  void pump_until(const std::function<bool()>& done);
  // win32_webview_hooks.cpp
  void install_hooks();
  // Adds the document-created scripts; `result` gets the first failure (S_OK when
  // all went in) and `left` counts the completions still to come.
  void add_document_scripts(const std::shared_ptr<HRESULT>& result, const std::shared_ptr<int>& left);
  void on_web_message(wv2::ICoreWebView2WebMessageReceivedEventArgs* args);
  // The top document's address as the engine reports it now ("" when unknown).
  std::string current_document() const;
  // Hands an answer to the page, unless the document that asked has gone.
  void deliver_answer(const PostedAnswer& answer);
  // The top frame has a new document (ContentLoading).
  void on_new_document();
  void on_resource_request(wv2::ICoreWebView2WebResourceRequestedEventArgs* args);
  // win32_window.cpp
  void resize_web_view();
  LRESULT handle(UINT message, WPARAM wparam, LPARAM lparam);
  // The window's own subscriptions: full screen, and the runtime's updates.
  void install_window_hooks();
  // The page's scale: the monitor's times Windows' text size (see text_scale_factor).
  void apply_rasterization_scale();
  // An element of the page went full screen (or left it): the window covers its
  // monitor without a frame, and goes back to where it was.
  void set_full_screen(bool on);

  Win32Shell& shell_;
  MainWindowSpec spec_;
  std::string label_;
  HWND hwnd_ = nullptr;
  WindowDpi dpi_{kBaseDpi, {}};
  ComPtr<wv2::ICoreWebView2Environment> environment_;
  ComPtr<wv2::ICoreWebView2Controller> controller_;
  ComPtr<wv2::ICoreWebView2> web_view_;
  // Answers of page commands come back from worker threads and are dropped once
  // the window has gone.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  // The person's actions in this window; the hooks claim them.
  std::shared_ptr<Win32PersonInput> person_input_ = std::make_shared<Win32PersonInput>();
  // Counts the top frame's documents: raised before each new document's first
  // script runs, so an answer carries the document that asked even when its
  // successor has the same URL (a reload) or origin (every local page).
  std::uint64_t document_generation_ = 0;
  // Calls in flight of the document that sent the last one.
  std::shared_ptr<CallBudget> document_calls_;
  std::string document_calls_url_;
  std::uint64_t document_calls_generation_ = 0;

  // Shown to the engine as hidden while minimised.
  bool minimised_ = false;
  double rasterization_scale_ = 0;
  bool full_screen_ = false;
  LONG_PTR windowed_style_ = 0;
  WINDOWPLACEMENT windowed_placement_{};
};

}  // namespace sanvir
