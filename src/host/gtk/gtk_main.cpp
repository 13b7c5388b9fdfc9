// Process entry on Linux: the start-up sequence on the GTK shell.
#include "app/startup.hpp"
#include "host/gtk/gtk_shell.hpp"

int main() {
  sanvir::GtkShell shell;
  return sanvir::run_application(shell);
}
