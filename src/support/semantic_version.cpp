/*
 * Parses a semantic version by cutting it from the right: build metadata first, then the
 * pre-release, then the three numbers. Each part is validated as it is cut off, and the first
 * malformed one ends the parse with an error that quotes the whole text.
 */
#include "support/semantic_version.hpp"

#include <charconv>

#include "support/ascii.hpp"

namespace sanvir {
namespace {

bool is_ident_char(char c) { return is_ascii_alnum(c) || c == '-'; }

// A numeric core component: digits only, no leading zero unless it is "0".
bool parse_number(std::string_view s, std::uint64_t& out) {
  if (s.empty() || (s.size() > 1 && s[0] == '0')) return false;
  for (char c : s)
    if (!is_ascii_digit(c)) return false;
  // Digits alone can still overflow: 18446744073709551616 is one past the 64-bit maximum, and
  // from_chars reports it as out of range.
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && p == s.data() + s.size();
}

// Dot-separated identifiers, none empty; numeric pre-release identifiers have no leading zero.
bool valid_identifiers(std::string_view s, bool numeric_no_leading_zero) {
  if (s.empty()) return false;
  std::size_t start = 0;
  while (true) {
    std::size_t dot = s.find('.', start);
    std::string_view id = s.substr(start, dot == std::string_view::npos ? s.npos : dot - start);
    if (id.empty()) return false;
    bool all_digits = true;
    for (char c : id) {
      if (!is_ident_char(c)) return false;
      all_digits = all_digits && is_ascii_digit(c);
    }
    // So "rc.01" is refused while "rc.0" and "rc.0a" pass; build metadata skips this test.
    if (numeric_no_leading_zero && all_digits && id.size() > 1 && id[0] == '0') return false;
    if (dot == std::string_view::npos) return true;
    // After a trailing dot this equals the text's length, so the next identifier is empty and is
    // refused.
    start = dot + 1;
  }
}

}  // namespace

Result<SemanticVersion> parse_semantic_version(std::string_view text) {
  auto bad = [&](std::string_view why) {
    return fail("invalid semantic version \"" + std::string(text) + "\": " + std::string(why));
  };
  SemanticVersion v;
  std::string_view rest = text;
  // Has to come before the search for '-', since build metadata may contain one: in "1.2.3+a-b"
  // the dash belongs to the build.
  if (auto plus = rest.find('+'); plus != rest.npos) {
    v.build = std::string(rest.substr(plus + 1));
    if (!valid_identifiers(v.build, false)) return bad("malformed build metadata");
    rest = rest.substr(0, plus);
  }
  // The first dash splits, so "1.0.0-a-b" has the pre-release "a-b".
  if (auto dash = rest.find('-'); dash != rest.npos) {
    v.pre_release = std::string(rest.substr(dash + 1));
    if (!valid_identifiers(v.pre_release, true)) return bad("malformed pre-release");
    rest = rest.substr(0, dash);
  }
  std::uint64_t* parts[3] = {&v.major, &v.minor, &v.patch};
  for (int i = 0; i < 3; ++i) {
    std::size_t dot = rest.find('.');
    bool last = i == 2;
    if (last != (dot == rest.npos)) return bad("expected major.minor.patch");
    if (!parse_number(rest.substr(0, dot), *parts[i])) return bad("malformed version number");
    rest = last ? std::string_view{} : rest.substr(dot + 1);
  }
  return v;
}

}  // namespace sanvir
