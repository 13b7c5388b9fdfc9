// The window icon every window gets unless it has its own, taken from the
// executable's own artwork; absent when it cannot be made. Each host implements it
// in its own library and reports it through AppShell::default_window_icon.
#pragma once

#include <optional>

#include "shell/icon_pixels.hpp"

namespace sanvir {

std::optional<RgbaImage> load_default_icon();

}  // namespace sanvir
