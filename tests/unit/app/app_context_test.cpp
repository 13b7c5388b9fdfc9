// The built-in settings record as start-up builds it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/app_context.hpp"
#include "bridge/permissions.hpp"

namespace sanvir {
namespace {

TEST(AppContext, BadVersionStopsStartUpWithADescription) {
  // The middle part of "1.x.1" is no number, so no context is built; the message has to quote the
  // rejected text. The second call leaves this argument out and succeeds.
  auto ctx = make_app_context(kLinuxLocalOrigin, {}, "1.x.1");
  ASSERT_FALSE(ctx);
  EXPECT_THAT(ctx.error().message, ::testing::HasSubstr("1.x.1"));
  auto good = make_app_context(kLinuxLocalOrigin, {});
  ASSERT_TRUE(good) << good.error().message;
  EXPECT_TRUE(good->declared_windows.empty());
  // Vector equality checks order as well as names, so reordering the icon list fails here too.
  EXPECT_EQ(good->icon_files,
            (std::vector<std::string>{"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.ico"}));
  EXPECT_NE(good->assets, nullptr);
  EXPECT_NE(good->permissions, nullptr);
}

TEST(AppContext, CarriesTheFactsTheHostReports) {
  const RgbaImage icon{{1, 2, 3, 4}, 1, 1};
  // The loader hands back an optional copy of a 1 by 1 image, whose four bytes are its single
  // pixel.
  auto ctx = make_app_context(kWindowsLocalOrigin, [&] { return std::optional<RgbaImage>(icon); });
  ASSERT_TRUE(ctx) << ctx.error().message;
  ASSERT_TRUE(ctx->default_window_icon);
  EXPECT_EQ(ctx->default_window_icon->rgba, icon.rgba);
  EXPECT_EQ(ctx->permissions->classify("http://sanvr.localhost/index.html"), PageOrigin::Local);
  EXPECT_EQ(ctx->permissions->classify("sanvr://localhost/index.html"), PageOrigin::Remote)
      << "only the reporting host's origin is local";

  auto without = make_app_context(kLinuxLocalOrigin, {});
  ASSERT_TRUE(without);
  EXPECT_FALSE(without->default_window_icon) << "no loader, no icon";
  // The same address was Remote under the Windows origin above, so the answer depends on the
  // origin passed in, not on a fixed list.
  EXPECT_EQ(without->permissions->classify("sanvr://localhost/index.html"), PageOrigin::Local);
}

}  // namespace
}  // namespace sanvir
