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
#include "host/gtk/gtk_find_bar.hpp"
#include "host/gtk/gtk_print.hpp"
#include "window/download_names.hpp"
#include "window/engine_environment.hpp"
#include "product/navigation_settings.hpp"
#include "shell/local_origin.hpp"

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

gboolean on_decide_destination(WebKitDownload* download, gchar* suggested, gpointer) {
  std::string folder = download_folder();
  g_mkdir_with_parents(folder.c_str(), 0700);
  auto choice = download_names().choose(folder, suggested ? suggested : "", [&](const std::string& n) {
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

std::vector<std::string> locale_names() {
  std::vector<std::string> names;
  for (const gchar* const* n = g_get_language_names(); n && *n; ++n) names.emplace_back(*n);
  return names;
}

}  // namespace

std::string user_language() { return preferred_language(locale_names()); }

Result<ProfileFolders> prepare_profile(const std::string& identifier) {
  ProfileFolders folders{(std::filesystem::path(g_get_user_data_dir()) / identifier).string(),
                         (std::filesystem::path(g_get_user_cache_dir()) / identifier).string()};
  if (auto made = make_folder(folders.data); !made) return std::unexpected(made.error());
  if (auto made = make_folder(folders.cache); !made) return std::unexpected(made.error());
  return folders;
}

WebKitWebContext* make_web_context(const ProfileFolders& profile, const AppContext& context) {
  WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
      "base-data-directory", profile.data.c_str(), "base-cache-directory", profile.cache.c_str(), nullptr);
  // Cookies outlive the process only with persistent storage set explicitly.
  std::string cookies = (std::filesystem::path(profile.data) / "cookies.sqlite").string();
  webkit_cookie_manager_set_persistent_storage(webkit_website_data_manager_get_cookie_manager(data),
                                               cookies.c_str(), WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
  WebKitWebContext* web = webkit_web_context_new_with_website_data_manager(data);
  g_object_unref(data);

  g_signal_connect(web, "initialize-web-extensions", G_CALLBACK(on_initialize_extensions),
                   const_cast<std::string*>(&web_extension_dir()));
  // Inside the engine's sandbox a web process sees only the system's folders:
  // the guard's folder (a build tree's, say) is shown to it read-only.
  webkit_web_context_add_path_to_sandbox(web, web_extension_dir().c_str(), TRUE);

  std::string language = user_language();
  const gchar* languages[] = {language.c_str(), nullptr};
  webkit_web_context_set_preferred_languages(web, languages);
  // Spelling is checked in the user's languages that have a dictionary installed;
  // the engine passes over the others, and with none there is simply no checking.
  std::vector<std::string> spelling = spell_checking_languages(locale_names());
  std::vector<const gchar*> spelling_c;
  for (const auto& l : spelling) spelling_c.push_back(l.c_str());
  spelling_c.push_back(nullptr);
  webkit_web_context_set_spell_checking_enabled(web, TRUE);
  webkit_web_context_set_spell_checking_languages(web, spelling_c.data());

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
  GdkRGBA background{spec.background_color.r / 255.0, spec.background_color.g / 255.0,
                     spec.background_color.b / 255.0, spec.background_color.a / 255.0};
  webkit_web_view_set_background_color(view, &background);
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
