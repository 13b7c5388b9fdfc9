// The handlers of the main web view's events: navigation and new-window
// decisions, downloads, the page bridge's messages, the local origin, refused
// pings, and the document-created scripts.
#include <windows.h>
#include <shlwapi.h>

#include <cwchar>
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
#include "window/download_names.hpp"
#include "window/engine_environment.hpp"
#include "window/new_window_policy.hpp"

namespace sanvir {
namespace {

// The relay's channel to this host: WebView2's web messages. Document-created
// scripts share the page's world, so the relay is given no key (see
// make_relay_script); the host drops wrong keys itself. The runtime has no
// per-origin document-created scripts: the bridge script decides at document
// start, before any of the page's own scripts, whether its document is local
// and may hold the key.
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

// The names of this process's running downloads. The runtime is handed the final
// path; it keeps no partial file beside it under a name of ours to make room for.
DownloadNames& download_names() {
  static DownloadNames names("");
  return names;
}

// A download's name is held until the runtime reports it completed, or
// interrupted for good; an interruption it may resume by itself keeps it. Without
// a state handler the name stays held: never two downloads on one path.
void release_name_when_ended(wv2::ICoreWebView2DownloadOperation& operation, DownloadNames::Ticket ticket) {
  auto* on_state = new ComHandler<wv2::ICoreWebView2StateChangedEventHandler,
                                  HRESULT(wv2::ICoreWebView2DownloadOperation*, IUnknown*)>(
      [ticket](wv2::ICoreWebView2DownloadOperation* sender, IUnknown*) {
        wv2::DownloadState state = wv2::DownloadState::InProgress;
        if (sender == nullptr || FAILED(sender->get_State(&state))) return S_OK;
        BOOL resumable = FALSE;
        if (state == wv2::DownloadState::Interrupted && FAILED(sender->get_CanResume(&resumable))) resumable = FALSE;
        if (state == wv2::DownloadState::Completed || (state == wv2::DownloadState::Interrupted && !resumable))
          download_names().release(ticket);
        return S_OK;
      });
  wv2::EventRegistrationToken token{};
  operation.add_StateChanged(on_state, &token);
  on_state->Release();
}

bool user_initiated(wv2::ICoreWebView2NavigationStartingEventArgs& args) {
  BOOL user = FALSE;
  return SUCCEEDED(args.get_IsUserInitiated(&user)) && user != FALSE;
}

// Whether the top document asked for the new window, from the runtime's record
// of the asking frame (the page cannot name another frame than its own). A
// runtime that gives none, or gives an unknown kind, leaves the requester
// unknown: it counts as a sub-frame, which starts nothing by itself and loads
// no platform page; a person's action still hands off its one target.
bool new_window_from_main_frame(wv2::ICoreWebView2NewWindowRequestedEventArgs* args) {
  auto third = ComPtr<wv2::ICoreWebView2NewWindowRequestedEventArgs>::share(args)
                   .query<wv2::ICoreWebView2NewWindowRequestedEventArgs3>();
  if (!third) return false;
  ComPtr<wv2::ICoreWebView2FrameInfo> frame;
  if (FAILED(third->get_OriginalSourceFrameInfo(frame.put())) || !frame) return false;
  auto info = frame.query<wv2::ICoreWebView2FrameInfo2>();
  wv2::FrameKind kind = wv2::FrameKind::Unknown;
  if (!info || FAILED(info->get_FrameKind(&kind))) return false;
  return kind == wv2::FrameKind::MainFrame;
}

// Whether a request of the ping context is a hyperlink-auditing ping (<a ping>):
// it carries a Ping-To header. A request whose headers cannot be read counts as
// one, so that no ping leaves unjudged.
bool is_link_ping(wv2::ICoreWebView2WebResourceRequestedEventArgs* args) {
  ComPtr<wv2::ICoreWebView2WebResourceRequest> request;
  ComPtr<wv2::ICoreWebView2HttpRequestHeaders> headers;
  if (FAILED(args->get_Request(request.put())) || !request || FAILED(request->get_Headers(headers.put())) || !headers)
    return true;
  BOOL has = TRUE;
  if (FAILED(headers->Contains(L"Ping-To", &has))) return true;
  return has != FALSE;
}

// What a frame shows itself: web content, inline content, the blank page.
bool loads_in_frame(std::string_view scheme) {
  return scheme == "http" || scheme == "https" || scheme == "data" || scheme == "blob" || scheme == "about";
}

}  // namespace

void decide_navigation_starting(const NavigationPolicy* policy, wv2::ICoreWebView2NavigationStartingEventArgs& args,
                                Win32PersonInput* input) {
  LPWSTR uri = nullptr;
  // A target that cannot even be read is not let through unjudged.
  if (FAILED(args.get_Uri(&uri)) || uri == nullptr) {
    if (uri != nullptr) CoTaskMemFree(uri);
    args.put_Cancel(TRUE);
    return;
  }
  const std::string target = take_engine_string(uri);
  // NavigationStarting is the top document's. One the runtime calls
  // user-initiated claims the person's latest action, which hands off once; the
  // rest is the page's own doing (see HandoffGate).
  const HandoffCause cause =
      HandoffCause::person(input != nullptr ? input->claim(user_initiated(args)) : 0, true);
  // A target the parser rejects is cancelled too (judge_navigation_text).
  if (policy == nullptr || !policy->judge_navigation_text(target, cause)) args.put_Cancel(TRUE);
}

void decide_frame_navigation_starting(const NavigationPolicy* policy,
                                      wv2::ICoreWebView2NavigationStartingEventArgs& args, Win32PersonInput* input) {
  LPWSTR uri = nullptr;
  if (FAILED(args.get_Uri(&uri)) || uri == nullptr) {
    if (uri != nullptr) CoTaskMemFree(uri);
    args.put_Cancel(TRUE);
    return;
  }
  const auto target = url::Url::parse(take_engine_string(uri));
  if (target && loads_in_frame(target->scheme())) return;
  args.put_Cancel(TRUE);
  // The gate hands off nothing a sub-frame starts by itself, and one target for
  // a person's action.
  if (target && policy != nullptr)
    policy->hand_off(*target,
                     HandoffCause::person(input != nullptr ? input->claim(user_initiated(args)) : 0, false));
}

void Win32Window::install_hooks() {
  wv2::EventRegistrationToken token{};
  auto navigation = spec_.navigation_hook;
  auto input = person_input_;
  auto* on_navigation = new ComHandler<wv2::ICoreWebView2NavigationStartingEventHandler,
                                       EventHandler<wv2::ICoreWebView2NavigationStartingEventArgs>>(
      [navigation, input](wv2::ICoreWebView2*, wv2::ICoreWebView2NavigationStartingEventArgs* args) {
        if (args != nullptr) decide_navigation_starting(navigation.get(), *args, input.get());
        return S_OK;
      });
  web_view_->add_NavigationStarting(on_navigation, &token);
  on_navigation->Release();

  auto* on_frame_navigation = new ComHandler<wv2::ICoreWebView2NavigationStartingEventHandler,
                                             EventHandler<wv2::ICoreWebView2NavigationStartingEventArgs>>(
      [navigation, input](wv2::ICoreWebView2*, wv2::ICoreWebView2NavigationStartingEventArgs* args) {
        if (args != nullptr) decide_frame_navigation_starting(navigation.get(), *args, input.get());
        return S_OK;
      });
  web_view_->add_FrameNavigationStarting(on_frame_navigation, &token);
  on_frame_navigation->Release();

  auto new_window = spec_.new_window_hook;
  auto* on_new_window = new ComHandler<wv2::ICoreWebView2NewWindowRequestedEventHandler,
                                       EventHandler<wv2::ICoreWebView2NewWindowRequestedEventArgs>>(
      [new_window, input](wv2::ICoreWebView2*, wv2::ICoreWebView2NewWindowRequestedEventArgs* args) {
        // Handled with no NewWindow: the engine opens nothing; the policy acts instead.
        args->put_Handled(TRUE);
        LPWSTR uri = nullptr;
        if (FAILED(args->get_Uri(&uri))) return S_OK;
        const std::string target = take_engine_string(uri);
        BOOL user = FALSE;
        if (FAILED(args->get_IsUserInitiated(&user))) user = FALSE;
        // A user-initiated request claims the person's latest action; only the
        // top document's loads a platform page (NewWindowPolicy).
        if (new_window)
          (void)new_window->handle_new_window_text(
              target, RequestedWindowFeatures{},
              HandoffCause::person(input->claim(user != FALSE), new_window_from_main_frame(args)));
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
            // Saved in the engine's folder under a name no file and no other running
            // download has: the runtime overwrites whatever the path it is given names.
            const std::filesystem::path folder = path.parent_path();
            const auto choice = download_names().choose(
                narrow(folder.wstring()), narrow(path.filename().wstring()), [&](const std::string& n) {
                  return GetFileAttributesW((folder / widen(n)).c_str()) != INVALID_FILE_ATTRIBUTES;
                });
            args->put_ResultFilePath((folder / widen(choice.name)).c_str());
            ComPtr<wv2::ICoreWebView2DownloadOperation> operation;
            if (SUCCEEDED(args->get_DownloadOperation(operation.put())) && operation)
              release_name_when_ended(*operation.get(), choice.ticket);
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

  // The local origin's requests, and every request of the ping context, where
  // the hyperlink-auditing pings are refused (in on_resource_request: a ping
  // would tell an outside host about a link the window refused). A runtime with source kinds covers workers' requests too.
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
  scripts.push_back(widen(make_relay_script(kRelayTransport, kLocalOrigin)));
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

namespace {

// Whether a message's Source is a document of the local origin, judged on the
// engine's own text before anything is converted (a data: document's URL may
// be as long as its content). The bridge judges the converted URL again.
bool local_source(LPCWSTR source) {
  static const std::wstring origin = widen(kLocalOrigin);
  if (std::wcsncmp(source, origin.c_str(), origin.size()) != 0) return false;
  const wchar_t next = source[origin.size()];
  return next == L'\0' || next == L'/' || next == L'?' || next == L'#';
}

// A web message's text as the runtime gives it (UTF-16, ours to free), read
// only as far as the bridge's checks ask.
class WebMessageCall final : public IncomingCall {
 public:
  WebMessageCall(LPWSTR text, BridgeSender sender) : text_(text), sender_(std::move(sender)) {}
  ~WebMessageCall() override { CoTaskMemFree(text_); }
  WebMessageCall(const WebMessageCall&) = delete;
  WebMessageCall& operator=(const WebMessageCall&) = delete;

  // UTF-16 units: a lower bound of the UTF-8 bytes, counted no further than
  // just past the bound.
  std::size_t size() const override { return wcsnlen(text_, kMaxCallBytes + 1); }
  std::string head(std::size_t n) const override { return narrow(std::wstring_view(text_, wcsnlen(text_, n))); }
  BridgeSender sender() const override { return sender_; }
  std::string text() const override { return narrow(text_); }

 private:
  LPWSTR text_;
  BridgeSender sender_;
};

}  // namespace

void Win32Window::on_web_message(wv2::ICoreWebView2WebMessageReceivedEventArgs* args) {
  LPWSTR source = nullptr, text = nullptr;
  if (FAILED(args->get_Source(&source)) || source == nullptr) return;
  // The posting document first: another origin's document has its calls
  // answered by its own bridge script, so what it posts itself is dropped
  // before its text is read.
  if (!local_source(source)) {
    CoTaskMemFree(source);
    return;
  }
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
  const std::string document = sender.document_url;

  HWND hwnd = hwnd_;
  std::weak_ptr<bool> alive = alive_;
  shell_.bridge().receive(WebMessageCall(text, std::move(sender)),
                          [hwnd, alive, document, generation = document_generation_](std::string answer) {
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
  // The engine posts to whatever document the view shows now. The answer names
  // the document that asked (the relay's "doc"), and any other document's relay
  // drops it: a successor of the same origin would otherwise take it for the
  // answer to its own call of the same id. The host's count of documents only
  // spares the post where it already saw the document replaced: a message
  // keeps no order with the navigation's events, so a call of the old document
  // may come in after its successor's ContentLoading and be counted as the
  // new one's. Another origin's document never gets an answer at all.
  if (answer.generation != document_generation_) return;
  if (!url::same_origin_tuple(answer.document, current_document())) return;
  web_view_->PostWebMessageAsString(widen(answer.text).c_str());
}

void Win32Window::on_resource_request(wv2::ICoreWebView2WebResourceRequestedEventArgs* args) {
  if (!environment_) return;
  wv2::WebResourceContext context = wv2::WebResourceContext::All;
  if (SUCCEEDED(args->get_ResourceContext(&context)) && context == wv2::WebResourceContext::Ping) {
    // The engine files navigator.sendBeacon under the same context as link
    // pings: only a request that carries Ping-To, which every link ping does and
    // no beacon does, is a link ping. A beacon goes out as the page sent it.
    if (!is_link_ping(args)) return;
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
