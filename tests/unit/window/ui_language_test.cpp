// Which language the application's own texts follow.
#include <gtest/gtest.h>

#include "window/ui_language.hpp"

namespace sanvir {
namespace {

TEST(UiLanguage, FollowsTheUsersTag) {
  for (const char* tag : {"ar", "ar-SA", "AR-eg", "ar_SA"}) EXPECT_EQ(ui_language(tag), UiLanguage::arabic) << tag;
  for (const char* tag : {"en-US", "fr", "arn", "a", "", "de-AR"})
    EXPECT_EQ(ui_language(tag), UiLanguage::english) << tag;
}

}  // namespace
}  // namespace sanvir
