#include "host/win32/win32_window.hpp"

#include <windows.h>
#include <shlwapi.h>

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/page_bridge.hpp"
#include "assets/resolve.hpp"
#include "host/win32/placement_win32.hpp"
#include "host/win32/text_win32.hpp"
#include "host/win32/webview2_loader.hpp"
#include "host/win32/win32_shell.hpp"
#include "window/engine_environment.hpp"
#include "window/navigation_policy.hpp"
#include "window/new_window_policy.hpp"
#include "window/placement.hpp"
#include "window/shipped_settings.hpp"

namespace sanvir::win32 {
namespace {

constexpr UINT kAnswerMessage = WM_APP + 1;

// WebView2 exposes the local content as plain http on a loopback name.
constexpr std::string_view kLocalOrigin = "http://sanvr.localhost";

// Runs in the top document only: forwards the page bridge's calls (posted by the
// bridge script on this same window) to the host, and hands the host's answers
// back to the bridge script.
constexpr std::string_view kRelayScript = R"JS((function () {
  if (window.top !== window || !window.chrome || !window.chrome.webview) return;
  var host = window.chrome.webview;
  window.addEventListener('message', function (e) {
    if (e.source !== window || !e.data || typeof e.data !== 'object') return;
    var c = e.data.__sanvir_call;
    if (!c || typeof c !== 'object') return;
    var text;
    try { text = JSON.stringify(c); } catch (err) { return; }
    host.postMessage(text);
  });
  host.addEventListener('message', function (e) {
    var a = e.data;
    if (a && typeof a === 'object' && a.__sanvir_answer) window.postMessage(a, '*');
  });
})();
)JS";

// Document-created scripts run in every frame; the bridge and the link
// interceptor belong to the top document only.
std::wstring top_frame_only(std::string_view script) {
  return widen("if (window.top === window) {\n" + std::string(script) + "\n}\n");
}

std::string take(LPWSTR text) {
  if (text == nullptr) return {};
  std::string out = narrow(text);
  CoTaskMemFree(text);
  return out;
}

std::string reason_phrase(std::uint16_t status) {
  switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 304: return "Not Modified";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    default: return status < 400 ? "OK" : "Error";
  }
}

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
  // The compatibility floor: the runtime version that has every interface used here.
  std::wstring target_ = L"86.0.616.0";
  BOOL sso_ = FALSE;
  BOOL extensions_ = FALSE;
};

std::string hresult_text(HRESULT hr) {
  const std::string message = system_message(static_cast<std::uint32_t>(hr));
  char code[16];
  std::snprintf(code, sizeof(code), "0x%08lX", static_cast<unsigned long>(hr));
  return message.empty() ? code : message + " (" + code + ")";
}

// One asynchronous engine creation: the completion handler holds it as well, so a
// completion that comes after the creation has been abandoned writes nowhere freed.
template <class T>
struct Pending {
  bool done = false;
  HRESULT result = E_FAIL;
  ComPtr<T> created;
};

// Pumps this thread's messages until the creation has completed or the window has
// gone: engine creation completes through the message loop, and the window keeps
// painting meanwhile (and may be closed by the user).
template <class T>
void pump_until(const Pending<T>& pending, const HWND& window) {
  MSG msg;
  while (!pending.done && window != nullptr) {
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

}  // namespace

void decide_navigation_starting(const NavigationPolicy* policy, wv2::ICoreWebView2NavigationStartingEventArgs& args) {
  LPWSTR uri = nullptr;
  // A target that cannot even be read is not let through unjudged.
  if (FAILED(args.get_Uri(&uri)) || uri == nullptr) {
    if (uri != nullptr) CoTaskMemFree(uri);
    args.put_Cancel(TRUE);
    return;
  }
  const std::string target = take(uri);
  // A target the parser rejects is cancelled too (judge_navigation_text).
  if (policy == nullptr || !policy->judge_navigation_text(target)) args.put_Cancel(TRUE);
}

Win32Window::Win32Window(Win32Shell& shell, const MainWindowSpec& spec)
    : shell_(shell), spec_(spec), label_(spec.label) {}

Win32Window::~Win32Window() {
  *alive_ = false;
  if (controller_) controller_->Close();
  web_view_.reset();
  controller_.reset();
  environment_.reset();
  if (hwnd_ != nullptr) {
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
  window->hwnd_ = CreateWindowExW(0, kWindowClass, title.c_str(), WS_OVERLAPPEDWINDOW | WS_VISIBLE, x, y,
                                  place.outer.width, place.outer.height, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), window.get());
  if (window->hwnd_ == nullptr) return fail("failed to create window");
  SetForegroundWindow(window->hwnd_);
  if (auto made = window->create_web_view(profile_folder); !made) return std::unexpected(made.error());
  return window;
}

Result<void> Win32Window::create_web_view(const std::wstring& profile_folder) {
  std::wstring arguments = widen(kBrowserArguments);
  auto* options = new EnvironmentOptions(arguments, user_language());
  ComPtr<wv2::ICoreWebView2EnvironmentOptions> held = ComPtr<wv2::ICoreWebView2EnvironmentOptions>::adopt(options);

  auto env_state = std::make_shared<Pending<wv2::ICoreWebView2Environment>>();
  auto* env_handler = new ComHandler<wv2::ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
                                     HRESULT(HRESULT, wv2::ICoreWebView2Environment*)>(
      [env_state](HRESULT hr, wv2::ICoreWebView2Environment* env) {
        env_state->result = hr;
        if (SUCCEEDED(hr) && env != nullptr) env_state->created = ComPtr<wv2::ICoreWebView2Environment>::share(env);
        env_state->done = true;
        return S_OK;
      });
  HRESULT hr = WebView2Loader::instance().create_environment(profile_folder, held.get(), env_handler);
  env_handler->Release();
  if (FAILED(hr)) return fail("failed to create webview: " + hresult_text(hr));
  pump_until(*env_state, hwnd_);
  if (hwnd_ == nullptr) return {};  // closed by the user meanwhile; see closed()
  if (!env_state->done) return fail("failed to create webview: " + hresult_text(E_ABORT));
  environment_ = std::move(env_state->created);
  if (FAILED(env_state->result) || !environment_)
    return fail("failed to create webview: " + hresult_text(env_state->result));

  auto controller_state = std::make_shared<Pending<wv2::ICoreWebView2Controller>>();
  auto* controller_handler = new ComHandler<wv2::ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
                                            HRESULT(HRESULT, wv2::ICoreWebView2Controller*)>(
      [controller_state](HRESULT hr2, wv2::ICoreWebView2Controller* controller) {
        controller_state->result = hr2;
        if (SUCCEEDED(hr2) && controller != nullptr)
          controller_state->created = ComPtr<wv2::ICoreWebView2Controller>::share(controller);
        controller_state->done = true;
        return S_OK;
      });
  hr = environment_->CreateCoreWebView2Controller(hwnd_, controller_handler);
  controller_handler->Release();
  if (FAILED(hr)) return fail("failed to create webview: " + hresult_text(hr));
  pump_until(*controller_state, hwnd_);
  if (hwnd_ == nullptr) {
    // A controller that arrives anyway belongs to a window that is gone.
    if (controller_state->created) controller_state->created->Close();
    return {};
  }
  if (!controller_state->done) return fail("failed to create webview: " + hresult_text(E_ABORT));
  controller_ = std::move(controller_state->created);
  if (FAILED(controller_state->result) || !controller_)
    return fail("failed to create webview: " + hresult_text(controller_state->result));
  if (FAILED(controller_->get_CoreWebView2(web_view_.put())) || !web_view_)
    return fail("failed to create webview: no web view in the controller");

  apply_settings();
  install_hooks();
  resize_web_view();
  controller_->put_IsVisible(TRUE);
  controller_->MoveFocus(wv2::MoveFocusReason::Programmatic);
  load(spec_.start_url.href());
  return {};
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

void Win32Window::install_hooks() {
  wv2::EventRegistrationToken token{};
  auto navigation = spec_.navigation_hook;
  auto* on_navigation = new ComHandler<wv2::ICoreWebView2NavigationStartingEventHandler,
                                       HRESULT(wv2::ICoreWebView2*, wv2::ICoreWebView2NavigationStartingEventArgs*)>(
      [navigation](wv2::ICoreWebView2*, wv2::ICoreWebView2NavigationStartingEventArgs* args) {
        if (args != nullptr) decide_navigation_starting(navigation.get(), *args);
        return S_OK;
      });
  web_view_->add_NavigationStarting(on_navigation, &token);
  on_navigation->Release();

  auto new_window = spec_.new_window_hook;
  auto* on_new_window = new ComHandler<wv2::ICoreWebView2NewWindowRequestedEventHandler,
                                       HRESULT(wv2::ICoreWebView2*, wv2::ICoreWebView2NewWindowRequestedEventArgs*)>(
      [new_window](wv2::ICoreWebView2*, wv2::ICoreWebView2NewWindowRequestedEventArgs* args) {
        // Handled with no NewWindow: the engine opens nothing; the policy acts instead.
        args->put_Handled(TRUE);
        LPWSTR uri = nullptr;
        if (FAILED(args->get_Uri(&uri))) return S_OK;
        const std::string target = take(uri);
        if (new_window) (void)new_window->handle_new_window_text(target, RequestedWindowFeatures{});
        return S_OK;
      });
  web_view_->add_NewWindowRequested(on_new_window, &token);
  on_new_window->Release();

  if (auto w4 = web_view_.query<wv2::ICoreWebView2_4>()) {
    auto* on_download = new ComHandler<wv2::ICoreWebView2DownloadStartingEventHandler,
                                       HRESULT(wv2::ICoreWebView2*, wv2::ICoreWebView2DownloadStartingEventArgs*)>(
        [](wv2::ICoreWebView2*, wv2::ICoreWebView2DownloadStartingEventArgs* args) {
          LPWSTR proposed = nullptr;
          if (SUCCEEDED(args->get_ResultFilePath(&proposed)) && proposed != nullptr) {
            const std::filesystem::path path(proposed);
            CoTaskMemFree(proposed);
            // Saved under the engine's path, moved to a free name if that file exists
            // already: a download never replaces a file.
            const std::string name = first_free_name(narrow(path.filename().wstring()), [&](const std::string& n) {
              return GetFileAttributesW((path.parent_path() / widen(n)).c_str()) != INVALID_FILE_ATTRIBUTES;
            });
            args->put_ResultFilePath((path.parent_path() / widen(name)).c_str());
          }
          args->put_Handled(TRUE);
          return S_OK;
        });
    w4->add_DownloadStarting(on_download, &token);
    on_download->Release();
  }

  auto* on_message = new ComHandler<wv2::ICoreWebView2WebMessageReceivedEventHandler,
                                    HRESULT(wv2::ICoreWebView2*, wv2::ICoreWebView2WebMessageReceivedEventArgs*)>(
      [this](wv2::ICoreWebView2*, wv2::ICoreWebView2WebMessageReceivedEventArgs* args) {
        on_web_message(args);
        return S_OK;
      });
  web_view_->add_WebMessageReceived(on_message, &token);
  on_message->Release();

  const std::wstring filter = widen(std::string(kLocalOrigin) + "/*");
  web_view_->AddWebResourceRequestedFilter(filter.c_str(), wv2::WebResourceContext::All);
  auto* on_resource = new ComHandler<wv2::ICoreWebView2WebResourceRequestedEventHandler,
                                     HRESULT(wv2::ICoreWebView2*, wv2::ICoreWebView2WebResourceRequestedEventArgs*)>(
      [this](wv2::ICoreWebView2*, wv2::ICoreWebView2WebResourceRequestedEventArgs* args) {
        on_resource_request(args);
        return S_OK;
      });
  web_view_->add_WebResourceRequested(on_resource, &token);
  on_resource->Release();

  std::vector<std::wstring> scripts;
  scripts.push_back(top_frame_only(shell_.builder().init_script));
  scripts.push_back(widen(kRelayScript));
  for (const Extension& extension : shell_.builder().extensions)
    if (!extension.page_script.empty()) scripts.push_back(top_frame_only(extension.page_script));
  for (const std::wstring& script : scripts) {
    auto* added = new ComHandler<wv2::ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler,
                                 HRESULT(HRESULT, LPCWSTR)>([](HRESULT, LPCWSTR) { return S_OK; });
    web_view_->AddScriptToExecuteOnDocumentCreated(script.c_str(), added);
    added->Release();
  }
}

void Win32Window::on_web_message(wv2::ICoreWebView2WebMessageReceivedEventArgs* args) {
  LPWSTR source = nullptr, text = nullptr;
  if (FAILED(args->get_Source(&source))) return;
  BridgeCall call;
  // The sender's document URL as the engine reports it, never what the message claims.
  call.page_url = take(source);
  call.window_label = label_;
  call.from_main_frame = true;
  if (FAILED(args->TryGetWebMessageAsString(&text))) return;
  const auto message = nlohmann::json::parse(take(text), nullptr, false);
  if (!message.is_object()) return;
  nlohmann::json id = nullptr;
  if (auto i = message.find("id"); i != message.end()) id = *i;
  if (auto k = message.find("key"); k != message.end() && k->is_string()) call.key = k->get<std::string>();
  if (auto c = message.find("command"); c != message.end() && c->is_string()) call.command = c->get<std::string>();
  if (auto a = message.find("args"); a != message.end()) call.args = *a;

  HWND hwnd = hwnd_;
  std::weak_ptr<bool> alive = alive_;
  shell_.bridge().dispatch(std::move(call), [hwnd, alive, id](BridgeAnswer answer) {
    if (alive.expired()) return;
    nlohmann::json reply = {{"__sanvir_answer",
                             {{"id", id}, {"ok", answer.ok}, {"value", answer.ok ? answer.value : nlohmann::json(answer.error)}}}};
    auto* text = new std::string(reply.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    // Posted to the window's thread, where the web view may be used.
    if (!PostMessageW(hwnd, kAnswerMessage, 0, reinterpret_cast<LPARAM>(text))) delete text;
  });
}

void Win32Window::on_resource_request(wv2::ICoreWebView2WebResourceRequestedEventArgs* args) {
  const AssetStore* store = shell_.context().assets;
  if (store == nullptr || !environment_) return;
  ComPtr<wv2::ICoreWebView2WebResourceRequest> request;
  if (FAILED(args->get_Request(request.put())) || !request) return;
  LPWSTR uri = nullptr;
  if (FAILED(request->get_Uri(&uri))) return;
  const AssetResponse response = resolve(*store, kLocalOrigin, take(uri));
  std::string headers;
  for (const auto& [name, value] : response.headers) headers += name + ": " + value + "\r\n";
  IStream* body = SHCreateMemStream(response.body.empty() ? nullptr : response.body.data(),
                                    static_cast<UINT>(response.body.size()));
  ComPtr<wv2::ICoreWebView2WebResourceResponse> answer;
  const HRESULT hr = environment_->CreateWebResourceResponse(body, response.status,
                                                             widen(reason_phrase(response.status)).c_str(),
                                                             widen(headers).c_str(), answer.put());
  if (body != nullptr) body->Release();
  if (SUCCEEDED(hr) && answer) args->put_Response(answer.get());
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
    if (message == kAnswerMessage || message == kLoadUrlMessage) delete reinterpret_cast<std::string*>(lparam);
    return DefWindowProcW(hwnd, message, wparam, lparam);
  }
  return self->handle(message, wparam, lparam);
}

LRESULT Win32Window::handle(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_SIZE:
      resize_web_view();
      return 0;
    case WM_GETMINMAXINFO: {
      auto* limits = reinterpret_cast<MINMAXINFO*>(lparam);
      const double scale = window_scale(hwnd_);
      const PixelSize client = to_physical(spec_.min_content_size.width, spec_.min_content_size.height, scale);
      const PixelSize min = minimum_outer_size(spec_.min_content_size.width, spec_.min_content_size.height, scale,
                                               overlapped_frame(client));
      limits->ptMinTrackSize.x = min.width;
      limits->ptMinTrackSize.y = min.height;
      return 0;
    }
    case WM_SETFOCUS:
      if (controller_) controller_->MoveFocus(wv2::MoveFocusReason::Programmatic);
      return 0;
    case kAnswerMessage: {
      std::unique_ptr<std::string> text(reinterpret_cast<std::string*>(lparam));
      if (web_view_) web_view_->PostWebMessageAsJson(widen(*text).c_str());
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

}  // namespace sanvir::win32
