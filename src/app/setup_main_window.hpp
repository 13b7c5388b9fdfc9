// The set-up step: fills the main window's settings and asks the shell to create it.
#pragma once

#include "shell/app_builder.hpp"
#include "shell/main_window_spec.hpp"

namespace sanvir {

inline constexpr std::string_view kHomeUrl = "https://sanvir.com";
inline constexpr std::string_view kWindowTitle = "منصة سنفير — لتعليم العلوم الشرعية";
inline constexpr std::string_view kUserAgent =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/131.0.0.0 Safari/537.36 Edg/131.0.0.0 SanvirWindowsApp/1.0.1";
inline constexpr Rgba kBackground{15, 53, 58, 255};

// The main window's settings, hooks included, for an application handle.
MainWindowSpec make_main_window_spec(App& app);

Result<void> setup_main_window(App& app);

}  // namespace sanvir
