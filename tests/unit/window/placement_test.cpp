// Window placement arithmetic: logical to physical sizes, centring, the minimum size.
#include <gtest/gtest.h>

#include "window/placement.hpp"

namespace sanvir {
namespace {

// Frame of a standard overlapped window at 96 DPI on Windows 10: 8 px borders and
// a 31 px caption above the client area (what AdjustWindowRect reports there).
constexpr FrameInsets kFrame100{8, 31, 8, 8};

TEST(Placement, CentresOnTheWorkAreaCountingTheFrame) {
  PixelSize client = to_physical(1280.0, 820.0, 1.0);
  EXPECT_EQ(client.width, 1280);
  EXPECT_EQ(client.height, 820);
  PixelSize outer = outer_size(client, kFrame100);
  EXPECT_EQ(outer.width, 1296) << "left and right frame";
  EXPECT_EQ(outer.height, 851) << "only the part above the client area";
  PixelPoint at = centre_in({0, 0, 1920, 1040}, outer);
  EXPECT_EQ(at.x, (1920 - 1296) / 2);
  EXPECT_EQ(at.y, (1040 - 851) / 2);
  // A work area that does not start at the origin (taskbar on the left or top).
  PixelPoint shifted = centre_in({100, 40, 2020, 1080}, outer);
  EXPECT_EQ(shifted.x, 100 + 312);
  EXPECT_EQ(shifted.y, 40 + 94);
}

TEST(Placement, ScalesLogicalSizesAndTheMinimum) {
  EXPECT_EQ(to_physical(1280.0, 820.0, 1.5).width, 1920);
  EXPECT_EQ(to_physical(1280.0, 820.0, 1.5).height, 1230);
  PixelSize min = minimum_outer_size(400.0, 600.0, 1.5, FrameInsets{});
  EXPECT_EQ(min.width, 600);
  EXPECT_EQ(min.height, 900);
  PixelSize framed = minimum_outer_size(400.0, 600.0, 1.0, kFrame100);
  EXPECT_EQ(framed.width, 416);
  EXPECT_EQ(framed.height, 639) << "framed on every side, so the client area can reach exactly 400 x 600";
  EXPECT_EQ(to_physical(820.0, 1.25), 1025);
  EXPECT_EQ(to_physical(401.0, 1.25), 501) << "501.25 rounds to nearest";
  EXPECT_EQ(to_physical(1.0, 1.5), 2) << "halves round away from zero";
}

// The main window at the common scalings: 1280 x 820 content and a 400 x 600
// minimum, framed with what Wine reports for a standard overlapped window at each
// DPI, centred on a 1920 x 1040 logical work area of that DPI. Centring counts the
// frame above the client area only; the window itself is framed on every side.
TEST(Placement, MainWindowAtEachCommonDpi) {
  struct Case {
    unsigned dpi;
    double scale;
    FrameInsets frame;
    PixelRect work;
    PixelSize client, outer, window;
    PixelPoint origin;
    PixelSize min_window;
  } cases[] = {
      {96, 1.0, {4, 23, 4, 4}, {0, 0, 1920, 1040}, {1280, 820}, {1288, 843}, {1288, 847}, {316, 98}, {408, 627}},
      {120, 1.25, {4, 28, 4, 4}, {0, 0, 2400, 1300}, {1600, 1025}, {1608, 1053}, {1608, 1057}, {396, 123}, {508, 782}},
      {144, 1.5, {5, 33, 5, 5}, {0, 0, 2880, 1560}, {1920, 1230}, {1930, 1263}, {1930, 1268}, {475, 148}, {610, 938}},
      {192, 2.0, {5, 42, 5, 5}, {0, 0, 3840, 2080}, {2560, 1640}, {2570, 1682}, {2570, 1687}, {635, 199}, {810, 1247}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dpi);
    const double scale = scale_for_dpi(c.dpi);
    EXPECT_DOUBLE_EQ(scale, c.scale);
    const PixelSize client = to_physical(1280.0, 820.0, scale);
    EXPECT_EQ(client.width, c.client.width);
    EXPECT_EQ(client.height, c.client.height);
    const PixelSize outer = outer_size(client, c.frame);
    EXPECT_EQ(outer.width, c.outer.width);
    EXPECT_EQ(outer.height, c.outer.height);
    const PixelSize window = framed_size(client, c.frame);
    EXPECT_EQ(window.width, c.window.width);
    EXPECT_EQ(window.height, c.window.height);
    const PixelPoint at = centre_in(c.work, outer);
    EXPECT_EQ(at.x, c.origin.x);
    EXPECT_EQ(at.y, c.origin.y);
    const PixelSize min = minimum_outer_size(400.0, 600.0, scale, c.frame);
    EXPECT_EQ(min.width, c.min_window.width);
    EXPECT_EQ(min.height, c.min_window.height);
  }
}

TEST(Placement, AWindowLargerThanTheWorkAreaIsNotPulledBack) {
  PixelSize outer = outer_size(to_physical(1280.0, 820.0, 1.0), kFrame100);
  PixelPoint at = centre_in({0, 0, 1024, 728}, outer);
  EXPECT_EQ(at.x, -136);
  EXPECT_EQ(at.y, -61) << "(728 - 851) / 2 rounds toward zero";
  EXPECT_LT(at.x, 0);
  EXPECT_LT(at.y, 0);
}

}  // namespace
}  // namespace sanvir
