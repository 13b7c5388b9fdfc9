// The identity this build says it has.
#include <gtest/gtest.h>

#include <tuple>

#include "product/identity.hpp"

namespace sanvir {
namespace {

TEST(AppIdentity, BuiltInValues) {
  auto id = make_identity();
  ASSERT_TRUE(id);
  EXPECT_EQ(id->product_name, "Sanvir");
  EXPECT_EQ(id->version, "1.0.1");
  // The numbers must agree with the version text: 1.0.1 gives 1, 0 and 1. std::tie lets one
  // comparison cover all three.
  EXPECT_EQ(std::tie(id->version_numbers.major, id->version_numbers.minor, id->version_numbers.patch),
            std::make_tuple(1u, 0u, 1u));
  EXPECT_EQ(id->identifier, "com.sanvir.desktop");
  EXPECT_EQ(id->publisher, "Sanvir Platform");
  EXPECT_EQ(id->package_name, "sanvir-desktop");
  EXPECT_NE(id->description.find("\u2014"), std::string::npos) << "an em dash between the two halves";
  // Two parts are refused, not read as 1.0.0, so callers must check the result before using it.
  EXPECT_FALSE(make_identity("1.0"));
}

}  // namespace
}  // namespace sanvir
