// Runs in the web process beside every frame of the main web view. It keeps the
// process's beat for the window (window/main_thread_beat.hpp). Each document
// request of the main frame is judged here just before it is sent (redirect hops
// included), so a refused target never receives a request, not even a form's
// POST. Sub-frames load whatever they load, but no link ping leaves.
#include <gio/gunixfdlist.h>
#include <webkit2/webkit-web-extension.h>

#include <unistd.h>

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "host/gtk/gtk_guard_protocol.hpp"
#include "host/gtk/gtk_main_thread_beat.hpp"
#include "host/gtk/webext/gtk_frame_origin.hpp"
#include "host/gtk/webext/gtk_permission_calls.hpp"
#include "shell/external_opener.hpp"
#include "support/trace.hpp"
#include "url/url.hpp"
#include "window/navigation_facts.hpp"
#include "window/navigation_policy.hpp"
#include "product/navigation_settings.hpp"

namespace {

// The policy's hand-off, seen from the web process: it cannot open anything here,
// so it tells the view, which hands the URL to the system.
class ReportToView final : public sanvir::ExternalOpener {
 public:
  WebKitWebPage* page = nullptr;
  std::string started_with;  // the URL the navigation being judged started with
  sanvir::OpenResult open_url(std::string_view target, std::optional<std::string_view>) override {
    std::string text(target);
    WebKitUserMessage* message = webkit_user_message_new(
        sanvir::kRefusedMessage, g_variant_new(sanvir::kRefusedMessageType, text.c_str(), started_with.c_str()));
    webkit_web_page_send_message_to_view(page, message, nullptr, nullptr, nullptr);
    return {};
  }
  sanvir::OpenResult reveal_item_in_dir(const std::vector<std::string>&) override { return {}; }
};

std::shared_ptr<ReportToView> reporter;
std::unique_ptr<sanvir::NavigationPolicy> policy;

// The first hop's URL of the main frame's navigation under way, by page.
std::map<guint64, std::string> navigation_start;

gboolean on_send_request(WebKitWebPage* page, WebKitURIRequest* request, WebKitURIResponse* redirected, gpointer) {
  SoupMessageHeaders* headers = webkit_uri_request_get_http_headers(request);
  // Hyperlink auditing (<a ping>) would tell another host about a click that the
  // window may refuse and hand to the browser: such requests never leave.
  if (headers && soup_message_headers_get_one(headers, "Ping-To")) return TRUE;

  const char* uri = webkit_uri_request_get_uri(request);
  const char* dest = headers ? soup_message_headers_get_one(headers, "Sec-Fetch-Dest") : nullptr;
  const char* page_uri = webkit_web_page_get_uri(page);
  const char* previous = redirected ? webkit_uri_response_get_uri(redirected) : nullptr;
  sanvir::DocumentRequestFacts facts{dest ? std::optional<std::string_view>(dest) : std::nullopt,
                                     uri ? uri : "", previous ? previous : "", page_uri ? page_uri : ""};
  if (!sanvir::is_main_frame_document(facts)) return FALSE;

  std::string& started_with = navigation_start[webkit_web_page_get_id(page)];
  if (!redirected) started_with = uri ? uri : "";
  reporter->page = page;
  reporter->started_with = started_with;
  // A target our parser rejects is refused and handed nowhere.
  if (policy->judge_navigation_text(uri ? uri : "")) return FALSE;
  // Returning TRUE would replace the current page with an empty one on a first hop;
  // sending the request to a scheme that fails at once keeps the page as it was.
  webkit_uri_request_set_uri(request, sanvir::kRefusedTarget);
  return FALSE;
}

// The first text field that takes the focus in any frame: the view turns
// spelling on then (its dictionaries are several MiB). A capturing listener on
// each document's window, put there before the page's own scripts run; it keeps
// the native report to itself, so a page can neither reach it nor call it. It
// lives in the page's world: a world of its own would put one more global object
// on the process's script heap for every frame. Once reported, documents made
// after that get nothing.
constexpr const char* kEditingWatch = R"JS(
(function (report) {
  'use strict';
  var done = false;
  addEventListener('focusin', function (e) {
    if (done) return;
    var t = e.target;
    if (!t || !(t.isContentEditable || t.localName === 'textarea' || t.localName === 'input')) return;
    done = true;
    report();
  }, true);
})
)JS";

bool editing_reported = false;
WebKitWebExtension* the_extension = nullptr;

void on_editing(gpointer page_id) {
  if (editing_reported || !the_extension) return;
  WebKitWebPage* page = webkit_web_extension_get_page(the_extension, GPOINTER_TO_SIZE(page_id));
  if (!page) return;
  editing_reported = true;
  webkit_web_page_send_message_to_view(page, webkit_user_message_new(sanvir::kEditingBegan, nullptr), nullptr,
                                       nullptr, nullptr);
}

void watch_editing(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame) {
  if (editing_reported) return;
  JSCContext* context = webkit_frame_get_js_context_for_script_world(frame, world);
  if (!context) return;
  JSCValue* report = jsc_value_new_function(context, nullptr, G_CALLBACK(on_editing),
                                            GSIZE_TO_POINTER(webkit_web_page_get_id(page)), nullptr, G_TYPE_NONE, 0);
  sanvir::call_script(context, kEditingWatch, {report});
  g_object_unref(report);
  g_object_unref(context);
}

// Reported before the frame's first script can ask for anything: its new-window
// requests reach the view after this message, on the same channel.
void on_window_object_cleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame, gpointer) {
  watch_editing(world, page, frame);
  if (webkit_frame_is_main_frame(frame)) return;
  const char* top = webkit_web_page_get_uri(page);
  const char* uri = webkit_frame_get_uri(frame);
  if (!top || !sanvir::frame_speaks_as_top(uri ? uri : "", sanvir::frame_origin(frame, ""), top)) return;
  webkit_web_page_send_message_to_view(
      page, webkit_user_message_new(sanvir::kFrameSpeaksAsTop, g_variant_new(sanvir::kFrameSpeaksAsTopType, top)),
      nullptr, nullptr, nullptr);
}

// The process's beat, kept in the memory its newest page's view handed over,
// and that memory's number.
sanvir::BeatKeeper* beat = nullptr;
guint64 beat_number = 0;

void on_beat_memory(GObject* page, GAsyncResult* result, gpointer) {
  WebKitUserMessage* reply = webkit_web_page_send_message_to_view_finish(WEBKIT_WEB_PAGE(page), result, nullptr);
  if (!reply) return;  // a view that keeps no beat
  GUnixFDList* fds = webkit_user_message_get_fd_list(reply);
  GVariant* params = webkit_user_message_get_parameters(reply);
  const int fd = fds && g_unix_fd_list_get_length(fds) == 1 ? g_unix_fd_list_get(fds, 0, nullptr) : -1;
  if (fd >= 0 && params && g_variant_is_of_type(params, G_VARIANT_TYPE(sanvir::kBeatNumberType))) {
    if (!beat) beat = new sanvir::BeatKeeper(g_main_context_default());
    if (beat->use(fd)) g_variant_get(params, "(t)", &beat_number);
  } else if (fd >= 0) {
    close(fd);
  }
  g_object_unref(reply);
}

gboolean on_view_message(WebKitWebPage*, WebKitUserMessage* message, gpointer) {
  if (g_strcmp0(webkit_user_message_get_name(message), sanvir::kBeatWhich) != 0) return FALSE;
  webkit_user_message_send_reply(message, webkit_user_message_new(sanvir::kBeatWhich, g_variant_new("(t)", beat_number)));
  return TRUE;
}

void on_page_created(WebKitWebExtension*, WebKitWebPage* page, gpointer) {
  g_signal_connect(page, "send-request", G_CALLBACK(on_send_request), nullptr);
  g_signal_connect(page, "user-message-received", G_CALLBACK(on_view_message), nullptr);
  webkit_web_page_send_message_to_view(page, webkit_user_message_new(sanvir::kBeatWanted, nullptr), nullptr,
                                       on_beat_memory, nullptr);
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension* extension) {
  the_extension = extension;
  reporter = std::make_shared<ReportToView>();
  policy = std::make_unique<sanvir::NavigationPolicy>(sanvir::shipped_navigation_settings(), reporter);
  g_signal_connect(extension, "page-created", G_CALLBACK(on_page_created), nullptr);
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared", G_CALLBACK(on_window_object_cleared),
                   nullptr);
  sanvir::report_permission_calls(extension);
  sanvir::trace_mark("extensions-loaded");
}
