// UTF-8 checks for the parser's input: the Standard works on scalar values, so
// malformed byte sequences become U+FFFD exactly as the Encoding Standard's
// UTF-8 decoder replaces them (one U+FFFD per maximal invalid subpart).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace sanvir::url::detail {

// Length of the well-formed sequence starting at s[i] (lead byte >= 0x80), or
// the number of bytes the decoder swallows into one U+FFFD (negated).
inline long utf8_sequence(std::string_view s, std::size_t i) {
  const unsigned char c = static_cast<unsigned char>(s[i]);
  std::size_t need;
  unsigned char lo = 0x80, hi = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    need = 1;
  } else if (c >= 0xE0 && c <= 0xEF) {
    need = 2;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    need = 3;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    return -1;
  }
  for (std::size_t k = 1; k <= need; ++k) {
    if (i + k >= s.size()) return -static_cast<long>(k);
    const unsigned char b = static_cast<unsigned char>(s[i + k]);
    if (b < lo || b > hi) return -static_cast<long>(k);
    lo = 0x80;
    hi = 0xBF;
  }
  return static_cast<long>(need + 1);
}

inline bool valid_utf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    if (static_cast<unsigned char>(s[i]) < 0x80) {
      ++i;
      continue;
    }
    const long n = utf8_sequence(s, i);
    if (n < 0) return false;
    i += static_cast<std::size_t>(n);
  }
  return true;
}

// Copies s into out with every malformed subpart replaced by U+FFFD.
inline void replace_invalid_utf8(std::string_view s, std::string& out) {
  out.clear();
  for (std::size_t i = 0; i < s.size();) {
    if (static_cast<unsigned char>(s[i]) < 0x80) {
      out.push_back(s[i++]);
      continue;
    }
    const long n = utf8_sequence(s, i);
    if (n > 0) {
      out.append(s.data() + i, static_cast<std::size_t>(n));
      i += static_cast<std::size_t>(n);
    } else {
      out.append("\xEF\xBF\xBD");
      i += static_cast<std::size_t>(-n);
    }
  }
}

}  // namespace sanvir::url::detail
