// The produced icon files are inputs of packaging and of the Windows resource
// script; these checks catch a stale or wrongly packed set.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "assets/embedded_icon.hpp"

namespace sanvir {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Paths hang off SANVIR_SOURCE_DIR, so the working folder of the test run does not matter. A
// missing file records a failure and returns no bytes; the caller carries on and has to check
// sizes before indexing.
Bytes read_source_file(const std::string& relative) {
  std::ifstream in(std::filesystem::path(SANVIR_SOURCE_DIR) / relative, std::ios::binary);
  EXPECT_TRUE(in) << relative;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Each byte is widened before its shift, since a byte of 0x80 or more shifted by 24 would overflow
// int. Bytes 00 00 01 00 give 256. The caller guarantees four bytes from `at`.
std::uint32_t be32(const Bytes& b, std::size_t at) {
  return std::uint32_t{b[at]} << 24 | std::uint32_t{b[at + 1]} << 16 | std::uint32_t{b[at + 2]} << 8 | b[at + 3];
}
std::uint32_t le16(const Bytes& b, std::size_t at) { return b[at] | b[at + 1] << 8; }
std::uint32_t le32(const Bytes& b, std::size_t at) { return le16(b, at) | le16(b, at + 2) << 16; }

// Width and height of an 8-bit RGBA PNG, or 0 x 0 for anything else.
std::pair<std::uint32_t, std::uint32_t> rgba_png_size(const Bytes& png) {
  static const Bytes kSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // 33 bytes are the 8 of the signature plus the whole 25-byte IHDR chunk, so the fixed offsets
  // below stay in range.
  if (png.size() < 33 || !std::equal(kSignature.begin(), kSignature.end(), png.begin())) return {0, 0};
  // Byte 24 is the bit depth and byte 25 the colour type, where 6 means RGBA.
  if (std::string(png.begin() + 12, png.begin() + 16) != "IHDR" || png[24] != 8 || png[25] != 6) return {0, 0};
  return {be32(png, 16), be32(png, 20)};
}

TEST(IconFiles, IcoHoldsSevenPngEntriesOfTheRightSizes) {
  const Bytes ico = read_source_file("icons/icon.ico");
  ASSERT_GE(ico.size(), 6u);
  EXPECT_EQ(le16(ico, 0), 0u);
  EXPECT_EQ(le16(ico, 2), 1u);  // icon, not cursor
  ASSERT_EQ(le16(ico, 4), 7u);
  const std::uint32_t sizes[] = {16, 24, 32, 48, 64, 128, 256};
  for (std::size_t i = 0; i < 7; ++i) {
    // A 6-byte header, then 16 bytes per entry: entry 2 starts at 38.
    const std::size_t e = 6 + 16 * i;
    ASSERT_LE(e + 16, ico.size());
    const std::uint32_t size = sizes[i];
    // One byte cannot hold 256, so the format stores it as 0, which is what 256 % 256 gives.
    EXPECT_EQ(ico[e], size % 256) << size;
    EXPECT_EQ(ico[e + 1], size % 256) << size;
    EXPECT_EQ(le16(ico, e + 4), 1u) << "planes, " << size;
    EXPECT_EQ(le16(ico, e + 6), 32u) << "bits per pixel, " << size;
    const std::uint32_t length = le32(ico, e + 8), offset = le32(ico, e + 12);
    // Added in 64 bits, as a 32-bit sum could wrap and pass the check.
    ASSERT_LE(std::uint64_t{offset} + length, ico.size()) << size;
    const Bytes image(ico.begin() + offset, ico.begin() + offset + length);
    EXPECT_EQ(rgba_png_size(image), std::make_pair(size, size)) << size;
    EXPECT_EQ(image, read_source_file("icons/png/" + std::to_string(size) + ".png")) << size;
  }
}

TEST(IconFiles, PackagingPngsHaveTheirNamedSizes) {
  EXPECT_EQ(rgba_png_size(read_source_file("icons/32x32.png")), std::make_pair(32u, 32u));
  EXPECT_EQ(rgba_png_size(read_source_file("icons/128x128.png")), std::make_pair(128u, 128u));
  // "@2x" doubles the named size: 128 becomes 256.
  EXPECT_EQ(rgba_png_size(read_source_file("icons/128x128@2x.png")), std::make_pair(256u, 256u));
}

TEST(IconFiles, EmbeddedIconIsThe256PixelArtwork) {
  const auto embedded = embedded_icon_png();
  const Bytes bytes(embedded.begin(), embedded.end());
  EXPECT_EQ(bytes, read_source_file("icons/png/256.png"));
  EXPECT_EQ(rgba_png_size(bytes), std::make_pair(256u, 256u));
}

}  // namespace
}  // namespace sanvir
