// Starting the engine for a window: the environment with its options, the
// controller in the client area, the settings, and the first navigation once
// every document-created script is in place.
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <string>

#include "host/win32/win32_shell.hpp"
#include "support/text_win32.hpp"
#include "host/win32/win32_webview2_loader.hpp"
#include "host/win32/win32_window.hpp"
#include "window/engine_environment.hpp"

namespace sanvir {
namespace {

bool uses_dark_app_theme() {
  DWORD value = 1, size = sizeof(value);
  if (RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                   L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &value, &size) != ERROR_SUCCESS)
    return false;
  return value == 0;
}

std::wstring user_language() {
  wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
  const LCID lcid = MAKELCID(GetUserDefaultUILanguage(), SORT_DEFAULT);
  if (LCIDToLocaleName(lcid, name, LOCALE_NAME_MAX_LENGTH, 0) > 0) return name;
  return L"en-US";
}

// The options the engine is started with; read by the loader and the runtime.
class EnvironmentOptions final : public wv2::ICoreWebView2EnvironmentOptions,
                                 public wv2::ICoreWebView2EnvironmentOptions6 {
 public:
  EnvironmentOptions(std::wstring arguments, std::wstring language)
      : arguments_(std::move(arguments)), language_(std::move(language)) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (out == nullptr) return E_POINTER;
    if (riid == IID_IUnknown || riid == __uuidof(wv2::ICoreWebView2EnvironmentOptions)) {
      *out = static_cast<wv2::ICoreWebView2EnvironmentOptions*>(this);
    } else if (riid == __uuidof(wv2::ICoreWebView2EnvironmentOptions6)) {
      *out = static_cast<wv2::ICoreWebView2EnvironmentOptions6*>(this);
    } else {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT STDMETHODCALLTYPE get_AdditionalBrowserArguments(LPWSTR* v) override { return copy(arguments_, v); }
  HRESULT STDMETHODCALLTYPE put_AdditionalBrowserArguments(LPCWSTR v) override { return set(arguments_, v); }
  HRESULT STDMETHODCALLTYPE get_Language(LPWSTR* v) override { return copy(language_, v); }
  HRESULT STDMETHODCALLTYPE put_Language(LPCWSTR v) override { return set(language_, v); }
  HRESULT STDMETHODCALLTYPE get_TargetCompatibleBrowserVersion(LPWSTR* v) override { return copy(target_, v); }
  HRESULT STDMETHODCALLTYPE put_TargetCompatibleBrowserVersion(LPCWSTR v) override { return set(target_, v); }
  HRESULT STDMETHODCALLTYPE get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL* v) override { return get(sso_, v); }
  HRESULT STDMETHODCALLTYPE put_AllowSingleSignOnUsingOSPrimaryAccount(BOOL v) override { sso_ = v; return S_OK; }
  HRESULT STDMETHODCALLTYPE get_AreBrowserExtensionsEnabled(BOOL* v) override { return get(extensions_, v); }
  HRESULT STDMETHODCALLTYPE put_AreBrowserExtensionsEnabled(BOOL v) override { extensions_ = v; return S_OK; }

 private:
  ~EnvironmentOptions() = default;
  static HRESULT copy(const std::wstring& s, LPWSTR* out) {
    if (out == nullptr) return E_POINTER;
    *out = static_cast<LPWSTR>(CoTaskMemAlloc((s.size() + 1) * sizeof(wchar_t)));
    if (*out == nullptr) return E_OUTOFMEMORY;
    std::copy(s.c_str(), s.c_str() + s.size() + 1, *out);
    return S_OK;
  }
  static HRESULT set(std::wstring& s, LPCWSTR v) {
    s = v != nullptr ? v : L"";
    return S_OK;
  }
  static HRESULT get(BOOL b, BOOL* out) {
    if (out == nullptr) return E_POINTER;
    *out = b;
    return S_OK;
  }
  std::atomic<ULONG> refs_{1};
  std::wstring arguments_, language_;
  // The runtime version the SDK these declarations follow was made for, read from
  // its header at build time (see src/host/win32/CMakeLists.txt): the runtime
  // keeps the behaviour of that version for us where later versions change it.
  std::wstring target_ = L"" SANVIR_WEBVIEW2_TARGET_VERSION;
  BOOL sso_ = FALSE;
  BOOL extensions_ = FALSE;
};

// One asynchronous engine creation: the completion handler holds it as well, so a
// completion that comes after the creation has been abandoned writes nowhere freed.
template <class T>
struct Pending {
  bool done = false;
  HRESULT result = E_FAIL;
  ComPtr<T> created;
};

template <class T>
auto* completion_into(const std::shared_ptr<Pending<T>>& state) {
  using Handler = std::conditional_t<std::is_same_v<T, wv2::ICoreWebView2Environment>,
                                     wv2::ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
                                     wv2::ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>;
  return new ComHandler<Handler, HRESULT(HRESULT, T*)>([state](HRESULT hr, T* created) {
    state->result = hr;
    if (SUCCEEDED(hr) && created != nullptr) state->created = ComPtr<T>::share(created);
    state->done = true;
    return S_OK;
  });
}

Error webview_error(HRESULT hr) { return Error{"failed to create webview: " + hresult_text(hr)}; }

// Controller creation is tried this many times, each time on a new environment,
// before the application gives up: a runtime update or a busy browser process
// can make one attempt fail.
constexpr int kControllerAttempts = 3;

}  // namespace

std::string hresult_text(HRESULT hr) {
  const std::string message = system_message(static_cast<std::uint32_t>(hr));
  char code[16];
  std::snprintf(code, sizeof(code), "0x%08lX", static_cast<unsigned long>(hr));
  return message.empty() ? code : message + " (" + code + ")";
}

std::string take_engine_string(LPWSTR text) {
  if (text == nullptr) return {};
  std::string out = narrow(text);
  CoTaskMemFree(text);
  return out;
}

// Engine creation completes through the message loop; the window keeps painting
// meanwhile and may be closed by the user.
void Win32Window::pump_until(const std::function<bool()>& done) {
  MSG msg;
  while (!done() && hwnd_ != nullptr) {
    const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    if (got == 0) {
      // The quit belongs to the main loop; leave it there for it.
      PostQuitMessage(static_cast<int>(msg.wParam));
      return;
    }
    if (got == -1) return;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

Result<void> Win32Window::create_web_view(const std::wstring& profile_folder) {
  for (int attempt = 1;; ++attempt) {
    const HRESULT hr = create_controller(profile_folder);
    if (hwnd_ == nullptr) return {};  // closed by the user meanwhile; see closed()
    if (SUCCEEDED(hr)) break;
    // ERROR_INVALID_STATE is no passing failure: another instance runs the same
    // profile with other options, and a retry would meet it again. For any other
    // failure the runtime asks for a retry from a new environment, since the
    // runtime version the old one used may have been removed by an update.
    // A failure to start the engine at all is not retried.
    const bool controller_failed = environment_ && hr != E_ABORT;
    environment_.reset();
    if (!controller_failed || hr == HRESULT_FROM_WIN32(ERROR_INVALID_STATE) || attempt == kControllerAttempts)
      return std::unexpected(webview_error(hr));
  }
  if (FAILED(controller_->get_CoreWebView2(web_view_.put())) || !web_view_)
    return fail("failed to create webview: no web view in the controller");

  apply_settings();
  apply_rasterization_scale();
  install_hooks();
  install_window_hooks();
  // A document-created script is only ready once its completion has run; the
  // first page must not start before the bridge and the interceptor are in it.
  auto script_result = std::make_shared<HRESULT>(S_OK);
  auto scripts_left = std::make_shared<int>(0);
  add_document_scripts(script_result, scripts_left);
  pump_until([&] { return *scripts_left == 0; });
  if (hwnd_ == nullptr) return {};
  if (*scripts_left != 0) return std::unexpected(webview_error(E_ABORT));
  if (FAILED(*script_result)) return std::unexpected(webview_error(*script_result));

  resize_web_view();
  minimised_ = IsIconic(hwnd_) != FALSE;
  controller_->put_IsVisible(minimised_ ? FALSE : TRUE);
  controller_->MoveFocus(wv2::MoveFocusReason::Programmatic);
  load(spec_.start_url.href());
  return {};
}

HRESULT Win32Window::create_controller(const std::wstring& profile_folder) {
  auto* options = new EnvironmentOptions(widen(kBrowserArguments), user_language());
  auto held = ComPtr<wv2::ICoreWebView2EnvironmentOptions>::adopt(options);

  auto env_state = std::make_shared<Pending<wv2::ICoreWebView2Environment>>();
  auto* env_handler = completion_into(env_state);
  HRESULT hr = WebView2Loader::instance().create_environment(profile_folder, held.get(), env_handler);
  env_handler->Release();
  if (FAILED(hr)) return hr;
  pump_until([&] { return env_state->done; });
  if (hwnd_ == nullptr) return E_ABORT;
  if (!env_state->done) return E_ABORT;
  environment_ = std::move(env_state->created);
  if (FAILED(env_state->result)) return env_state->result;
  if (!environment_) return E_POINTER;

  auto controller_state = std::make_shared<Pending<wv2::ICoreWebView2Controller>>();
  auto* controller_handler = completion_into(controller_state);
  hr = environment_->CreateCoreWebView2Controller(hwnd_, controller_handler);
  controller_handler->Release();
  if (FAILED(hr)) return hr;
  pump_until([&] { return controller_state->done; });
  if (hwnd_ == nullptr) {
    // A controller that arrives anyway belongs to a window that is gone.
    if (controller_state->created) controller_state->created->Close();
    return E_ABORT;
  }
  if (!controller_state->done) return E_ABORT;
  if (FAILED(controller_state->result)) return controller_state->result;
  if (!controller_state->created) return E_POINTER;
  controller_ = std::move(controller_state->created);
  return S_OK;
}

void Win32Window::apply_settings() {
  const auto& bg = spec_.background_color;
  if (auto c2 = ComPtr<wv2::ICoreWebView2Controller>::share(controller_.get()).query<wv2::ICoreWebView2Controller2>())
    c2->put_DefaultBackgroundColor(wv2::Color{bg.a, bg.r, bg.g, bg.b});

  ComPtr<wv2::ICoreWebView2Settings> settings;
  if (FAILED(web_view_->get_Settings(settings.put())) || !settings) return;
  settings->put_IsStatusBarEnabled(FALSE);
  settings->put_AreDevToolsEnabled(FALSE);
  settings->put_AreDefaultContextMenusEnabled(TRUE);
  settings->put_IsZoomControlEnabled(FALSE);
  settings->put_IsScriptEnabled(TRUE);
  settings->put_IsWebMessageEnabled(TRUE);
  // Each numbered interface carries one more setting; a runtime that lacks one
  // simply keeps its own default for that setting.
  if (auto s2 = settings.query<wv2::ICoreWebView2Settings2>()) s2->put_UserAgent(widen(spec_.user_agent).c_str());
  if (auto s3 = settings.query<wv2::ICoreWebView2Settings3>()) s3->put_AreBrowserAcceleratorKeysEnabled(TRUE);
  if (auto s4 = settings.query<wv2::ICoreWebView2Settings4>()) s4->put_IsGeneralAutofillEnabled(TRUE);
  if (auto s5 = settings.query<wv2::ICoreWebView2Settings5>()) s5->put_IsPinchZoomEnabled(FALSE);
  if (auto s6 = settings.query<wv2::ICoreWebView2Settings6>()) s6->put_IsSwipeNavigationEnabled(FALSE);
  if (auto s9 = settings.query<wv2::ICoreWebView2Settings9>()) s9->put_IsNonClientRegionSupportEnabled(TRUE);

  if (auto w13 = web_view_.query<wv2::ICoreWebView2_13>()) {
    ComPtr<wv2::ICoreWebView2Profile> profile;
    if (SUCCEEDED(w13->get_Profile(profile.put())) && profile)
      profile->put_PreferredColorScheme(uses_dark_app_theme() ? wv2::PreferredColorScheme::Dark
                                                              : wv2::PreferredColorScheme::Light);
  }
}

}  // namespace sanvir
