/*
 * Hands URLs, files and folders to other programs through GIO and GLib, and reveals items through
 * the desktop's file manager. Both launch routes strip the engine-only variables first:
 * default-handler launches through a launch context, a named program through an environment array.
 * Folder opening goes through the same synchronous default-handler launch, and revealing falls
 * back to it. The synchronous entry points return failures as OpenError, while the detached launch
 * drops them.
 */
#include "host/gtk/gtk_opener.hpp"

#include "host/gtk/gtk_engine_variables.hpp"
#include "opener/page_commands.hpp"

#include <gio/gio.h>
#include <glib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>

namespace sanvir {
namespace {

// Takes ownership of the error and frees it once the message is copied, so the caller must not
// touch it afterwards. Null is accepted and gives a generic text.
OpenError from_gerror(GError* error) {
  OpenError e{error ? error->message : "unknown error", std::nullopt};
  if (error) g_error_free(error);
  return e;
}

// The code travels beside the text: the page command adds " (os error N)" itself.
OpenError from_errno(int code) { return OpenError{g_strerror(code), static_cast<std::uint32_t>(code)}; }

// What a started program gets: this process's environment without the
// variables that are meant for the engine alone.
GAppLaunchContext* launch_context() {
  GAppLaunchContext* context = g_app_launch_context_new();
  for (const auto& name : engine_only_variables()) g_app_launch_context_unsetenv(context, name.c_str());
  return context;
}

// The same filtering as launch_context(), in the form g_spawn_async takes. The caller owns the
// array and releases it with g_strfreev.
gchar** launch_environment() {
  gchar** env = g_get_environ();
  for (const auto& name : engine_only_variables()) env = g_environ_unsetenv(env, name.c_str());
  return env;
}

OpenResult launch_default(const std::string& uri) {
  GError* error = nullptr;
  GAppLaunchContext* context = launch_context();
  const gboolean launched = g_app_info_launch_default_for_uri(uri.c_str(), context, &error);
  g_object_unref(context);
  if (!launched) return std::unexpected(from_gerror(error));
  return {};
}

// The path becomes a file URI first, because the default-handler launch takes URIs.
OpenResult open_folder(const std::string& path) {
  GFile* file = g_file_new_for_path(path.c_str());
  char* uri = g_file_get_uri(file);
  auto result = launch_default(uri);
  g_free(uri);
  g_object_unref(file);
  return result;
}

}  // namespace

OpenResult GtkOpener::open_url(std::string_view target, std::optional<std::string_view> program) {
  std::string text(target);
  if (program) {
    // The target is one argument of its own: nothing is parsed by a shell.
    std::string prog(*program);
    gchar* argv[] = {prog.data(), text.data(), nullptr};
    GError* error = nullptr;
    gchar** env = launch_environment();
    // Success means only that the program started; its exit status is not seen here. Without
    // G_SPAWN_DO_NOT_REAP_CHILD, GLib reaps the child itself.
    const gboolean spawned = g_spawn_async(nullptr, argv, env,
                                           GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_STDIN_FROM_DEV_NULL), nullptr,
                                           nullptr, nullptr, &error);
    g_strfreev(env);
    if (!spawned) return std::unexpected(from_gerror(error));
    return {};
  }
  // An existing directory is opened as a folder, a relative one being resolved against the working
  // directory. If that fails, the text is still tried as given below.
  if (!text.empty() && g_file_test(text.c_str(), G_FILE_TEST_IS_DIR)) {
    if (open_folder(std::filesystem::absolute(text).string())) return {};
  }
  return launch_default(text);
}

void GtkOpener::open_url_detached(std::string_view target) {
  const std::string text(target);
  GAppLaunchContext* context = launch_context();
  g_app_info_launch_default_for_uri_async(
      text.c_str(), context, nullptr,
      +[](GObject*, GAsyncResult* result, gpointer) {
        GError* error = nullptr;
        if (!g_app_info_launch_default_for_uri_finish(result, &error)) g_error_free(error);
      },
      nullptr);
  g_object_unref(context);  // the launch holds its own reference
}

OpenResult GtkOpener::reveal_item_in_dir(const std::vector<std::string>& paths) {
  if (paths.empty()) return {};
  std::vector<std::pair<std::string, std::string>> parent_and_path;
  // Every path is checked before anything is shown, so one bad path fails the whole call with no
  // window opened.
  for (const auto& p : paths) {
    if (auto bad = check_reveal_path_text(p)) return std::unexpected(*bad);
    std::error_code ec;
    auto abs = std::filesystem::absolute(p, ec).lexically_normal();
    if (ec) return std::unexpected(from_errno(ec.value()));
    // A trailing slash leaves an empty filename: "/a/b/" becomes "/a/b", whose parent is "/a". The
    // root has no relative part, so it stays as it is and is refused below.
    if (abs.filename().empty() && abs.has_relative_path()) abs = abs.parent_path();
    if (!std::filesystem::exists(abs, ec))
      return std::unexpected(OpenError{std::string(reveal_text::kMissing), std::nullopt});
    if (!abs.has_relative_path()) return std::unexpected(OpenError{reveal_text::no_parent(p), std::nullopt});
    parent_and_path.emplace_back(abs.parent_path().string(), abs.string());
  }
  auto groups = group_by_parent(parent_and_path);

  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  // A missing session bus is not fatal: each group then opens its parent folder. The error must be
  // null again before the calls below reuse it.
  if (error) g_clear_error(&error);
  for (auto& [parent, items] : groups) {
    bool shown = false;
    if (bus) {
      GVariantBuilder uris;
      g_variant_builder_init(&uris, G_VARIANT_TYPE("as"));
      for (auto& item : items) {
        char* uri = g_filename_to_uri(item.c_str(), nullptr, nullptr);
        if (uri) g_variant_builder_add(&uris, "s", uri);
        g_free(uri);
      }
      // One blocking call per parent folder, waiting at most 5000 ms. g_variant_new consumes the
      // builder, and the call takes over the floating parameters, so neither is freed here.
      GVariant* reply = g_dbus_connection_call_sync(
          bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
          "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(ass)", &uris, ""), nullptr,
          G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
      if (reply) {
        shown = true;
        g_variant_unref(reply);
      }
      g_clear_error(&error);
    }
    // No file manager on the bus: open the folder itself; a failure here is ignored
    // like a failed ShowItems, and the next group follows.
    if (!shown) (void)open_folder(parent);
  }
  if (bus) g_object_unref(bus);
  return {};
}

}  // namespace sanvir
