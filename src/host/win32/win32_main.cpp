// Process entry on Windows: the start-up sequence on the Win32 shell. A GUI
// program: no console, no command line of its own.
#include <windows.h>

#include "app/startup.hpp"
#include "host/win32/win32_dpi.hpp"
#include "host/win32/win32_shell.hpp"
#include "host/win32/win32_single_instance.hpp"
#include "host/win32/win32_window.hpp"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  // Both before the process has any window.
  sanvir::declare_dpi_awareness();
  if (sanvir::claim_instance_or_hand_over(sanvir::kWindowClass) == sanvir::LaunchRole::Second) return 0;
  sanvir::Win32Shell shell;
  return sanvir::run_application(shell);
}
