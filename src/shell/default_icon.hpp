// The window icon every window gets unless it has its own, taken from the
// executable's own artwork. Implemented per platform; absent when it cannot be made.
#pragma once

#include <optional>

#include "shell/icon_pixels.hpp"

namespace sanvir {

std::optional<RgbaImage> load_default_icon();

}  // namespace sanvir
