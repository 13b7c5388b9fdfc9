// The application icon's 256 px PNG, embedded at build time from icons/png/256.png,
// for hosts that have no executable icon resource to load it from.
#pragma once

#include <cstdint>
#include <span>

namespace sanvir {

std::span<const std::uint8_t> embedded_icon_png();

}  // namespace sanvir
