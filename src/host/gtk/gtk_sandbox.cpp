#include "host/gtk/gtk_sandbox.hpp"

#include <sys/un.h>

#include <cstring>
#include <future>
#include <string>

namespace sanvir {
namespace {

// Where the engine looks for them; it runs no other.
constexpr const char* kBubblewrap = "/usr/bin/bwrap";

// The engine's bus proxies listen on sockets in the runtime folder, named like
// this; a socket's path has to fit a socket address.
constexpr const char* kLongestProxySocket = "/webkitgtk/a11y-proxy-XXXXXX";

// Why the sandbox cannot start here, or empty when it can: bubblewrap is run
// once as the engine would run it, in new namespaces. (The engine ends the
// whole application when a sandboxed process fails to start.)
std::string sandbox_unavailable() {
  if (!g_file_test(kBubblewrap, G_FILE_TEST_IS_EXECUTABLE)) return "bubblewrap is not installed";
  const std::string socket = std::string(g_get_user_runtime_dir()) + kLongestProxySocket;
  if (socket.size() >= sizeof(sockaddr_un{}.sun_path)) return "the runtime folder's path is too long for its sockets";
  // The bus proxy binds the session bus's socket; one that is not there stops it.
  if (const char* bus = g_getenv("DBUS_SESSION_BUS_ADDRESS"); bus && g_str_has_prefix(bus, "unix:path=")) {
    std::string path(bus + std::strlen("unix:path="));
    path = path.substr(0, path.find_first_of(",;"));
    if (!g_file_test(path.c_str(), G_FILE_TEST_EXISTS)) return "the session bus " + path + " is not there";
  }
  const gchar* argv[] = {kBubblewrap, "--ro-bind", "/", "/", "--unshare-pid", "--unshare-ipc", "--unshare-uts",
                         "--unshare-net", "--die-with-parent", "/bin/true", nullptr};
  gchar* errors = nullptr;
  gint status = 0;
  GError* error = nullptr;
  const gboolean ran = g_spawn_sync(nullptr, const_cast<gchar**>(argv), nullptr, G_SPAWN_STDOUT_TO_DEV_NULL,
                                    nullptr, nullptr, nullptr, &errors, &status, &error);
  std::string why;
  if (!ran)
    why = error ? error->message : "bubblewrap could not be run";
  else if (!g_spawn_check_wait_status(status, nullptr))
    why = errors && *errors ? g_strstrip(errors) : "bubblewrap could not create its namespaces";
  g_free(errors);
  if (error) g_error_free(error);
  return why;
}

const std::shared_future<std::string>& sandbox_check() {
  static const std::shared_future<std::string> check = std::async(std::launch::async, sandbox_unavailable).share();
  return check;
}

}  // namespace

void start_content_sandbox_check() { sandbox_check(); }

bool enable_content_sandbox(WebKitWebContext* context) {
  static const std::string unavailable = sandbox_check().get();
  if (!unavailable.empty()) {
    static bool said = false;
    if (!said)
      g_printerr("sanvir: web pages run without the engine's sandbox: %s\n", unavailable.c_str());
    said = true;
    return false;
  }
  webkit_web_context_set_sandbox_enabled(context, TRUE);
  return true;
}

}  // namespace sanvir
