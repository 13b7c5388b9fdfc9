// Process entry on Windows: the start-up sequence on the Win32 shell. A GUI
// program: no console, no command line of its own.
#include <windows.h>

#include "app/shell.hpp"
#include "host/win32/win32_shell.hpp"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  sanvir::Win32Shell shell;
  return sanvir::run_application(shell);
}
