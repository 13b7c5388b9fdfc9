// The handlers of the main web view's events: navigation and new-window
// decisions, downloads, the page bridge's messages, the local origin, refused
// pings, and the document-created scripts.
#include <windows.h>
#include <shlwapi.h>

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bridge/bridge_script.hpp"
#include "bridge/page_bridge.hpp"
#include "assets/resolve.hpp"
#include "url/origin_tuple.hpp"
#include "url/url.hpp"
#include "host/win32/win32_shell.hpp"
#include "support/text_win32.hpp"
#include "host/win32/win32_window.hpp"
#include "window/navigation_policy.hpp"
#include "window/engine_environment.hpp"
#include "window/new_window_policy.hpp"

namespace sanvir {
namespace {

// The relay's channel to this host: WebView2's web messages. Document-created
// scripts share the page's world, so the relay is given no key (see
// make_relay_script); the host drops wrong keys itself.
constexpr std::string_view kRelayTransport = R"JS(
    var host = window.chrome && window.chrome.webview;
    if (!host) return null;
    host.addEventListener('message', function (e) { if (typeof e.data === 'string') deliver(e.data); });
    return function (text) { host.postMessage(text); };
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

bool user_initiated(wv2::ICoreWebView2NavigationStartingEventArgs& args) {
  BOOL user = FALSE;
  return SUCCEEDED(args.get_IsUserInitiated(&user)) && user != FALSE;
}

// Whether the top document asked for the new window, from the engine's snapshot
// of the asking frame. A runtime that gives none, or an unknown kind, counts as
// the top document: its scripted requests are still bounded by the gate.
bool new_window_from_main_frame(wv2::ICoreWebView2NewWindowRequestedEventArgs* args) {
  auto third = ComPtr<wv2::ICoreWebView2NewWindowRequestedEventArgs>::share(args)
                   .query<wv2::ICoreWebView2NewWindowRequestedEventArgs3>();
  if (!third) return true;
  ComPtr<wv2::ICoreWebView2FrameInfo> frame;
  if (FAILED(third->get_OriginalSourceFrameInfo(frame.put())) || !frame) return true;
  auto info = frame.query<wv2::ICoreWebView2FrameInfo2>();
  wv2::FrameKind kind = wv2::FrameKind::Unknown;
  if (!info || FAILED(info->get_FrameKind(&kind))) return true;
  return kind == wv2::FrameKind::MainFrame || kind == wv2::FrameKind::Unknown;
}

// What a frame shows itself: web content, inline content, the blank page.
bool loads_in_frame(std::string_view scheme) {
  return scheme == "http" || scheme == "https" || scheme == "data" || scheme == "blob" || scheme == "about";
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
  const std::string target = take_engine_string(uri);
  // NavigationStarting is the top document's; a person's click or key counts as
  // theirs, anything else as the page's own doing (see HandoffGate).
  const HandoffCause cause{user_initiated(args), true};
  // A target the parser rejects is cancelled too (judge_navigation_text).
  if (policy == nullptr || !policy->judge_navigation_text(target, cause)) args.put_Cancel(TRUE);
}

void decide_frame_navigation_starting(const NavigationPolicy* policy,
                                      wv2::ICoreWebView2NavigationStartingEventArgs& args) {
  LPWSTR uri = nullptr;
  if (FAILED(args.get_Uri(&uri)) || uri == nullptr) {
    if (uri != nullptr) CoTaskMemFree(uri);
    args.put_Cancel(TRUE);
    return;
  }
  const auto target = url::Url::parse(take_engine_string(uri));
  if (target && loads_in_frame(target->scheme())) return;
  args.put_Cancel(TRUE);
  // The gate hands off nothing a sub-frame starts by itself.
  if (target && policy != nullptr) policy->hand_off(*target, HandoffCause{user_initiated(args), false});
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

  auto* on_frame_navigation = new ComHandler<wv2::ICoreWebView2NavigationStartingEventHandler,
                                             EventHandler<wv2::ICoreWebView2NavigationStartingEventArgs>>(
      [navigation](wv2::ICoreWebView2*, wv2::ICoreWebView2NavigationStartingEventArgs* args) {
        if (args != nullptr) decide_frame_navigation_starting(navigation.get(), *args);
        return S_OK;
      });
  web_view_->add_FrameNavigationStarting(on_frame_navigation, &token);
  on_frame_navigation->Release();

  auto new_window = spec_.new_window_hook;
  auto* on_new_window = new ComHandler<wv2::ICoreWebView2NewWindowRequestedEventHandler,
                                       EventHandler<wv2::ICoreWebView2NewWindowRequestedEventArgs>>(
      [new_window](wv2::ICoreWebView2*, wv2::ICoreWebView2NewWindowRequestedEventArgs* args) {
        // Handled with no NewWindow: the engine opens nothing; the policy acts instead.
        args->put_Handled(TRUE);
        LPWSTR uri = nullptr;
        if (FAILED(args->get_Uri(&uri))) return S_OK;
        const std::string target = take_engine_string(uri);
        BOOL user = FALSE;
        if (FAILED(args->get_IsUserInitiated(&user))) user = FALSE;
        if (new_window)
          (void)new_window->handle_new_window_text(target, RequestedWindowFeatures{},
                                                   HandoffCause{user != FALSE, new_window_from_main_frame(args)});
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

  // Raised for every new top document, error pages included, before its
  // document-created scripts run; never for a same-document navigation.
  auto* on_content = new ComHandler<wv2::ICoreWebView2ContentLoadingEventHandler,
                                    EventHandler<wv2::ICoreWebView2ContentLoadingEventArgs>>(
      [this](wv2::ICoreWebView2*, wv2::ICoreWebView2ContentLoadingEventArgs*) {
        on_new_document();
        return S_OK;
      });
  web_view_->add_ContentLoading(on_content, &token);
  on_content->Release();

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

  watch_process_failures();
}

void Win32Window::add_document_scripts(const std::shared_ptr<HRESULT>& result, const std::shared_ptr<int>& left) {
  std::vector<std::wstring> scripts;
  scripts.push_back(top_frame_only(shell_.builder().init_script));
  scripts.push_back(widen(make_relay_script(kRelayTransport)));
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
  if (FAILED(args->get_Source(&source)) || source == nullptr) return;
  BridgeSender sender;
  // The URI of the document that posted the message, as the engine reports it
  // with the event; never the web view's current address, which during a
  // redirect already names the next document while this one still runs.
  sender.document_url = take_engine_string(source);
  sender.current_document = current_document();
  sender.window_label = label_;
  // WebView2 raises this event for the top document's messages only.
  sender.from_main_frame = true;
  if (!document_calls_ || document_calls_generation_ != document_generation_ ||
      document_calls_url_ != sender.document_url) {
    // A new document: the old one's calls still in flight keep their own budget.
    document_calls_ = std::make_shared<CallBudget>(kCallsInFlightPerDocument);
    document_calls_url_ = sender.document_url;
    document_calls_generation_ = document_generation_;
  }
  sender.budget = document_calls_;
  if (FAILED(args->TryGetWebMessageAsString(&text)) || text == nullptr) return;
  const std::string wire = take_engine_string(text);

  HWND hwnd = hwnd_;
  std::weak_ptr<bool> alive = alive_;
  shell_.bridge().receive(wire, sender, [hwnd, alive, document = sender.document_url,
                                         generation = document_generation_](std::string answer) {
    if (alive.expired()) return;
    auto* posted = new PostedAnswer{std::move(answer), document, generation};
    // Posted to the window's thread, where the web view may be used.
    if (!PostMessageW(hwnd, kAnswerMessage, 0, reinterpret_cast<LPARAM>(posted))) delete posted;
  });
}

std::string Win32Window::current_document() const {
  LPWSTR source = nullptr;
  if (!web_view_ || FAILED(web_view_->get_Source(&source))) return {};
  return take_engine_string(source);
}

void Win32Window::on_new_document() {
  ++document_generation_;
  remember_platform_page();
}

void Win32Window::deliver_answer(const PostedAnswer& answer) {
  if (!web_view_) return;
  // The engine posts to whatever document the view shows now: only the one
  // that asked gets the answer. A successor of the same origin would take it
  // for the answer to its own call of the same id.
  if (answer.generation != document_generation_) return;
  if (!url::same_origin_tuple(answer.document, current_document())) return;
  web_view_->PostWebMessageAsString(widen(answer.text).c_str());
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
