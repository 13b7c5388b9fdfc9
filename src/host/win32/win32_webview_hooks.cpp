// The handlers of the main web view's events: navigation and new-window
// decisions, downloads, the page bridge's messages, the local origin, refused
// pings, and the document-created scripts.
#include <windows.h>
#include <shlwapi.h>

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/page_bridge.hpp"
#include "assets/resolve.hpp"
#include "host/win32/win32_shell.hpp"
#include "host/win32/win32_text.hpp"
#include "host/win32/win32_window.hpp"
#include "window/navigation_policy.hpp"
#include "window/engine_environment.hpp"
#include "window/new_window_policy.hpp"

namespace sanvir {
namespace {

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

template <class Args>
using EventHandler = HRESULT(wv2::ICoreWebView2*, Args*);

}  // namespace

void decide_navigation_starting(const NavigationPolicy* policy, wv2::ICoreWebView2NavigationStartingEventArgs& args) {
  LPWSTR uri = nullptr;
  // A target that cannot even be read is not let through unjudged.
  if (FAILED(args.get_Uri(&uri)) || uri == nullptr) {
    if (uri != nullptr) CoTaskMemFree(uri);
    args.put_Cancel(TRUE);
    return;
  }
  const std::string target = take_engine_string(uri);
  // A target the parser rejects is cancelled too (judge_navigation_text).
  if (policy == nullptr || !policy->judge_navigation_text(target)) args.put_Cancel(TRUE);
}

void Win32Window::install_hooks() {
  wv2::EventRegistrationToken token{};
  auto navigation = spec_.navigation_hook;
  auto* on_navigation = new ComHandler<wv2::ICoreWebView2NavigationStartingEventHandler,
                                       EventHandler<wv2::ICoreWebView2NavigationStartingEventArgs>>(
      [navigation](wv2::ICoreWebView2*, wv2::ICoreWebView2NavigationStartingEventArgs* args) {
        if (args != nullptr) decide_navigation_starting(navigation.get(), *args);
        return S_OK;
      });
  web_view_->add_NavigationStarting(on_navigation, &token);
  on_navigation->Release();

  auto new_window = spec_.new_window_hook;
  auto* on_new_window = new ComHandler<wv2::ICoreWebView2NewWindowRequestedEventHandler,
                                       EventHandler<wv2::ICoreWebView2NewWindowRequestedEventArgs>>(
      [new_window](wv2::ICoreWebView2*, wv2::ICoreWebView2NewWindowRequestedEventArgs* args) {
        // Handled with no NewWindow: the engine opens nothing; the policy acts instead.
        args->put_Handled(TRUE);
        LPWSTR uri = nullptr;
        if (FAILED(args->get_Uri(&uri))) return S_OK;
        const std::string target = take_engine_string(uri);
        if (new_window) (void)new_window->handle_new_window_text(target, RequestedWindowFeatures{});
        return S_OK;
      });
  web_view_->add_NewWindowRequested(on_new_window, &token);
  on_new_window->Release();

  if (auto w4 = web_view_.query<wv2::ICoreWebView2_4>()) {
    auto* on_download = new ComHandler<wv2::ICoreWebView2DownloadStartingEventHandler,
                                       EventHandler<wv2::ICoreWebView2DownloadStartingEventArgs>>(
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
                                    EventHandler<wv2::ICoreWebView2WebMessageReceivedEventArgs>>(
      [this](wv2::ICoreWebView2*, wv2::ICoreWebView2WebMessageReceivedEventArgs* args) {
        on_web_message(args);
        return S_OK;
      });
  web_view_->add_WebMessageReceived(on_message, &token);
  on_message->Release();

  // The local origin's requests, and every hyperlink-auditing ping (refused in
  // on_resource_request: a ping would tell an outside host about a link the
  // window refused). A runtime with source kinds covers workers' requests too.
  const std::wstring local = widen(std::string(kLocalOrigin) + "/*");
  if (auto w22 = web_view_.query<wv2::ICoreWebView2_22>()) {
    w22->AddWebResourceRequestedFilterWithRequestSourceKinds(local.c_str(), wv2::WebResourceContext::All,
                                                             wv2::WebResourceRequestSourceKinds::All);
    w22->AddWebResourceRequestedFilterWithRequestSourceKinds(L"*", wv2::WebResourceContext::Ping,
                                                             wv2::WebResourceRequestSourceKinds::All);
  } else {
    web_view_->AddWebResourceRequestedFilter(local.c_str(), wv2::WebResourceContext::All);
    web_view_->AddWebResourceRequestedFilter(L"*", wv2::WebResourceContext::Ping);
  }
  auto* on_resource = new ComHandler<wv2::ICoreWebView2WebResourceRequestedEventHandler,
                                     EventHandler<wv2::ICoreWebView2WebResourceRequestedEventArgs>>(
      [this](wv2::ICoreWebView2*, wv2::ICoreWebView2WebResourceRequestedEventArgs* args) {
        on_resource_request(args);
        return S_OK;
      });
  web_view_->add_WebResourceRequested(on_resource, &token);
  on_resource->Release();
}

void Win32Window::add_document_scripts(const std::shared_ptr<HRESULT>& result, const std::shared_ptr<int>& left) {
  std::vector<std::wstring> scripts;
  scripts.push_back(top_frame_only(shell_.builder().init_script));
  scripts.push_back(widen(kRelayScript));
  for (const Extension& extension : shell_.builder().extensions)
    if (!extension.page_script.empty()) scripts.push_back(top_frame_only(extension.page_script));
  for (const std::wstring& script : scripts) {
    auto* added = new ComHandler<wv2::ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler,
                                 HRESULT(HRESULT, LPCWSTR)>([result, left](HRESULT hr, LPCWSTR) {
      if (FAILED(hr) && SUCCEEDED(*result)) *result = hr;
      --*left;
      return S_OK;
    });
    ++*left;
    const HRESULT hr = web_view_->AddScriptToExecuteOnDocumentCreated(script.c_str(), added);
    added->Release();
    if (FAILED(hr)) {
      // Refused at once: no completion will come for it.
      --*left;
      if (SUCCEEDED(*result)) *result = hr;
    }
  }
}

void Win32Window::on_web_message(wv2::ICoreWebView2WebMessageReceivedEventArgs* args) {
  LPWSTR source = nullptr, text = nullptr;
  if (FAILED(args->get_Source(&source))) return;
  BridgeCall call;
  // The URI of the document that posted the message, as the engine reports it
  // with the event; never the web view's current address, which during a
  // redirect already names the next document while this one still runs.
  call.page_url = take_engine_string(source);
  call.window_label = label_;
  call.from_main_frame = true;
  if (FAILED(args->TryGetWebMessageAsString(&text))) return;
  const auto message = nlohmann::json::parse(take_engine_string(text), nullptr, false);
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
  if (!environment_) return;
  wv2::WebResourceContext context = wv2::WebResourceContext::All;
  if (SUCCEEDED(args->get_ResourceContext(&context)) && context == wv2::WebResourceContext::Ping) {
    // Answered here with an empty refusal, so the ping never leaves the machine.
    ComPtr<wv2::ICoreWebView2WebResourceResponse> refusal;
    if (SUCCEEDED(environment_->CreateWebResourceResponse(nullptr, 403, L"Forbidden", L"", refusal.put())) && refusal)
      args->put_Response(refusal.get());
    return;
  }
  const AssetStore* store = shell_.context().assets;
  if (store == nullptr) return;
  ComPtr<wv2::ICoreWebView2WebResourceRequest> request;
  if (FAILED(args->get_Request(request.put())) || !request) return;
  LPWSTR uri = nullptr;
  if (FAILED(request->get_Uri(&uri))) return;
  const AssetResponse response = resolve(*store, kLocalOrigin, take_engine_string(uri));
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

}  // namespace sanvir
