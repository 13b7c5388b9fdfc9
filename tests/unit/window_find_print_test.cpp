// The find bar's count and stepping, and the print-to-file name made from a title.
#include <gtest/gtest.h>

#include <string>

#include "window/find_status.hpp"
#include "window/print_file_name.hpp"

namespace sanvir {
namespace {

// A total of zero selects the miss text. The Arabic count keeps the same digits as the English
// one.
TEST(FindStatus, CountAndMissInBothLanguages) {
  EXPECT_EQ(find_status_text(3, 12, UiLanguage::english), "3 of 12");
  EXPECT_EQ(find_status_text(1, 1, UiLanguage::english), "1 of 1");
  EXPECT_EQ(find_status_text(0, 0, UiLanguage::english), "No matches");
  EXPECT_EQ(find_status_text(3, 12, UiLanguage::arabic), "3 من 12");
  EXPECT_EQ(find_status_text(0, 0, UiLanguage::arabic), "لا توجد نتائج");
}

// Matches count from 1, and 0 means none is current: forward then goes to the first, backward to
// the last. A current match past the total also steps forward to 1, where 5 % 3 + 1 would give 3.
// With no matches the result is 0 whatever the current one was.
TEST(FindStatus, SteppingGoesRoundAtBothEnds) {
  struct Case {
    unsigned current, total;
    bool forward;
    unsigned next;
  } cases[] = {
      {1, 3, true, 2}, {3, 3, true, 1}, {1, 3, false, 3}, {2, 3, false, 1}, {1, 1, true, 1},
      {0, 3, true, 1}, {0, 3, false, 3}, {5, 3, true, 1},  {2, 0, true, 0},  {0, 0, false, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(step_match(c.current, c.total, c.forward), c.next)
        << c.current << "/" << c.total << (c.forward ? " next" : " previous");
}

TEST(PrintFileName, TitleMadeSafe) {
  // Single-byte letters despite the name: 200 bytes cut to 120, with the extension added after the
  // limit.
  const std::string long_arabic(200, 'x');
  std::string arabic_run;
  // 140 bytes in all. After a leading x, only 59 letters fit: 1 + 118 = 119 bytes, because byte
  // 120 would split the next letter.
  for (int i = 0; i < 70; ++i) arabic_run += "ف";  // two bytes each
  struct Case {
    std::string title, name;
  } cases[] = {
      {"درس الطهارة — الفقه", "درس الطهارة — الفقه.pdf"},
      {"Lesson 3: Fiqh / Purity", "Lesson 3 Fiqh Purity.pdf"},
      {"../../etc/passwd", "etc passwd.pdf"},
      {"a\\b*c?d\"e<f>g|h", "a b c d e f g h.pdf"},
      {"tab\there\nnew", "tab here new.pdf"},
      {"  ...hidden.  ", "hidden.pdf"},
      {"", "Sanvir.pdf"},
      {"///", "Sanvir.pdf"},
      {"..", "Sanvir.pdf"},
      {long_arabic, std::string(120, 'x') + ".pdf"},
      // Cut on a character boundary: 60 whole letters, never half of one.
      {arabic_run, arabic_run.substr(0, 120) + ".pdf"},
      {"x" + arabic_run, "x" + arabic_run.substr(0, 118) + ".pdf"},
  };
  for (const auto& c : cases) EXPECT_EQ(print_file_name(c.title), c.name) << c.title;
}

}  // namespace
}  // namespace sanvir
