/*
 * Turns the host text of a URL into its serialised form, appended to a string that may already
 * hold the URL's beginning. Brackets lead to the IPv6 parser and non-special schemes to the opaque
 * path; other hosts are lower-cased, decoded or converted as their bytes demand. Both domain entry
 * points end in finish_domain, which decides between a name and an IPv4 address. Addresses are
 * parsed to numbers and written afresh, so different spellings of one address give the same text.
 */
#include "url/host.hpp"

#include <array>
#include <cstdint>
#include <optional>

#include "url/idna.hpp"
#include "url/percent.hpp"
#include "url/utf8.hpp"

namespace sanvir::url::detail {
namespace {

// Values past 2^32 are all "too big" for every check that follows, so the
// number is capped there instead of growing without bound.
constexpr std::uint64_t kTooBig = std::uint64_t{1} << 33;

// The IPv4 number parser: decimal, "0x" hexadecimal or "0" octal.
std::optional<std::uint64_t> parse_ipv4_number(std::string_view s) {
  if (s.empty()) return std::nullopt;
  unsigned radix = 10;
  // A lone "0" stays decimal, while "0x" with nothing after it passes as zero because the digit
  // loop never runs.
  if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    s.remove_prefix(2);
    radix = 16;
  } else if (s.size() >= 2 && s[0] == '0') {
    s.remove_prefix(1);
    radix = 8;
  }
  std::uint64_t value = 0;
  for (char c : s) {
    int d = hex_value(c);
    if (d < 0 || static_cast<unsigned>(d) >= radix) return std::nullopt;
    value = value * radix + static_cast<unsigned>(d);
    // The cap is applied after each digit, so the next step is at most 2^33 * 16 + 15 and cannot
    // overflow 64 bits.
    if (value > kTooBig) value = kTooBig;
  }
  return value;
}

// Looks at the last label only, ignoring one trailing dot. "a.09" counts as a number because it is
// all digits, although 09 is not valid octal; parse_ipv4 then fails and the host is refused
// instead of passing as a name.
bool ends_in_a_number(std::string_view s) {
  if (!s.empty() && s.back() == '.') {
    s.remove_suffix(1);
  }
  const std::size_t dot = s.rfind('.');
  const std::string_view last = dot == std::string_view::npos ? s : s.substr(dot + 1);
  // Decimal, octal and "0x" numbers all start with a digit.
  if (last.empty() || last[0] < '0' || last[0] > '9') return false;
  bool all_digits = true;
  for (char c : last) all_digits = all_digits && c >= '0' && c <= '9';
  return all_digits || parse_ipv4_number(last).has_value();
}

// Takes one to four parts, with one trailing dot allowed; an empty part, as in "1..2", fails in
// parse_ipv4_number. address is written only on success.
bool parse_ipv4(std::string_view s, std::uint32_t& address) {
  if (!s.empty() && s.back() == '.') s.remove_suffix(1);
  std::array<std::uint64_t, 4> numbers{};
  std::size_t count = 0;
  for (;;) {
    const std::size_t dot = s.find('.');
    const std::string_view part = s.substr(0, dot);
    if (count == 4) return false;
    auto n = parse_ipv4_number(part);
    if (!n) return false;
    numbers[count++] = *n;
    if (dot == std::string_view::npos) break;
    s.remove_prefix(dot + 1);
  }
  for (std::size_t i = 0; i + 1 < count; ++i)
    if (numbers[i] > 255) return false;
  // The last number fills all the bytes the earlier ones leave. "127.1" has count 2, so the limit
  // is 2^24, and v = 1 + (127 << 24), which is 127.0.0.1.
  const std::uint64_t limit = std::uint64_t{1} << (8 * (5 - count));
  if (numbers[count - 1] >= limit) return false;
  std::uint64_t v = numbers[count - 1];
  for (std::size_t i = 0; i + 1 < count; ++i) v += numbers[i] << (8 * (3 - i));
  address = static_cast<std::uint32_t>(v);
  return true;
}

// Appends the dotted-decimal form; at most 15 characters, built on the stack.
void serialise_ipv4(std::uint32_t a, std::string& out) {
  char text[16];
  char* p = text;
  for (int i = 3; i >= 0; --i) {
    const unsigned v = (a >> (8 * i)) & 0xFF;
    if (v >= 100) *p++ = static_cast<char>('0' + v / 100);
    // This test also holds for values of 100 and more, so 105 keeps its middle zero.
    if (v >= 10) *p++ = static_cast<char>('0' + v / 10 % 10);
    *p++ = static_cast<char>('0' + v % 10);
    if (i) *p++ = '.';
  }
  out.append(text, static_cast<std::size_t>(p - text));
}

// Takes the text between the brackets. piece is the next slot to fill, and compress is the slot
// just after "::", or -1 while none was seen.
bool parse_ipv6(std::string_view in, std::array<std::uint16_t, 8>& address) {
  address.fill(0);
  std::size_t piece = 0, p = 0;
  int compress = -1;
  const std::size_t n = in.size();
  // Reading past the end gives -1, which matches no character, so the look-ahead below needs no
  // length checks.
  auto at = [&](std::size_t i) -> int { return i < n ? static_cast<unsigned char>(in[i]) : -1; };
  if (at(p) == ':') {
    if (at(p + 1) != ':') return false;
    p += 2;
    compress = static_cast<int>(++piece);
  }
  while (at(p) != -1) {
    // Keeps every write to address inside its eight slots.
    if (piece == 8) return false;
    if (at(p) == ':') {
      if (compress != -1) return false;
      ++p;
      compress = static_cast<int>(++piece);
      continue;
    }
    unsigned value = 0, length = 0;
    while (length < 4 && at(p) != -1 && hex_value(static_cast<char>(at(p))) >= 0) {
      value = value * 16 + static_cast<unsigned>(hex_value(static_cast<char>(at(p))));
      ++p;
      ++length;
    }
    // A dot means the digits just read began an IPv4 tail: go back and read them again as decimal.
    // The tail takes two pieces, so at least two must be free.
    if (at(p) == '.') {
      if (length == 0) return false;
      p -= length;
      if (piece > 6) return false;
      int seen = 0;
      while (at(p) != -1) {
        int v4 = -1;
        if (seen > 0) {
          if (at(p) == '.' && seen < 4)
            ++p;
          else
            return false;
        }
        if (at(p) < '0' || at(p) > '9') return false;
        while (at(p) >= '0' && at(p) <= '9') {
          const int digit = at(p) - '0';
          // A digit after a leading zero is refused: "0" is fine, "01" is not.
          if (v4 == -1)
            v4 = digit;
          else if (v4 == 0)
            return false;
          else
            v4 = v4 * 10 + digit;
          if (v4 > 255) return false;
          ++p;
        }
        address[piece] = static_cast<std::uint16_t>(address[piece] * 0x100 + v4);
        ++seen;
        if (seen == 2 || seen == 4) ++piece;
      }
      if (seen != 4) return false;
      break;
    }
    // A single colon must have something after it, so "1:" fails. In "1::" the second colon is
    // left for the next round, which takes it as the compression.
    if (at(p) == ':') {
      ++p;
      if (at(p) == -1) return false;
    } else if (at(p) != -1) {
      return false;
    }
    address[piece++] = static_cast<std::uint16_t>(value);
  }
  // Moves the pieces read after "::" to the end, last one first, leaving zeros in the gap. For
  // "::1", compress is 1 and piece 2, so one swap carries the 1 from slot 1 to slot 7.
  if (compress != -1) {
    std::size_t swaps = piece - static_cast<std::size_t>(compress);
    piece = 7;
    while (piece != 0 && swaps > 0) {
      std::swap(address[piece], address[static_cast<std::size_t>(compress) + swaps - 1]);
      --piece;
      --swaps;
    }
  } else if (piece != 8) {
    return false;
  }
  return true;
}

// Appends the bracketed, compressed form.
void serialise_ipv6(const std::array<std::uint16_t, 8>& a, std::string& out) {
  // The first longest run of two or more zero pieces is written as "::".
  int compress = -1, best = 1;
  for (int i = 0; i < 8;) {
    if (a[i] != 0) {
      ++i;
      continue;
    }
    int j = i;
    while (j < 8 && a[j] == 0) ++j;
    if (j - i > best) {
      best = j - i;
      compress = i;
    }
    i = j;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  out.push_back('[');
  for (int i = 0; i < 8; ++i) {
    if (i == compress) {
      // After an earlier piece its own ":" is already written, so one more completes the "::"; at
      // the start both are needed.
      out += i == 0 ? "::" : ":";
      i += best - 1;
      continue;
    }
    const unsigned v = a[i];
    bool started = false;
    for (int shift = 12; shift >= 0; shift -= 4) {
      const unsigned d = (v >> shift) & 15;
      // Leading zeros are dropped, but the last digit is written even when zero, so a zero piece
      // gives "0".
      if (d || started || shift == 0) {
        out.push_back(kHex[d]);
        started = true;
      }
    }
    if (i != 7) out.push_back(':');
  }
  out.push_back(']');
}

// Appends the escaped host.
bool parse_opaque_host(std::string_view in, std::string& out) {
  for (char c : in)
    if (kForbiddenHost[static_cast<unsigned char>(c)]) return false;
  // "%" is neither forbidden here nor in the encode set, so escapes already in the input are kept
  // and not encoded twice.
  append_encoded(out, in.data(), in.data() + in.size(), kC0ControlSet);
  return true;
}

// The tail of every domain: a name that ends in a number must be an IPv4 address.
bool finish_domain(std::string& out, std::size_t start, HostKind& kind) {
  const std::string_view domain = std::string_view(out).substr(start);
  if (domain.empty()) return false;
  if (ends_in_a_number(domain)) {
    std::uint32_t a;
    if (!parse_ipv4(domain, a)) return false;
    // domain views out, so the address must be parsed before the name is cut off and replaced.
    out.resize(start);
    serialise_ipv4(a, out);
    kind = HostKind::IPv4;
    return true;
  }
  kind = HostKind::Domain;
  return true;
}


}  // namespace

bool parse_host(std::string_view input, bool special, std::string& out, HostKind& kind) {
  // Everything before start belongs to the caller; the passes below touch only what follows it.
  const std::size_t start = out.size();
  if (!input.empty() && input.front() == '[') {
    if (input.size() < 2 || input.back() != ']') return false;
    std::array<std::uint16_t, 8> a;
    if (!parse_ipv6(input.substr(1, input.size() - 2), a)) return false;
    serialise_ipv6(a, out);
    kind = HostKind::IPv6;
    return true;
  }
  if (!special) {
    if (!parse_opaque_host(input, out)) return false;
    // An empty host is allowed only here; for a special scheme finish_domain refuses it.
    kind = input.empty() ? HostKind::Empty : HostKind::Opaque;
    return true;
  }

  // The common case, a plain ASCII name: lower-case it and check it in one pass.
  // (A forbidden ASCII character only decides once the name is known to be
  // plain: "<" followed by U+0338 normalises to an allowed U+226E.)
  std::uint8_t seen = 0;
  out.append(input);
  for (std::size_t i = start; i < out.size(); ++i) {
    const std::uint8_t k = kDomainByte[static_cast<unsigned char>(out[i])];
    seen |= k;
    out[i] = static_cast<char>(static_cast<unsigned char>(out[i]) | (k & kUpper ? 0x20 : 0));
  }
  if (seen & kNotPlain) {
    // Drops the lower-cased copy and starts again from input, since "%" or a non-ASCII byte means
    // the name must be decoded first.
    out.resize(start);
    thread_local std::string decoded;
    percent_decode(input, decoded);
    bool ascii = true;
    for (char c : decoded) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (ascii) {
      for (char c : decoded) out.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c);
    } else {
      // Bytes that are not UTF-8 decode to U+FFFD, which ToASCII refuses.
      thread_local std::string work;
      if (!valid_utf8(decoded) || !idna_to_ascii(decoded, work)) return false;
      out.append(work);
    }
    // Checked after decoding and conversion, so an escaped character counts as well: "a%2Fb"
    // becomes "a/b" and is refused.
    for (std::size_t i = start; i < out.size(); ++i)
      if (kForbiddenDomain[static_cast<unsigned char>(out[i])]) return false;
  } else if (seen & kForbidden) {
    return false;
  }
  return finish_domain(out, start, kind);
}

bool parse_plain_domain(std::string_view input, std::string& out, HostKind& kind) {
  const std::size_t start = out.size();
  out.append(input);
  return finish_domain(out, start, kind);
}

}  // namespace sanvir::url::detail
