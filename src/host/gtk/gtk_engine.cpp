#include "host/gtk/gtk_engine.hpp"

#include <gdk/gdkkeysyms.h>
#include <glib/gstdio.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "assets/asset_store.hpp"
#include "assets/resolve.hpp"
#include "host/gtk/gtk_engine_variables.hpp"
#include "host/gtk/gtk_find_bar.hpp"
#include "host/gtk/gtk_print.hpp"
#include "host/gtk/gtk_sandbox.hpp"
#include "window/download_names.hpp"
#include "window/engine_environment.hpp"
#include "product/navigation_settings.hpp"
#include "shell/local_origin.hpp"
#include "support/trace.hpp"

#ifndef SANVIR_WEBEXT_INSTALL_DIR
#define SANVIR_WEBEXT_INSTALL_DIR "/usr/lib/sanvir-desktop/webext"
#endif

namespace sanvir {
namespace {

constexpr const char* kWebExtensionFile = "libsanvir-navigation-guard.so";

std::string os_error_text(int code) {
  return with_os_error_code(g_strerror(code), static_cast<std::uint32_t>(code));
}

Result<void> make_folder(const std::string& path) {
  if (g_mkdir_with_parents(path.c_str(), 0700) != 0) return fail(os_error_text(errno));
  if (access(path.c_str(), W_OK | X_OK) != 0) return fail(os_error_text(errno));
  return {};
}

// The navigation guard lives beside the executable in a build tree and under the
// library folder once installed; looked up once per process.
const std::string& web_extension_dir() {
  static const std::string dir = [] {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
      auto beside = exe.parent_path() / "webext";
      if (std::filesystem::exists(beside / kWebExtensionFile, ec)) return beside.string();
    }
    return std::string(SANVIR_WEBEXT_INSTALL_DIR);
  }();
  return dir;
}

std::string download_folder() {
  const char* dir = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  if (dir && *dir) return dir;
  return (std::filesystem::path(g_get_home_dir()) / "Downloads").string();
}

void on_initialize_extensions(WebKitWebContext* context, gpointer data) {
  const auto* dir = static_cast<const std::string*>(data);
  webkit_web_context_set_web_extensions_directory(context, dir->c_str());
}

// WebKitGTK writes a running download to "<destination>.wkdownload" and renames
// it at the end. Neither that file nor the empty one it puts at the destination
// exists when the next download's name is chosen a moment later.
DownloadNames& download_names() {
  static DownloadNames names(".wkdownload");
  return names;
}

constexpr const char* kHeldName = "sanvir-held-name";

// The name stays held while the download object carries its ticket: until the
// download finished or failed, or the object went away without either.
void release_name(WebKitDownload* download, gpointer) { g_object_set_data(G_OBJECT(download), kHeldName, nullptr); }

// The engine's suggestion, with the document's own name for a save from the
// built-in PDF viewer, which suggests "document.pdf" for every document.
std::string suggested_name(WebKitDownload* download, const gchar* suggested) {
  std::string name = suggested ? suggested : "";
  // The viewer hands its document over as a blob of its own origin.
  const char* from = webkit_uri_request_get_uri(webkit_download_get_request(download));
  if (!from || !g_str_has_prefix(from, "blob:webkit-pdfjs-viewer:")) return name;
  WebKitWebView* view = webkit_download_get_web_view(download);
  WebKitWebResource* page = view ? webkit_web_view_get_main_resource(view) : nullptr;
  WebKitURIResponse* response = page ? webkit_web_resource_get_response(page) : nullptr;
  if (!response) return name;
  auto text = [](const gchar* s) { return std::string(s ? s : ""); };
  return pdf_viewer_save_name(name, text(webkit_uri_response_get_mime_type(response)),
                              text(webkit_web_resource_get_uri(page)),
                              text(webkit_uri_response_get_suggested_filename(response)));
}

gboolean on_decide_destination(WebKitDownload* download, gchar* suggested, gpointer) {
  std::string folder = download_folder();
  g_mkdir_with_parents(folder.c_str(), 0700);
  auto choice = download_names().choose(folder, suggested_name(download, suggested), [&](const std::string& n) {
    // A name that cannot be looked at counts as free: the engine then fails to
    // create it, and the download fails, rather than every name being taken.
    std::error_code ec;
    const auto type = std::filesystem::symlink_status(std::filesystem::path(folder) / n, ec).type();
    return !ec && type != std::filesystem::file_type::not_found;
  });
  g_object_set_data_full(G_OBJECT(download), kHeldName, new DownloadNames::Ticket(choice.ticket), [](gpointer p) {
    auto* ticket = static_cast<DownloadNames::Ticket*>(p);
    download_names().release(*ticket);
    delete ticket;
  });
  g_signal_connect(download, "failed", G_CALLBACK(+[](WebKitDownload* d, GError*, gpointer) { release_name(d, nullptr); }),
                   nullptr);
  g_signal_connect(download, "finished", G_CALLBACK(release_name), nullptr);
  webkit_download_set_allow_overwrite(download, FALSE);
  // This API takes a file system path (not a URI) for the destination.
  std::string path = (std::filesystem::path(folder) / choice.name).string();
  webkit_download_set_destination(download, path.c_str());
  return TRUE;
}

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer) {
  g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), nullptr);
}

void answer_local(WebKitURISchemeRequest* request, gpointer data) {
  const auto* assets = static_cast<const AssetStore*>(data);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  static const std::string origin = origin_text(kLinuxLocalOrigin);
  AssetResponse answer = resolve(*assets, origin, uri ? uri : "");
  GBytes* bytes = g_bytes_new(answer.body.data(), answer.body.size());
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(answer.body.size()));
  webkit_uri_scheme_response_set_status(response, answer.status, nullptr);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : answer.headers) {
    soup_message_headers_append(headers, name.c_str(), value.c_str());
    if (g_ascii_strcasecmp(name.c_str(), "Content-Type") == 0)
      webkit_uri_scheme_response_set_content_type(response, value.c_str());
  }
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

void answer_refused(WebKitURISchemeRequest* request, gpointer) {
  GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_CANCELLED, "navigation refused");
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

bool desktop_prefers_dark() {
  GSettingsSchemaSource* source = g_settings_schema_source_get_default();
  if (!source) return false;
  GSettingsSchema* schema = g_settings_schema_source_lookup(source, "org.gnome.desktop.interface", TRUE);
  if (!schema) return false;
  bool dark = false;
  if (g_settings_schema_has_key(schema, "color-scheme")) {
    GSettings* settings = g_settings_new("org.gnome.desktop.interface");
    gchar* scheme = g_settings_get_string(settings, "color-scheme");
    dark = g_strcmp0(scheme, "prefer-dark") == 0;
    g_free(scheme);
    g_object_unref(settings);
  }
  g_settings_schema_unref(schema);
  return dark;
}

// Whether the machine has a GPU that can render for this user: a DRM render node
// (/dev/dri/renderD*) it may open. Without one the engine's GL is software
// (llvmpipe), which composits more slowly than the engine paints without it and
// holds some 80 MiB more in the web process.
bool gpu_rendering_available() {
  GDir* dir = g_dir_open("/dev/dri", 0, nullptr);
  if (!dir) return false;
  bool found = false;
  while (const gchar* name = g_dir_read_name(dir)) {
    if (!g_str_has_prefix(name, "renderD")) continue;
    std::string path = std::string("/dev/dri/") + name;
    if (access(path.c_str(), R_OK | W_OK) == 0) {
      found = true;
      break;
    }
  }
  g_dir_close(dir);
  return found;
}

std::vector<std::string> locale_names() {
  std::vector<std::string> names;
  for (const gchar* const* n = g_get_language_names(); n && *n; ++n) names.emplace_back(*n);
  return names;
}

void set_spell_checking(WebKitWebContext* web) {
  std::vector<std::string> spelling = spell_checking_languages(locale_names());
  std::vector<const gchar*> spelling_c;
  for (const auto& l : spelling) spelling_c.push_back(l.c_str());
  spelling_c.push_back(nullptr);
  webkit_web_context_set_spell_checking_enabled(web, TRUE);
  webkit_web_context_set_spell_checking_languages(web, spelling_c.data());
  trace_mark("spell-checking-set");
}

}  // namespace

std::string user_language() { return preferred_language(locale_names()); }

Result<ProfileFolders> prepare_profile(const std::string& identifier) {
  ProfileFolders folders = profile_folders(identifier);
  if (auto made = make_folder(folders.data); !made) return std::unexpected(made.error());
  if (auto made = make_folder(folders.cache); !made) return std::unexpected(made.error());
  return folders;
}

void prepare_engine_environment() {
  if (!gpu_rendering_available()) set_engine_only_variable("WEBKIT_DISABLE_DMABUF_RENDERER", "1");
}

ProfileFolders profile_folders(const std::string& identifier) {
  return {(std::filesystem::path(g_get_user_data_dir()) / identifier).string(),
          (std::filesystem::path(g_get_user_cache_dir()) / identifier).string()};
}

WebKitWebContext* make_web_context(const ProfileFolders& profile, const AppContext& context) {
  WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
      "base-data-directory", profile.data.c_str(), "base-cache-directory", profile.cache.c_str(), nullptr);
  WebKitWebContext* web = webkit_web_context_new_with_website_data_manager(data);
  g_object_unref(data);

  g_signal_connect(web, "initialize-web-extensions", G_CALLBACK(on_initialize_extensions),
                   const_cast<std::string*>(&web_extension_dir()));
  // Inside the engine's sandbox a web process sees only the system's folders:
  // the guard's folder (a build tree's, say) is shown to it read-only. Set
  // before anything of the context starts.
  if (enable_content_sandbox(web))
    webkit_web_context_add_path_to_sandbox(web, web_extension_dir().c_str(), TRUE);

  std::string language = user_language();
  const gchar* languages[] = {language.c_str(), nullptr};
  webkit_web_context_set_preferred_languages(web, languages);

  if (context.assets)
    webkit_web_context_register_uri_scheme(web, std::string(kLinuxLocalOrigin.scheme).c_str(), answer_local,
                                           const_cast<AssetStore*>(context.assets), nullptr);
  webkit_web_context_register_uri_scheme(web, kRefusedScheme, answer_refused, nullptr, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web);
  webkit_security_manager_register_uri_scheme_as_secure(security, std::string(kLinuxLocalOrigin.scheme).c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, std::string(kLinuxLocalOrigin.scheme).c_str());

  g_signal_connect(web, "download-started", G_CALLBACK(on_download_started), nullptr);
  return web;
}

void start_web_context(WebKitWebContext* web, const ProfileFolders& profile) {
  // Cookies outlive the process only with persistent storage set explicitly.
  std::string cookies = (std::filesystem::path(profile.data) / "cookies.sqlite").string();
  webkit_cookie_manager_set_persistent_storage(
      webkit_website_data_manager_get_cookie_manager(webkit_web_context_get_website_data_manager(web)),
      cookies.c_str(), WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
  // The network process starts here and looks the platform up while the window
  // and the web process are being made.
  webkit_web_context_prefetch_dns(web, std::string(kPlatformDomain).c_str());
}

bool web_extension_present() {
  return std::filesystem::exists(std::filesystem::path(web_extension_dir()) / kWebExtensionFile);
}

WebKitWebView* make_web_view(WebKitWebContext* context, WebKitUserContentManager* content,
                             const MainWindowSpec& spec) {
  WebKitSettings* settings = webkit_settings_new();
  g_object_set(settings,
               "user-agent", spec.user_agent.c_str(),
               "enable-developer-extras", FALSE,
               "enable-javascript", TRUE,
               // Scripted popups must reach the new-window hook, which opens none.
               "javascript-can-open-windows-automatically", TRUE,
               "allow-top-navigation-to-data-urls", TRUE,
               // Quirks would send some hosts (the sign-in host among them) another user agent.
               "enable-site-specific-quirks", FALSE,
               "media-playback-requires-user-gesture", FALSE,
               "enable-back-forward-navigation-gestures", FALSE,
               // Microphone, camera and screen sharing, each asked of the user first.
               "enable-media-stream", TRUE,
               nullptr);
  // Composited with the GPU where there is one; painted without compositing where
  // GL would only be software. Video, audio, WebRTC and PDF work either way.
  if (!gpu_rendering_available())
    g_object_set(settings, "hardware-acceleration-policy", WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER, nullptr);
  // Media starts with its sound on, without a gesture; the engine's default would
  // only let it start muted.
  WebKitWebsitePolicies* policies = webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr);
  // Left as the engine has them, because they already give what the user should
  // meet: Ctrl+wheel and the zoom keys do not zoom (WebKitGTK binds neither), there
  // is no hover bubble (the engine draws none; mouse-target-changed goes unheard),
  // the context menu is the engine's and shows no inspect item without developer
  // extras, permission requests and clipboard reads get the engine's default answer
  // (no handler here), and dropped files go to the page, whose drop handlers and
  // file inputs receive them as in a browser. A touch-screen pinch is the engine's
  // own gesture and has no setting in this API.

  if (desktop_prefers_dark())
    g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", TRUE, nullptr);

  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                                            content, "settings", settings, "website-policies", policies, nullptr));
  g_object_unref(settings);
  g_object_unref(policies);
  // Spelling is checked in the user's languages that have a dictionary installed;
  // the engine passes over the others, and with none there is simply no checking.
  // The spell checker and its dictionaries (several MiB) are loaded when a text
  // field of any frame first takes the focus, not before: most pages have none.
  // The web extension reports the first text field that takes the focus.
  g_signal_connect(view, "user-message-received",
                   G_CALLBACK(+[](WebKitWebView* v, WebKitUserMessage* message, gpointer data) -> gboolean {
                     if (g_strcmp0(webkit_user_message_get_name(message), kEditingBegan) != 0) return FALSE;
                     auto* web = static_cast<WebKitWebContext*>(data);
                     g_signal_handlers_disconnect_matched(v, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, web);
                     if (!webkit_web_context_get_spell_checking_enabled(web)) set_spell_checking(web);
                     return TRUE;
                   }),
                   context);
  GdkRGBA background{spec.background_color.r / 255.0, spec.background_color.g / 255.0,
                     spec.background_color.b / 255.0, spec.background_color.a / 255.0};
  webkit_web_view_set_background_color(view, &background);
  // The view is what a screen reader hears has the focus when the page has it
  // (the engine's document reports no focus of its own then): named by the
  // page's title. Named from the start, as ATK tells no one of a first name.
  atk_object_set_name(gtk_widget_get_accessible(GTK_WIDGET(view)), "");
  g_signal_connect(view, "notify::title", G_CALLBACK(+[](GObject* object, GParamSpec*, gpointer) {
                     const char* title = webkit_web_view_get_title(WEBKIT_WEB_VIEW(object));
                     atk_object_set_name(gtk_widget_get_accessible(GTK_WIDGET(object)), title ? title : "");
                   }),
                   nullptr);
  return view;
}

void connect_history_buttons(WebKitWebView* view) {
  g_signal_connect(view, "button-press-event", G_CALLBACK(+[](GtkWidget* w, GdkEventButton* event, gpointer) -> gboolean {
                     // The mouse's back (8) and forward (9) buttons, as browsers take them.
                     if (event->type != GDK_BUTTON_PRESS || (event->button != 8 && event->button != 9)) return FALSE;
                     auto* view = WEBKIT_WEB_VIEW(w);
                     if (event->button == 8 && webkit_web_view_can_go_back(view)) webkit_web_view_go_back(view);
                     if (event->button == 9 && webkit_web_view_can_go_forward(view)) webkit_web_view_go_forward(view);
                     return TRUE;
                   }),
                   nullptr);
}

void trace_start_up(WebKitWebView* view, GtkWidget* window) {
  if (!trace_on()) return;
  // Each handler marks its step once and then disconnects itself.
  g_signal_connect(webkit_web_view_get_context(view), "initialize-web-extensions",
                   G_CALLBACK(+[](WebKitWebContext* c, gpointer) {
                     trace_mark("web-process-starting");
                     g_signal_handlers_disconnect_matched(c, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr,
                                                          GINT_TO_POINTER(1));
                   }),
                   GINT_TO_POINTER(1));
  g_signal_connect(window, "map-event", G_CALLBACK(+[](GtkWidget* w, GdkEvent*, gpointer) -> gboolean {
                     trace_mark("window-mapped");
                     g_signal_handlers_disconnect_matched(w, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr,
                                                          GINT_TO_POINTER(2));
                     return FALSE;
                   }),
                   GINT_TO_POINTER(2));
  g_signal_connect(view, "resource-load-started",
                   G_CALLBACK(+[](WebKitWebView* v, WebKitWebResource* resource, WebKitURIRequest*, gpointer) {
                     trace_mark("first-resource-load");
                     g_signal_connect(resource, "sent-request",
                                      G_CALLBACK(+[](WebKitWebResource* r, WebKitURIRequest*, WebKitURIResponse*,
                                                     gpointer) {
                                        trace_mark("first-request-sent");
                                        g_signal_handlers_disconnect_matched(r, G_SIGNAL_MATCH_DATA, 0, 0, nullptr,
                                                                             nullptr, GINT_TO_POINTER(3));
                                      }),
                                      GINT_TO_POINTER(3));
                     g_signal_handlers_disconnect_matched(v, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr,
                                                          GINT_TO_POINTER(4));
                   }),
                   GINT_TO_POINTER(4));
  g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView* v, WebKitLoadEvent event, gpointer) {
                     if (event == WEBKIT_LOAD_COMMITTED) {
                       trace_mark("load-committed");
                       // The first frame drawn after the commit shows the page's own content.
                       g_signal_connect_after(v, "draw", G_CALLBACK(+[](GtkWidget* w, cairo_t*, gpointer) -> gboolean {
                                                trace_mark("first-paint");
                                                g_signal_handlers_disconnect_matched(w, G_SIGNAL_MATCH_DATA, 0, 0,
                                                                                     nullptr, nullptr,
                                                                                     GINT_TO_POINTER(6));
                                                return FALSE;
                                              }),
                                              GINT_TO_POINTER(6));
                     } else if (event == WEBKIT_LOAD_FINISHED) {
                       trace_mark("load-finished");
                       g_signal_handlers_disconnect_matched(v, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr,
                                                            GINT_TO_POINTER(5));
                     }
                   }),
                   GINT_TO_POINTER(5));
}

namespace {
guint key_modifiers(const GdkEventKey* event) {
  return event->state & (GDK_CONTROL_MASK | GDK_SHIFT_MASK | GDK_MOD1_MASK | GDK_SUPER_MASK);
}
}  // namespace

bool is_print_key(const GdkEventKey* event) {
  return key_modifiers(event) == GDK_CONTROL_MASK && gdk_keyval_to_lower(event->keyval) == GDK_KEY_p;
}

gboolean handle_engine_key(WebKitWebView* view, GtkFindBar& find_bar, GdkEventKey* event,
                           const std::function<void()>& print) {
  if (!view) return FALSE;
  const guint mods = key_modifiers(event);
  const guint key = gdk_keyval_to_lower(event->keyval);
  if (mods == GDK_CONTROL_MASK && key == GDK_KEY_f) {
    find_bar.open();
    return TRUE;
  }
  if (event->keyval == GDK_KEY_Escape && find_bar.is_open()) {
    find_bar.close();
    return TRUE;
  }
  if (is_print_key(event)) {
    print();
    return TRUE;
  }
  if ((mods == 0 && event->keyval == GDK_KEY_F5) || (mods == GDK_CONTROL_MASK && key == GDK_KEY_r)) {
    webkit_web_view_reload(view);
    return TRUE;
  }
  if (mods == GDK_MOD1_MASK && event->keyval == GDK_KEY_Left) {
    webkit_web_view_go_back(view);
    return TRUE;
  }
  if (mods == GDK_MOD1_MASK && event->keyval == GDK_KEY_Right) {
    webkit_web_view_go_forward(view);
    return TRUE;
  }
  return FALSE;
}

}  // namespace sanvir
