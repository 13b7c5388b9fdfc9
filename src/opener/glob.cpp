#include "opener/glob.hpp"

#include <cstddef>
#include <cstdint>

namespace sanvir {
namespace {

// Decodes one character at s[i], advancing i. Invalid or truncated sequences give
// the lone byte, offset into a range no scalar uses, so they only equal themselves.
char32_t next_char(std::string_view s, std::size_t& i) noexcept {
  const auto b0 = static_cast<unsigned char>(s[i]);
  const auto invalid = [&]() noexcept {
    ++i;
    return static_cast<char32_t>(0x110000u + b0);
  };
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  std::size_t len;
  char32_t cp;
  if ((b0 & 0xE0) == 0xC0) {
    len = 2, cp = b0 & 0x1F;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3, cp = b0 & 0x0F;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4, cp = b0 & 0x07;
  } else {
    return invalid();
  }
  if (i + len > s.size()) return invalid();
  for (std::size_t k = 1; k < len; ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) return invalid();
    cp = (cp << 6) | (b & 0x3F);
  }
  static constexpr char32_t min_for_len[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < min_for_len[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return invalid();
  i += len;
  return cp;
}

// Finds the "]" that closes the set opening at pattern[open]; npos when unclosed.
std::size_t set_end(std::string_view p, std::size_t open) noexcept {
  std::size_t i = open + 1;
  if (i < p.size() && p[i] == '!') ++i;
  if (i < p.size() && p[i] == ']') ++i;  // a leading "]" is a member
  const std::size_t close = p.find(']', i);
  return close;
}

// Tests c against the set body p[begin, end) (after "[" and any "!").
bool in_set(std::string_view p, std::size_t begin, std::size_t end, char32_t c) noexcept {
  std::size_t i = begin;
  const std::string_view body = p.substr(0, end);
  while (i < end) {
    const char32_t lo = next_char(body, i);
    if (i + 1 < end && body[i] == '-') {
      std::size_t j = i + 1;
      const char32_t hi = next_char(body, j);
      if (lo <= c && c <= hi) return true;
      i = j;
    } else if (lo == c) {
      return true;
    }
  }
  return false;
}

// Matches one non-star pattern element at p[pi] against c; advances pi past it.
bool match_one(std::string_view p, std::size_t& pi, char32_t c) noexcept {
  if (p[pi] == '?') {
    ++pi;
    return true;
  }
  if (p[pi] == '[') {
    const std::size_t close = set_end(p, pi);
    if (close != std::string_view::npos) {
      std::size_t body = pi + 1;
      const bool negated = p[body] == '!';
      if (negated) ++body;
      const bool hit = in_set(p, body, close, c);
      pi = close + 1;
      return hit != negated;
    }
  }
  return next_char(p, pi) == c;
}

}  // namespace

bool glob_match(std::string_view pattern, std::string_view text) noexcept {
  std::size_t pi = 0, ti = 0;
  // Where to resume after the most recent "*": the pattern just past it and the
  // text position it has swallowed up to. A single resume point suffices because
  // a later star can absorb whatever an earlier one would have.
  std::size_t star_pi = std::string_view::npos, star_ti = 0;
  while (ti < text.size()) {
    if (pi < pattern.size() && pattern[pi] == '*') {
      star_pi = ++pi;
      star_ti = ti;
      continue;
    }
    if (pi < pattern.size()) {
      std::size_t next_pi = pi, next_ti = ti;
      const char32_t c = next_char(text, next_ti);
      if (match_one(pattern, next_pi, c)) {
        pi = next_pi;
        ti = next_ti;
        continue;
      }
    }
    if (star_pi == std::string_view::npos) return false;
    next_char(text, star_ti);  // the star takes one more character
    pi = star_pi;
    ti = star_ti;
  }
  while (pi < pattern.size() && pattern[pi] == '*') ++pi;
  return pi == pattern.size();
}

}  // namespace sanvir
