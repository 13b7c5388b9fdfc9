/*
 * Turns four-byte B,G,R,A pixels into an R,G,B,A icon and picks an icon size from a system metric.
 * If some pixel has a nonzero alpha, the alpha bytes are kept as they are; otherwise they come
 * from a mask. The mask is passed either as bytes or as a reader that is called only when needed.
 * An empty result means no icon, for instance when the buffer does not fit the size or alpha is
 * missing and no mask can be had.
 */
#include "shell/icon_pixels.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <vector>

namespace sanvir {
namespace {

using ::testing::ElementsAre;
using Bytes = std::vector<std::uint8_t>;

TEST(IconMetric, BelowOneFallsBackTo32) {
  struct Case {
    int metric;
    std::uint32_t size;
  };
  // 1 is the smallest metric kept. The negative cases matter because the result is unsigned:
  // converted unchecked, -1 would become 4294967295.
  for (const Case& c : {Case{0, 32}, Case{-1, 32}, Case{INT_MIN, 32}, Case{1, 1}, Case{32, 32}, Case{48, 48},
                        Case{256, 256}}) {
    EXPECT_EQ(icon_metric_or_default(c.metric), c.size) << c.metric;
  }
}

// 2 x 2 icon with no alpha channel: pixels B,G,R,0.
Bytes opaque_less_pixels() { return {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 10, 11, 12, 0}; }

TEST(IconPixels, AlphaComesFromMaskWhenNoPixelHasAlpha) {
  // Mask first bytes 0, 255, 0, 7: only exact zeros are opaque; the other bytes
  // of a mask pixel do not matter.
  const Bytes mask = {0, 9, 9, 9, 255, 0, 0, 0, 0, 255, 255, 255, 7, 0, 0, 0};
  // The second pixel 4,5,6,0 becomes 6,5,4 and gets alpha 0 from mask byte 255. The fourth has
  // mask byte 7, which is not zero, so it is transparent too.
  auto image = icon_image_from_bgra(opaque_less_pixels(), 2, 2, std::span<const std::uint8_t>(mask));
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width, 2u);
  EXPECT_EQ(image->height, 2u);
  EXPECT_THAT(image->rgba, ElementsAre(3, 2, 1, 255, 6, 5, 4, 0, 9, 8, 7, 255, 12, 11, 10, 0));
}

TEST(IconPixels, AnyAlphaIsKeptAndMaskIgnored) {
  Bytes bgra = opaque_less_pixels();
  bgra[3 * 4 + 3] = 1;  // one faint pixel is enough to count as an alpha channel
  // Used as a mask, these zeros would make all four pixels opaque. The alphas 0, 0, 0 and 1 in the
  // result show it was ignored.
  const Bytes mask(16, 0);
  auto image = icon_image_from_bgra(bgra, 2, 2, std::span<const std::uint8_t>(mask));
  ASSERT_TRUE(image);
  EXPECT_THAT(image->rgba, ElementsAre(3, 2, 1, 0, 6, 5, 4, 0, 9, 8, 7, 0, 12, 11, 10, 1));

  auto without_mask = icon_image_from_bgra(bgra, 2, 2, std::nullopt);
  ASSERT_TRUE(without_mask);
  EXPECT_EQ(without_mask->rgba, image->rgba);
}

TEST(IconPixels, MaskCoversOnlyPixelsBothBuffersHold) {
  // Pixels the mask does not reach keep their alpha of 0, so the last two stay transparent.
  const Bytes short_mask = {0, 0, 0, 0, 0, 0, 0, 0};  // two pixels of four
  auto image = icon_image_from_bgra(opaque_less_pixels(), 2, 2, std::span<const std::uint8_t>(short_mask));
  ASSERT_TRUE(image);
  EXPECT_THAT(image->rgba, ElementsAre(3, 2, 1, 255, 6, 5, 4, 255, 9, 8, 7, 0, 12, 11, 10, 0));

  const Bytes long_mask(64, 0);  // sixteen pixels of four: the rest is never read
  image = icon_image_from_bgra(opaque_less_pixels(), 2, 2, std::span<const std::uint8_t>(long_mask));
  ASSERT_TRUE(image);
  EXPECT_EQ(image->rgba.size(), 16u);
  EXPECT_THAT(image->rgba, ElementsAre(3, 2, 1, 255, 6, 5, 4, 255, 9, 8, 7, 255, 12, 11, 10, 255));
}

TEST(IconPixels, NoAlphaAndNoMaskIsNoIcon) {
  EXPECT_FALSE(icon_image_from_bgra(opaque_less_pixels(), 2, 2, std::nullopt));
  // An empty reader counts as having no mask.
  EXPECT_FALSE(icon_image_from_bgra(opaque_less_pixels(), 2, 2, MaskReader{}));
}

TEST(IconPixels, BufferThatIsNotWidthByHeightIsNoIcon) {
  Bytes bgra = opaque_less_pixels();
  // Gives the buffer an alpha channel, so the refusals below come from its size and not from the
  // missing mask. It holds 16 bytes, while 2 x 3 needs 24 and 4 x 2 needs 32.
  bgra[3] = 255;
  EXPECT_FALSE(icon_image_from_bgra(bgra, 2, 3, std::nullopt));
  EXPECT_FALSE(icon_image_from_bgra(bgra, 4, 2, std::nullopt));
  bgra.pop_back();
  EXPECT_FALSE(icon_image_from_bgra(bgra, 2, 2, std::nullopt));
  // The same 16 bytes pass as 1 x 4, since only the product counts. The temporary mask lives until
  // the whole expression ends, so the span stays valid during the call.
  EXPECT_TRUE(icon_image_from_bgra(opaque_less_pixels(), 1, 4, std::span<const std::uint8_t>(Bytes(16, 0))));
}

TEST(IconPixels, MaskReaderRunsOnlyForIconsWithoutAlpha) {
  int reads = 0;
  const MaskReader reader = [&]() -> std::optional<Bytes> {
    ++reads;
    return Bytes{0, 0, 0, 0, 1, 1, 1, 1, 0, 0, 0, 0, 1, 1, 1, 1};
  };
  Bytes with_alpha = opaque_less_pixels();
  // Index 7 is the alpha byte of the second pixel, enough to make the mask unnecessary.
  with_alpha[7] = 128;
  auto image = icon_image_from_bgra(with_alpha, 2, 2, reader);
  ASSERT_TRUE(image);
  EXPECT_EQ(reads, 0);
  EXPECT_EQ(image->rgba[7], 128);

  image = icon_image_from_bgra(opaque_less_pixels(), 2, 2, reader);
  ASSERT_TRUE(image);
  EXPECT_EQ(reads, 1);
  EXPECT_THAT(image->rgba, ElementsAre(3, 2, 1, 255, 6, 5, 4, 0, 9, 8, 7, 255, 12, 11, 10, 0));

  // A failed mask read means no icon, not an invisible one.
  EXPECT_FALSE(icon_image_from_bgra(opaque_less_pixels(), 2, 2, [] { return std::optional<Bytes>{}; }));
}

}  // namespace
}  // namespace sanvir
