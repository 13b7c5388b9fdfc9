// The percent-encode sets of the URL Standard as byte tables, and the
// encode/decode loops over UTF-8 bytes. Every byte of a non-ASCII code point
// is in every set, so working on bytes gives the Standard's result directly.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace sanvir::url::detail {

using ByteSet = std::array<bool, 256>;

// Each set is a larger set plus some bytes. The base is taken by value: a
// pointer to another constant would be compared against null inside the
// constant evaluation, which sanitizer builds reject.
constexpr ByteSet with(ByteSet s, std::string_view extra) {
  for (char c : extra) s[static_cast<unsigned char>(c)] = true;
  return s;
}
constexpr ByteSet make_c0_control_set() {
  ByteSet s{};
  for (int c = 0; c < 256; ++c) s[c] = c < 0x20 || c > 0x7E;
  return s;
}

inline constexpr ByteSet kC0ControlSet = make_c0_control_set();
inline constexpr ByteSet kFragmentSet = with(kC0ControlSet, " \"<>`");
inline constexpr ByteSet kQuerySet = with(kC0ControlSet, " \"#<>");
inline constexpr ByteSet kSpecialQuerySet = with(kQuerySet, "'");
inline constexpr ByteSet kPathSet = with(kQuerySet, "?^`{}");
inline constexpr ByteSet kUserinfoSet = with(kPathSet, "/:;=@[\\]|");

// The first byte of [p, e) in stops, or e. Four bytes are tested per step,
// which keeps the loop's branches few on long runs of ordinary characters.
inline const char* find_stop(const char* p, const char* e, const ByteSet& stops) {
  auto in = [&stops](char c) { return stops[static_cast<unsigned char>(c)]; };
  while (e - p >= 4 && !(in(p[0]) | in(p[1]) | in(p[2]) | in(p[3]))) p += 4;
  while (p < e && !in(*p)) ++p;
  return p;
}

inline void append_percent_byte(std::string& out, unsigned char c) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  const char enc[3] = {'%', kHex[c >> 4], kHex[c & 15]};
  out.append(enc, 3);
}

// Appends [p, e) to out, percent-encoding the bytes in set. Runs of bytes that
// need nothing are appended in one go.
inline void append_encoded(std::string& out, const char* p, const char* e, const ByteSet& set) {
  while (p < e) {
    const char* run = p;
    p = find_stop(p, e, set);
    if (p != run) out.append(run, static_cast<std::size_t>(p - run));
    if (p == e) break;
    append_percent_byte(out, static_cast<unsigned char>(*p));
    ++p;
  }
}

inline int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Percent-decodes in into out ("%" not followed by two hex digits stays as it is).
inline void percent_decode(std::string_view in, std::string& out) {
  out.clear();
  for (std::size_t i = 0; i < in.size(); ++i) {
    int hi, lo;
    if (in[i] == '%' && i + 2 < in.size() && (hi = hex_value(in[i + 1])) >= 0 &&
        (lo = hex_value(in[i + 2])) >= 0) {
      out.push_back(static_cast<char>(hi * 16 + lo));
      i += 2;
    } else {
      out.push_back(in[i]);
    }
  }
}

}  // namespace sanvir::url::detail
