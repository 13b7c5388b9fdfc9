// Small Brotli streams for asset tests, made without an encoder: a stream of
// one uncompressed meta-block is valid Brotli (RFC 7932) and shows exactly
// which bytes a table entry holds.
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// The folder the built-in table was made from; the build names it.
#ifndef SANVIR_FRONTEND_DIR
#define SANVIR_FRONTEND_DIR SANVIR_SOURCE_DIR "/frontend"
#endif

namespace sanvir::testing {

// A file's bytes, or none when it cannot be read.
inline std::vector<std::uint8_t> read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// At most 65536 bytes: one meta-block with a four-nibble length.
inline std::vector<std::uint8_t> brotli_stored(std::string_view data) {
  if (data.empty()) return {0x06};  // window bit 0, ISLAST=1, ISLASTEMPTY=1
  if (data.size() > 65536) throw std::length_error("brotli_stored");
  // LSB first: window bit 0 (16-bit window), ISLAST=0, MNIBBLES=0 (four nibbles),
  // MLEN-1 in 16 bits, ISUNCOMPRESSED=1, then zero padding to the byte.
  const std::uint32_t header = static_cast<std::uint32_t>(data.size() - 1) << 4 | 1u << 20;
  std::vector<std::uint8_t> out(data.size() + 4);
  out[0] = static_cast<std::uint8_t>(header);
  out[1] = static_cast<std::uint8_t>(header >> 8);
  out[2] = static_cast<std::uint8_t>(header >> 16);
  std::copy(data.begin(), data.end(), out.begin() + 3);
  out.back() = 0x03;  // last, empty meta-block
  return out;
}

inline std::string text_of(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

}  // namespace sanvir::testing
