// A slow, plain glob matcher written from the pattern rules alone, for the fuzz
// targets to hold the real one against: the pattern is read into elements first,
// then a table over (element, character) positions says which suffixes match.
// Rules: "?" one character, "*" any run, "[set]" / "[!set]" with "a-z" ranges and
// a "]" right after "[" or "[!" as a member; an unclosed "[" is an ordinary
// character. Characters are UTF-8 scalars; a byte that does not start a valid
// sequence is one character of its own, valued 0x110000 + the byte.
#pragma once

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace sanvir::fuzz {

inline std::vector<char32_t> reference_chars(std::string_view s) {
  std::vector<char32_t> out;
  std::size_t i = 0;
  while (i < s.size()) {
    const auto b = static_cast<unsigned char>(s[i]);
    std::size_t len = 0;
    unsigned char lo = 0x80, hi = 0xBF;
    char32_t cp = 0;
    if (b < 0x80) len = 1, cp = b;
    else if (b >= 0xC2 && b <= 0xDF) len = 2, cp = b & 0x1F;
    else if (b >= 0xE0 && b <= 0xEF) { len = 3, cp = b & 0x0F; if (b == 0xE0) lo = 0xA0; if (b == 0xED) hi = 0x9F; }
    else if (b >= 0xF0 && b <= 0xF4) { len = 4, cp = b & 0x07; if (b == 0xF0) lo = 0x90; if (b == 0xF4) hi = 0x8F; }
    bool ok = len > 0 && i + len <= s.size();
    for (std::size_t k = 1; ok && k < len; ++k) {
      const auto c = static_cast<unsigned char>(s[i + k]);
      if (c < lo || c > hi) ok = false;
      cp = (cp << 6) | (c & 0x3F);
      lo = 0x80, hi = 0xBF;
    }
    if (ok) {
      out.push_back(cp);
      i += len;
    } else {
      out.push_back(0x110000u + b);
      ++i;
    }
  }
  return out;
}

struct ReferenceElement {
  enum Kind { Literal, AnyOne, AnyRun, Set } kind;
  char32_t c = 0;
  bool negated = false;
  std::vector<std::pair<char32_t, char32_t>> ranges;  // for Set; single members are (c, c)

  static ReferenceElement of(Kind kind, char32_t c = 0) {
    ReferenceElement e{kind, c, false, {}};
    return e;
  }

  bool takes(char32_t x) const {
    if (kind == AnyOne) return true;
    if (kind == Literal) return x == c;
    bool in = false;
    for (const auto& [lo, hi] : ranges) in = in || (lo <= x && x <= hi);
    return in != negated;
  }
};

inline std::vector<ReferenceElement> reference_elements(std::string_view pattern) {
  const std::vector<char32_t> p = reference_chars(pattern);
  std::vector<ReferenceElement> out;
  for (std::size_t i = 0; i < p.size(); ++i) {
    if (p[i] == '*') { out.push_back(ReferenceElement::of(ReferenceElement::AnyRun)); continue; }
    if (p[i] == '?') { out.push_back(ReferenceElement::of(ReferenceElement::AnyOne)); continue; }
    if (p[i] == '[') {
      std::size_t j = i + 1;
      const bool negated = j < p.size() && p[j] == '!';
      if (negated) ++j;
      const std::size_t first = j;
      if (j < p.size() && p[j] == ']') ++j;
      while (j < p.size() && p[j] != ']') ++j;
      if (j < p.size()) {
        ReferenceElement set = ReferenceElement::of(ReferenceElement::Set);
        set.negated = negated;
        for (std::size_t k = first; k < j;) {
          if (k + 2 < j && p[k + 1] == '-') {
            set.ranges.emplace_back(p[k], p[k + 2]);
            k += 3;
          } else {
            set.ranges.emplace_back(p[k], p[k]);
            ++k;
          }
        }
        out.push_back(std::move(set));
        i = j;
        continue;
      }
    }
    out.push_back(ReferenceElement::of(ReferenceElement::Literal, p[i]));
  }
  return out;
}

inline bool reference_glob_match(std::string_view pattern, std::string_view text) {
  const auto e = reference_elements(pattern);
  const auto t = reference_chars(text);
  // m[i][j]: elements from i match characters from j to the end.
  const std::size_t w = t.size() + 1;
  std::vector<char> m((e.size() + 1) * w, 0);
  m[e.size() * w + t.size()] = 1;
  for (std::size_t i = e.size(); i-- > 0;) {
    for (std::size_t j = t.size() + 1; j-- > 0;) {
      bool v;
      if (e[i].kind == ReferenceElement::AnyRun)
        v = m[(i + 1) * w + j] || (j < t.size() && m[i * w + j + 1]);
      else
        v = j < t.size() && e[i].takes(t[j]) && m[(i + 1) * w + j + 1];
      m[i * w + j] = v;
    }
  }
  return m[0];
}

}  // namespace sanvir::fuzz
