/*
 * Converts bytes to Z85 text and back, four bytes to five characters, and builds the random invoke
 * key on top of that. Both directions share one alphabet and report input they cannot convert as
 * nullopt.
 */
#include "bridge/invoke_key.hpp"

#include <array>

#include "support/random.hpp"

namespace sanvir {
namespace {

constexpr std::string_view kZ85 =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";

}  // namespace

std::optional<std::string> z85_encode(std::span<const std::uint8_t> bytes) {
  if (bytes.size() % 4 != 0) return std::nullopt;
  std::string out;
  out.reserve(bytes.size() / 4 * 5);
  for (std::size_t i = 0; i < bytes.size(); i += 4) {
    std::uint32_t word = (std::uint32_t{bytes[i]} << 24) | (std::uint32_t{bytes[i + 1]} << 16) |
                         (std::uint32_t{bytes[i + 2]} << 8) | std::uint32_t{bytes[i + 3]};
    char chunk[5];
    // The remainder yields the least significant digit first, so the chunk is filled from its end.
    for (int j = 4; j >= 0; --j) {
      chunk[j] = kZ85[word % 85];
      word /= 85;
    }
    out.append(chunk, 5);
  }
  return out;
}

std::optional<std::vector<std::uint8_t>> z85_decode(std::string_view text) {
  if (text.size() % 5 != 0) return std::nullopt;
  std::vector<std::uint8_t> out;
  out.reserve(text.size() / 5 * 4);
  for (std::size_t i = 0; i < text.size(); i += 5) {
    std::uint64_t word = 0;
    for (std::size_t j = 0; j < 5; ++j) {
      auto pos = kZ85.find(text[i + j]);
      if (pos == std::string_view::npos) return std::nullopt;
      word = word * 85 + pos;
    }
    // Five digits reach 85^5 - 1 = 4437053124, above the 32-bit maximum of 4294967295, so the sum
    // is kept in 64 bits and larger groups are refused instead of wrapping.
    if (word > 0xFFFFFFFFu) return std::nullopt;
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(word >> shift));
  }
  return out;
}

std::string make_invoke_key() {
  std::array<std::uint8_t, 16> bytes{};
  fill_random(bytes);
  // Sixteen is a multiple of 4, so the optional holds a value here.
  return *z85_encode(bytes);
}

}  // namespace sanvir
