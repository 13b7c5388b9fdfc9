// The page bridge's per-run key and its Z85 text form.
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "bridge/invoke_key.hpp"

namespace sanvir {
namespace {

// Decoding hands back an optional-like result: the known text gives exactly the bytes it was
// encoded from.
TEST(Z85, MatchesTheReferenceVectorAndRoundTrips) {
  const std::uint8_t hello[] = {0x86, 0x4F, 0xD2, 0x6F, 0xB5, 0x59, 0xF7, 0x5B};
  EXPECT_EQ(z85_encode(hello), "HelloWorld");
  EXPECT_EQ(z85_decode("HelloWorld"), std::vector<std::uint8_t>(std::begin(hello), std::end(hello)));
  // The lowest and highest 32-bit words. 0xFFFFFFFF is 82, 23, 54, 12, 0 in base 85, which the
  // alphabet spells %nSc0.
  const std::uint8_t edges[] = {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(z85_encode(edges), "00000%nSc0");
  EXPECT_FALSE(z85_encode(std::span<const std::uint8_t>(hello, 3))) << "Z85 needs whole 4-byte words";
  EXPECT_FALSE(z85_decode("%nSc1")) << "a group above 2^32 - 1";
  // Six characters are not whole groups of five, and the double quote is no Z85 digit.
  EXPECT_FALSE(z85_decode("Hello\""));
}

TEST(InvokeKey, TwentyZ85CharactersAndFreshEachTime) {
  const std::string alphabet =
      "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";
  std::set<std::string> seen;
  for (int i = 0; i < 64; ++i) {
    auto key = make_invoke_key();
    ASSERT_EQ(key.size(), 20u);
    EXPECT_EQ(key.find_first_not_of(alphabet), std::string::npos) << key;
    auto bytes = z85_decode(key);
    ASSERT_TRUE(bytes);
    // Five characters carry four bytes, so 20 characters give 16.
    EXPECT_EQ(bytes->size(), 16u);
    seen.insert(key);
  }
  // The set drops duplicates, so 64 entries mean no key repeated.
  EXPECT_EQ(seen.size(), 64u);
}

}  // namespace
}  // namespace sanvir
