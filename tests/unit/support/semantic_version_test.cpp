// Semantic versions: the parts read from a version text, and the texts that are none.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <tuple>

#include "support/semantic_version.hpp"

namespace sanvir {
namespace {

TEST(SemanticVersion, ParsesCoreAndOptionalParts) {
  struct Case {
    const char* text;
    std::uint64_t major, minor, patch;
    const char* pre;
    const char* build;
  } cases[] = {
      {"1.0.1", 1, 0, 1, "", ""},
      {"0.0.0", 0, 0, 0, "", ""},
      {"10.20.30-rc.1+build.5", 10, 20, 30, "rc.1", "build.5"},
      {"1.0.0-alpha-beta", 1, 0, 0, "alpha-beta", ""},
      {"1.0.0+20130313144700", 1, 0, 0, "", "20130313144700"},
      {"1.0.0-0.3.7", 1, 0, 0, "0.3.7", ""},
  };
  for (const auto& c : cases) {
    auto v = parse_semantic_version(c.text);
    ASSERT_TRUE(v) << c.text << ": " << v.error().message;
    EXPECT_EQ(std::tie(v->major, v->minor, v->patch), std::tie(c.major, c.minor, c.patch)) << c.text;
    EXPECT_EQ(v->pre_release, c.pre) << c.text;
    EXPECT_EQ(v->build, c.build) << c.text;
  }
}

TEST(SemanticVersion, RejectsWhatIsNotAVersion) {
  for (const char* text : {"", "1", "1.0", "1.0.1.0", "01.0.1", "1.00.1", "1.0.1-", "1.0.1+", "1.0.1-01",
                           "1.0.1-a..b", "1..1", "a.b.c", "1.0.1 ", " 1.0.1", "-1.0.1", "1.0.1-ä",
                           "99999999999999999999.0.0"}) {
    auto v = parse_semantic_version(text);
    ASSERT_FALSE(v) << '"' << text << "\" parsed";
    EXPECT_THAT(v.error().message, ::testing::HasSubstr(text)) << "the description names the text";
  }
}

}  // namespace
}  // namespace sanvir
