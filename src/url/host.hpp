// The URL Standard's host parser: IPv6 in brackets, opaque hosts of
// non-special schemes, and for special schemes percent-decoding, domain to
// ASCII, the forbidden-code-point check and IPv4 (including the hexadecimal
// and octal forms) when the domain ends in a number.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "url/percent.hpp"
#include "url/url.hpp"

namespace sanvir::url::detail {

constexpr ByteSet make_forbidden(bool domain) {
  ByteSet s{};
  for (char c : std::string_view("\0\t\n\r #/:<>?@[\\]^|", 17)) s[static_cast<unsigned char>(c)] = true;
  if (domain) {
    for (int c = 0; c < 0x20; ++c) s[c] = true;
    s['%'] = true;
    s[0x7F] = true;
  }
  return s;
}
inline constexpr ByteSet kForbiddenHost = make_forbidden(false);
inline constexpr ByteSet kForbiddenDomain = make_forbidden(true);

// What the plain-ASCII pass over a domain needs to know of each byte.
enum : std::uint8_t { kUpper = 1, kForbidden = 2, kNotPlain = 4 };
constexpr std::array<std::uint8_t, 256> make_domain_bytes() {
  std::array<std::uint8_t, 256> t{};
  for (int c = 0; c < 256; ++c) {
    if (c >= 'A' && c <= 'Z') t[c] = kUpper;
    if (kForbiddenDomain[c]) t[c] = kForbidden;
    if (c == '%' || c >= 0x80) t[c] = kNotPlain;
  }
  return t;
}
inline constexpr std::array<std::uint8_t, 256> kDomainByte = make_domain_bytes();

// Parses input as the host of a URL whose scheme is special or not. On success
// the serialised host is appended to out and kind says what it is; false is
// failure (out then holds unspecified text after its old end).
bool parse_host(std::string_view input, bool special, std::string& out, HostKind& kind);

// parse_host for a special URL's host already known to be plain: non-empty
// ASCII whose kDomainByte classes are all zero (the caller's scan saw them).
bool parse_plain_domain(std::string_view input, std::string& out, HostKind& kind);

}  // namespace sanvir::url::detail
