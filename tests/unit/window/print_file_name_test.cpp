// The print-to-file name made from a page title.
#include <gtest/gtest.h>

#include <string>

#include "window/print_file_name.hpp"

namespace sanvir {
namespace {

TEST(PrintFileName, TitleMadeSafe) {
  const std::string long_arabic(200, 'x');
  std::string arabic_run;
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
      {std::string("x").append(arabic_run), std::string("x").append(arabic_run, 0, 118).append(".pdf")},
  };
  for (const auto& c : cases) EXPECT_EQ(print_file_name(c.title), c.name) << c.title;
}

}  // namespace
}  // namespace sanvir
