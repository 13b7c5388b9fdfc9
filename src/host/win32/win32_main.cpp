// Process entry on Windows: the start-up sequence on the Win32 shell. A GUI
// program: no console, no command line of its own.
#include <windows.h>
#include <shobjidl.h>

#include "app/startup.hpp"
#include "host/win32/win32_dpi.hpp"
#include "host/win32/win32_shell.hpp"
#include "host/win32/win32_single_instance.hpp"
#include "host/win32/win32_window.hpp"
#include "product/identity.hpp"
#include "support/text_win32.hpp"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  // The taskbar identity, the same as the Start-menu shortcut's, so that the
  // window groups with the shortcut and a pin starts this program. Set before
  // anything shows a window; the engine otherwise stamps a generated one.
  (void)SetCurrentProcessExplicitAppUserModelID(sanvir::widen(sanvir::kIdentifier).c_str());
  // Both before the process has any window.
  sanvir::declare_dpi_awareness();
  if (sanvir::claim_instance_or_hand_over(sanvir::kWindowClass) == sanvir::LaunchRole::Second) return 0;
  sanvir::Win32Shell shell;
  return sanvir::run_application(shell);
}
