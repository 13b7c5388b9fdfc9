// The start-up sequence, run by each platform's process entry on its shell.
#pragma once

#include "shell/app_shell.hpp"

namespace sanvir {

// Every failure is written to stderr and turned into a non-zero status; otherwise
// returns the loop's exit status.
int run_application(AppShell& shell);

}  // namespace sanvir
