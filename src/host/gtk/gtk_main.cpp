// Process entry on Linux: the command line, then the start-up sequence on the GTK shell.
#include <glib.h>

#include <cstdio>
#include <clocale>
#include <optional>
#include <string>

#include "app/startup.hpp"
#include "host/gtk/gtk_shell.hpp"
#include "product/identity.hpp"

namespace {

constexpr int kUsageError = 2;

// --help and --version answer and end here, before anything of the application
// starts: no display, no session bus, no hand-over to a running instance. Anything
// else is a usage error, GTK's own options too: the display comes from the
// environment (DISPLAY, WAYLAND_DISPLAY), which the engine's processes read as well,
// so a --display the window alone took would leave the page without one.
// Returns the exit status when the process ends here.
std::optional<int> read_command_line(int& argc, char**& argv) {
  gboolean version = FALSE;
  GOptionEntry entries[] = {
      {"version", 0, 0, G_OPTION_ARG_NONE, &version, "Print the version and exit", nullptr},
      {nullptr, 0, 0, G_OPTION_ARG_NONE, nullptr, nullptr, nullptr},
  };
  GOptionContext* context = g_option_context_new(nullptr);
  g_option_context_set_summary(context, "Opens the Sanvir learning platform (https://sanvir.com) in a window of its own.");
  g_option_context_set_description(context, "Keys, downloads and the profile folder: see sanvir(1).\n");
  g_option_context_add_main_entries(context, entries, nullptr);
  GError* error = nullptr;
  const bool parsed = g_option_context_parse(context, &argc, &argv, &error);
  g_option_context_free(context);
  if (!parsed) {
    std::fprintf(stderr, "sanvir: %s (sanvir --help lists the options)\n", error->message);
    g_error_free(error);
    return kUsageError;
  }
  if (version) {
    std::printf("%.*s %.*s\n", static_cast<int>(sanvir::kProductName.size()), sanvir::kProductName.data(),
                static_cast<int>(sanvir::kVersion.size()), sanvir::kVersion.data());
    return 0;
  }
  if (argc > 1) {
    std::fprintf(stderr, "sanvir: unexpected argument '%s': the program takes no file or address (sanvir --help lists the options)\n",
                 argv[1]);
    return kUsageError;
  }
  return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");  // the help in the user's language and character set
  if (auto status = read_command_line(argc, argv)) return *status;
  sanvir::GtkShell shell;
  return sanvir::run_application(shell);
}
