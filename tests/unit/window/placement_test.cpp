// Window placement arithmetic and the engine environment's portable pieces.
#include <gtest/gtest.h>

#include <set>

#include "window/engine_environment.hpp"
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

TEST(EngineEnvironment, LanguageTagFromTheLocale) {
  struct Case {
    const char* locale;
    std::optional<std::string> tag;
  } cases[] = {
      {"ar_SA.UTF-8", "ar-SA"}, {"ar_SA", "ar-SA"}, {"de_DE@euro", "de-DE"}, {"fr", "fr"},
      {"en_US.utf8", "en-US"},  {"C", std::nullopt}, {"POSIX", std::nullopt}, {"C.UTF-8", std::nullopt},
      {"", std::nullopt},       {"x", std::nullopt}, {"zh_Hant", "zh-HANT"},  {"es_419", "es-419"},
  };
  for (const auto& c : cases) EXPECT_EQ(bcp47_from_locale(c.locale), c.tag) << c.locale;
  EXPECT_EQ(preferred_language({"C.UTF-8", "C"}), "en-US") << "the C locale is no language";
  EXPECT_EQ(preferred_language({"ar_SA.UTF-8", "ar_SA", "ar", "C"}), "ar-SA");
  EXPECT_EQ(preferred_language({}), "en-US");
}

TEST(EngineEnvironment, DownloadNamesStayInTheFolderAndNeverOverwrite) {
  struct Case {
    const char* suggested;
    const char* saved;
  } cases[] = {
      {"notes.pdf", "notes.pdf"},      {"../../etc/passwd", "passwd"}, {"..\\..\\boot.ini", "boot.ini"},
      {"/abs/path/x.txt", "x.txt"},    {"..", "download"},             {"", "download"},
      {"dir/", "download"},            {".hidden", ".hidden"},
  };
  for (const auto& c : cases) EXPECT_EQ(safe_download_name(c.suggested), c.saved) << c.suggested;

  std::set<std::string> taken{"lesson.pdf", "lesson (1).pdf", "archive.tar.gz", "README"};
  auto exists = [&](const std::string& n) { return taken.contains(n); };
  EXPECT_EQ(first_free_name("fresh.pdf", exists), "fresh.pdf");
  EXPECT_EQ(first_free_name("lesson.pdf", exists), "lesson (2).pdf");
  EXPECT_EQ(first_free_name("archive.tar.gz", exists), "archive (1).tar.gz");
  EXPECT_EQ(first_free_name("README", exists), "README (1)");

  // A file name has at most 255 bytes: a longer suggestion keeps its extension and
  // loses the end of its stem, never in the middle of a character, and the number
  // of a taken name makes room for itself.
  const std::string arabic_stem = [] {
    std::string s;
    for (int i = 0; i < 200; ++i) s += "\xD8\xB3";  // 400 bytes of two-byte letters
    return s;
  }();
  struct Long {
    std::string suggested, saved;
  } long_cases[] = {
      {std::string(300, 'a') + ".pdf", std::string(251, 'a') + ".pdf"},
      {arabic_stem + ".pdf", arabic_stem.substr(0, 250) + ".pdf"},  // 254 bytes: no half letter
      {std::string(300, 'b'), std::string(255, 'b')},
      {"c." + std::string(300, 'd'), ("c." + std::string(300, 'd')).substr(0, 255)},
      {std::string(300, '.'), "download"},
  };
  for (const auto& c : long_cases) EXPECT_EQ(safe_download_name(c.suggested), c.saved) << c.suggested;
  auto all_taken_once = [](const std::string& n) { return n.size() == 255 && n.find(" (") == std::string::npos; };
  EXPECT_EQ(first_free_name(std::string(251, 'a') + ".pdf", all_taken_once), std::string(247, 'a') + " (1).pdf");
  EXPECT_EQ(first_free_name(std::string(255, 'b'), all_taken_once), std::string(251, 'b') + " (1)");
  EXPECT_EQ(kBrowserArguments,
            "--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection --autoplay-policy=no-user-gesture-required");
}

}  // namespace
}  // namespace sanvir
