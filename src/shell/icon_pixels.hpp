// Turns the pixels of a system icon into the default window icon's RGBA image.
// Both hosts share this: the Windows host feeds it what GetDIBits reads from the
// executable's icon, and tests feed it small buffers.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace sanvir {

// 4 bytes a pixel, red, green, blue, alpha; rows top to bottom.
struct RgbaImage {
  std::vector<std::uint8_t> rgba;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// Large-icon size the icon is loaded at: a system metric, where a value below 1
// (the metric call failed or reported nothing) means 32.
std::uint32_t icon_metric_or_default(int metric);

// True when any pixel of a 32-bit BGRA buffer has a non-zero fourth byte.
bool has_alpha_channel(std::span<const std::uint8_t> bgra);

// Converts `width` x `height` BGRA pixels (top-down, 4 bytes each) to RGBA.
// An icon without an alpha channel (every fourth byte 0) takes its alpha from the
// mask bitmap, read the same way: a mask pixel whose first byte is 0 is opaque,
// any other is transparent; only pixels that both buffers hold are touched.
// Without alpha and without a mask there is no icon. A buffer that is not
// width * height * 4 bytes long gives no icon either.
std::optional<RgbaImage> icon_image_from_bgra(std::vector<std::uint8_t> bgra, std::uint32_t width,
                                              std::uint32_t height,
                                              std::optional<std::span<const std::uint8_t>> mask);

// The same, for callers whose mask read is a separate system call that may fail:
// `read_mask` runs only when the colour pixels carry no alpha, and returning
// nothing from it means no icon.
using MaskReader = std::function<std::optional<std::vector<std::uint8_t>>()>;
std::optional<RgbaImage> icon_image_from_bgra(std::vector<std::uint8_t> bgra, std::uint32_t width,
                                              std::uint32_t height, const MaskReader& read_mask);

}  // namespace sanvir
