// The loading page as the local origin serves it.
#include <gtest/gtest.h>

#include <string>

#include "assets/resolve.hpp"

namespace sanvir {
namespace {

// Goes through resolve as a request for the root would, so the tests see the decompressed bytes
// that are served, not the source file.
std::string served_page() {
  const AssetResponse r = resolve(AssetStore::builtin(), "sanvr://localhost", "sanvr://localhost/");
  EXPECT_EQ(r.status, 200);
  return {r.body.begin(), r.body.end()};
}

TEST(LoadingPage, CarriesItsTextsInArabicRightToLeft) {
  const std::string page = served_page();
  // The texts are matched byte for byte, so the ellipsis has to be the character itself and not an
  // HTML entity.
  for (std::string_view text : {
           "<html lang=\"ar\" dir=\"rtl\">",
           "<meta charset=\"utf-8\">",
           "content=\"width=device-width, initial-scale=1\"",
           "<title>منصة سنفير — لتعليم العلوم الشرعية</title>",
           "<h1>منصة سنفير</h1>",
           "<p>جاري الاتصال بمنصة سنفير لتعليم العلوم الشرعية\u2026</p>",
           ">فتح منصة سنفير الآن</button>",
           "<button type=\"button\"",
           "class=\"card\"",
           "color-scheme: dark",
       }) {
    EXPECT_NE(page.find(text), std::string::npos) << text;
  }
  // Heading, paragraph and button in this order inside the card.
  const auto card = page.find("class=\"card\"");
  // A missing heading or paragraph gives npos, the largest value, and fails its comparison with
  // the next item. The button's presence is covered by the list above.
  const auto h1 = page.find("<h1>"), p = page.find("<p>"), button = page.find("<button");
  EXPECT_LT(card, h1);
  EXPECT_LT(h1, p);
  EXPECT_LT(p, button);
}

TEST(LoadingPage, ButtonLoadsTheHomeUrlAndNothingElseHappens) {
  const std::string page = served_page();
  EXPECT_NE(page.find("window.location"), std::string::npos);
  EXPECT_NE(page.find("'https://sanvir.com'"), std::string::npos);
  // No timers, no automatic redirect, nothing fetched from elsewhere.
  for (std::string_view banned : {"setTimeout", "setInterval", "http-equiv", "<link", "<img", "<script src",
                                  "@import", "url(", "@font-face", "fetch("}) {
    EXPECT_EQ(page.find(banned), std::string::npos) << banned;
  }
  // The only absolute URL is the home URL.
  std::size_t at = 0, urls = 0;
  while ((at = page.find("://", at)) != std::string::npos) {
    ++urls;
    // The match is at "://", so five back is the start of "https"; 18 is the length of the whole
    // home URL.
    EXPECT_EQ(page.compare(at - 5, 18, "https://sanvir.com"), 0) << page.substr(at - 8, 30);
    // Steps past the three characters just found; otherwise the search would find them again
    // without end.
    at += 3;
  }
  EXPECT_EQ(urls, 1u);
}

TEST(LoadingPage, IsLeanTabIndentedLfText) {
  const std::string page = served_page();
  EXPECT_EQ(page.find('\r'), std::string::npos);
  // The size is in bytes, and an Arabic letter takes two in UTF-8.
  EXPECT_LT(page.size(), 2048u);
  EXPECT_TRUE(page.ends_with("</html>\n"));
  std::size_t line = 0;
  while (line < page.size()) {
    // Tests just the first byte of a line; spaces further in are allowed, and an empty line passes
    // on its newline.
    EXPECT_NE(page[line], ' ') << "space indentation at byte " << line;
    line = page.find('\n', line);
    if (line == std::string::npos) break;
    // Moves to the start of the next line. After the final newline this equals the page size and
    // ends the loop.
    ++line;
  }
}

}  // namespace
}  // namespace sanvir
