/*
 * Turns BGRA icon pixels into an RGBA image in three steps: check the buffer's size, settle the
 * alpha, swap red and blue. The two icon_image_from_bgra overloads differ in how the mask arrives,
 * ready-made or through a callback. The buffer is taken by value and changed in place, then moved
 * into the result.
 */
#include "shell/icon_pixels.hpp"

#include <algorithm>
#include <utility>

namespace sanvir {

namespace {

constexpr std::size_t kBytesPerPixel = 4;

// Written without a product so that no width and height can overflow it.
bool size_matches(std::size_t bytes, std::uint32_t width, std::uint32_t height) {
  if (bytes % kBytesPerPixel != 0) return false;
  const std::size_t pixels = bytes / kBytesPerPixel;
  // Also keeps the division below from dividing by zero; a zero side matches only an empty buffer.
  if (width == 0 || height == 0) return pixels == 0;
  // For 32 x 32, 4096 bytes are 1024 pixels: 1024 % 32 is 0 and 1024 / 32 is 32. The remainder
  // test rejects a partial last row, which the division would round away.
  return pixels % width == 0 && pixels / width == height;
}

void apply_mask(std::vector<std::uint8_t>& bgra, std::span<const std::uint8_t> mask) {
  // The mask's length is not checked by the callers, so the shorter buffer sets the limit.
  const std::size_t count = std::min(bgra.size() / kBytesPerPixel, mask.size() / kBytesPerPixel);
  for (std::size_t i = 0; i < count; ++i) {
    bgra[i * kBytesPerPixel + 3] = mask[i * kBytesPerPixel] == 0 ? 255 : 0;
  }
}

RgbaImage swap_red_blue(std::vector<std::uint8_t> bgra, std::uint32_t width, std::uint32_t height) {
  for (std::size_t i = 0; i + kBytesPerPixel <= bgra.size(); i += kBytesPerPixel) {
    std::swap(bgra[i], bgra[i + 2]);
  }
  return RgbaImage{std::move(bgra), width, height};
}

}  // namespace

std::uint32_t icon_metric_or_default(int metric) {
  return metric < 1 ? 32u : static_cast<std::uint32_t>(metric);
}

bool has_alpha_channel(std::span<const std::uint8_t> bgra) {
  // Starts at the first pixel's fourth byte and steps a pixel at a time, so an empty buffer yields
  // false.
  for (std::size_t i = 3; i < bgra.size(); i += kBytesPerPixel) {
    if (bgra[i] != 0) return true;
  }
  return false;
}

std::optional<RgbaImage> icon_image_from_bgra(std::vector<std::uint8_t> bgra, std::uint32_t width,
                                              std::uint32_t height,
                                              std::optional<std::span<const std::uint8_t>> mask) {
  if (!size_matches(bgra.size(), width, height)) return std::nullopt;
  if (!has_alpha_channel(bgra)) {
    if (!mask) return std::nullopt;
    apply_mask(bgra, *mask);
  }
  return swap_red_blue(std::move(bgra), width, height);
}

std::optional<RgbaImage> icon_image_from_bgra(std::vector<std::uint8_t> bgra, std::uint32_t width,
                                              std::uint32_t height, const MaskReader& read_mask) {
  // Checked first, so a buffer of the wrong size never triggers the mask read.
  if (!size_matches(bgra.size(), width, height)) return std::nullopt;
  if (has_alpha_channel(bgra)) {
    return swap_red_blue(std::move(bgra), width, height);
  }
  std::optional<std::vector<std::uint8_t>> mask;
  // An empty callback leaves the mask unset, which ends the same way as a failed read.
  if (read_mask) mask = read_mask();
  if (!mask) return std::nullopt;
  apply_mask(bgra, *mask);
  return swap_red_blue(std::move(bgra), width, height);
}

}  // namespace sanvir
