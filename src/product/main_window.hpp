// How the product's one window presents the platform: where it starts, its title,
// the user-agent text the platform's servers see, and the colour shown before the
// first page paints.
#pragma once

#include <string_view>

#include "product/version.h"
#include "shell/main_window_spec.hpp"

namespace sanvir {

inline constexpr std::string_view kHomeUrl = "https://sanvir.com";
inline constexpr std::string_view kWindowTitle = "منصة سنفير — لتعليم العلوم الشرعية";
// Ends with the product token and the build's version.
inline constexpr std::string_view kUserAgent =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/131.0.0.0 Safari/537.36 Edg/131.0.0.0 SanvirWindowsApp/" SANVIR_VERSION;
// #0f353a
inline constexpr Rgba kBackground{15, 53, 58, 255};

}  // namespace sanvir
