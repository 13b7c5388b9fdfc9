// The set-up step: fills the main window's settings and asks the shell to create it.
#pragma once

#include "shell/app_builder.hpp"
#include "shell/main_window_spec.hpp"

namespace sanvir {

// The main window's settings, hooks included, for an application handle.
MainWindowSpec make_main_window_spec(App& app);

Result<void> setup_main_window(App& app);

}  // namespace sanvir
