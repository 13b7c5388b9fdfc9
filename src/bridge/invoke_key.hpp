// The page bridge's per-run secret: 16 random bytes in Z85 (ZeroMQ RFC 32).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sanvir {

// Z85 of a buffer whose size is a multiple of 4 (big-endian 32-bit words, five
// characters each). Returns nullopt for other sizes, which Z85 cannot encode.
std::optional<std::string> z85_encode(std::span<const std::uint8_t> bytes);
std::optional<std::vector<std::uint8_t>> z85_decode(std::string_view text);

// A fresh key from the system's random source: 20 characters.
std::string make_invoke_key();

}  // namespace sanvir
