// The URL-scope glob: whole-text, case-sensitive, "/" ordinary.
#include <gtest/gtest.h>

#include "opener/glob.hpp"

namespace sanvir {
namespace {

struct GlobCase {
  const char* pattern;
  const char* text;
  bool matches;
};

TEST(GlobMatch, Table) {
  const GlobCase cases[] = {
      // The shipped scope's patterns.
      {"https://*", "https://sanvir.com/a/b?c#d", true},
      {"https://*", "https://", true},
      {"https://*", "HTTPS://sanvir.com", false},
      {"https://*", "http://sanvir.com", false},
      {"https://*", " https://x", false},
      {"mailto:*", "mailto:a@b.c?subject=x", true},
      {"tel:*", "tel:+1", true},
      {"tel:*", "tel", false},
      // Whole text: no implicit prefix or suffix match.
      {"abc", "abc", true},
      {"abc", "abcd", false},
      {"abc", "xabc", false},
      {"", "", true},
      {"", "a", false},
      {"*", "", true},
      // "?" is exactly one character, a multi-byte one included.
      {"a?c", "abc", true},
      {"a?c", "ac", false},
      {"a?c", "abbc", false},
      {"a?c", "a\xC3\xA9" "c", true},
      {"a??c", "a\xC3\xA9" "c", false},
      // "*" spans "/" and needs backtracking.
      {"a*b*c", "a/x/b/y/c", true},
      {"a*b*c", "abcbc", true},
      {"a*bc", "abcbd", false},
      {"*.example.com/*", "https://a.example.com/x", true},
      {"**", "anything/at/all", true},
      {"a*", "b", false},
      // Sets, negated sets and ranges.
      {"[abc]x", "bx", true},
      {"[abc]x", "dx", false},
      {"[!abc]x", "dx", true},
      {"[!abc]x", "ax", false},
      {"[a-z]", "q", true},
      {"[a-z]", "Q", false},
      {"[!a-z]", "Q", true},
      {"[0-9a-f][0-9a-f]", "7e", true},
      {"[a-]", "-", true},
      {"[]]", "]", true},
      {"[!]]", "]", false},
      {"[!]]", "x", true},
      {"[?*]", "*", true},
      {"[?*]", "a", false},
      {"[\xC3\xA9]", "\xC3\xA9", true},
      // An unclosed bracket is an ordinary character.
      {"a[b", "a[b", true},
      {"a[b", "ab", false},
      // Case-sensitive everywhere.
      {"HTTP*", "http://x", false},
  };
  for (const GlobCase& c : cases) {
    EXPECT_EQ(glob_match(c.pattern, c.text), c.matches) << "pattern \"" << c.pattern << "\" text \"" << c.text << '"';
  }
}

TEST(GlobMatch, InvalidUtf8BytesAreSingleCharacters) {
  EXPECT_TRUE(glob_match("a?b", "a\xFF" "b"));
  EXPECT_TRUE(glob_match("a?b", "a\xC3" "b"));  // truncated sequence
  EXPECT_FALSE(glob_match("a\xC3\xA9", "a\xC3"));
}

TEST(GlobMatch, ManyStarsOnALongMismatchFinish) {
  // The resume-at-last-star scheme keeps this linear-ish; a naive recursive
  // matcher takes exponential time here.
  const std::string text(2000, 'a');
  EXPECT_FALSE(glob_match("*a*a*a*a*a*a*a*a*a*a*b", text));
  EXPECT_TRUE(glob_match("*a*a*a*a*a*a*a*a*a*a*", text));
}

}  // namespace
}  // namespace sanvir
