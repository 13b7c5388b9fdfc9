// Bulk scans behind the parser's fast path: most URLs are plain printable
// ASCII whose serialisation is the input itself with the scheme and host in
// lower case, and these scans prove that sixteen bytes at a time on x86-64
// (SSE2 is part of the base instruction set there), with a byte-table
// fallback everywhere else.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#define SANVIR_URL_SSE2 1
#endif

namespace sanvir::url::detail {

// Bytes the fast path cannot copy through unchanged in some component:
// controls, space, DEL, non-ASCII, the backslash (a slash in special URLs)
// and the characters a path, query or fragment percent-encodes.
constexpr std::array<bool, 256> make_slow_bytes() {
  std::array<bool, 256> t{};
  for (int c = 0; c < 256; ++c) t[c] = c <= 0x20 || c >= 0x7F;
  for (char c : {'"', '\'', '<', '>', '\\', '^', '`', '{', '}'}) t[static_cast<unsigned char>(c)] = true;
  return t;
}
inline constexpr std::array<bool, 256> kSlowBytes = make_slow_bytes();

#ifdef SANVIR_URL_SSE2
// Sixteen bytes from q on, for a scan of [q, e) inside a buffer starting at
// lo. Near the end the block is read from e - 16 instead, which reads only
// the buffer's own bytes; shift then says how many low lanes lie before q.
// Only a buffer shorter than a block is copied, padded with "a", a byte no
// scan looks for.
inline __m128i load_block(const char* q, const char* lo, const char* e, unsigned& shift) {
  shift = 0;
  if (e - q >= 16) return _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
  if (e - lo >= 16) {
    shift = static_cast<unsigned>(16 - (e - q));
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(e - 16));
  }
  alignas(16) char buf[16];
  std::memset(buf, 'a', sizeof buf);
  std::memcpy(buf, q, static_cast<std::size_t>(e - q));
  return _mm_load_si128(reinterpret_cast<const __m128i*>(buf));
}

inline unsigned lanes(__m128i m) { return static_cast<unsigned>(_mm_movemask_epi8(m)); }
inline __m128i eq(__m128i v, char c) { return _mm_cmpeq_epi8(v, _mm_set1_epi8(c)); }

inline unsigned slow_byte_mask(__m128i v) {
  // Signed compare: 0x80-0xFF count as negative, so one test catches them and
  // the controls and space. "<" ">" and "\\" "^" differ only in bit 1.
  const __m128i v2 = _mm_or_si128(v, _mm_set1_epi8(2));
  __m128i bad = _mm_cmplt_epi8(v, _mm_set1_epi8(0x21));
  bad = _mm_or_si128(bad, eq(v, 0x7F));
  bad = _mm_or_si128(bad, _mm_or_si128(eq(v2, '>'), eq(v2, '^')));
  bad = _mm_or_si128(bad, _mm_or_si128(eq(v, '"'), eq(v, '\'')));
  bad = _mm_or_si128(bad, _mm_or_si128(eq(v, '`'), _mm_or_si128(eq(v, '{'), eq(v, '}'))));
  return lanes(bad);
}

inline unsigned first_bit(unsigned m) { return static_cast<unsigned>(__builtin_ctz(m)); }
#endif

// No byte of [p, e) is in kSlowBytes.
inline bool all_plain_bytes(const char* p, const char* e) {
#ifdef SANVIR_URL_SSE2
  const char* const lo = p;
  for (; e - p >= 16; p += 16)
    if (slow_byte_mask(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)))) return false;
  unsigned shift;  // the tail block may repeat checked bytes, which is harmless
  return p == e || slow_byte_mask(load_block(p, lo, e, shift)) == 0;
#else
  bool slow = false;
  for (; p != e; ++p) slow |= kSlowBytes[static_cast<unsigned char>(*p)];
  return !slow;
#endif
}

// What the fast path needs of a special URL's host from p on: where it ends
// (the port's ":", "/", "?", "#" or e), whether an upper-case letter comes
// before that, and whether some byte there needs the host parser proper:
// credentials ("@"), brackets, "|" or a percent-escape. The input holds no
// kSlowBytes, which covers the rest of the forbidden domain bytes.
struct HostScan {
  const char* end;
  bool upper, other;
};

inline HostScan scan_host(const char* p, const char* lo, const char* e) {
#ifdef SANVIR_URL_SSE2
  bool upper = false;
  for (const char* q = p; q < e; q += 16) {
    unsigned shift;
    const __m128i v = load_block(q, lo, e, shift);
    const unsigned ends = lanes(_mm_or_si128(_mm_or_si128(eq(v, ':'), eq(v, '/')),
                                             _mm_or_si128(eq(v, '?'), eq(v, '#')))) >> shift;
    const unsigned other = lanes(_mm_or_si128(_mm_or_si128(eq(v, '@'), eq(v, '%')),
                                              _mm_or_si128(_mm_or_si128(eq(v, '['), eq(v, ']')), eq(v, '|')))) >> shift;
    const unsigned caps = lanes(_mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8('A' - 1)),
                                              _mm_cmplt_epi8(v, _mm_set1_epi8('Z' + 1)))) >> shift;
    if (ends) {
      const unsigned before = (1u << first_bit(ends)) - 1;
      return {q + first_bit(ends), upper || (caps & before) != 0, (other & before) != 0};
    }
    if (other) return {q, false, true};
    upper = upper || caps != 0;
  }
  return {e, upper, false};
#else
  bool upper = false;
  (void)lo;
  for (const char* q = p; q < e; ++q) {
    const char c = *q;
    if (c == ':' || c == '/' || c == '?' || c == '#') return {q, upper, false};
    if (c == '@' || c == '%' || c == '[' || c == ']' || c == '|') return {q, false, true};
    upper = upper || (c >= 'A' && c <= 'Z');
  }
  return {e, upper, false};
#endif
}

// A special URL's path from p (its first "/") runs to the first "?" or "#".
// suspect says that some segment starts with "." or "%", so it may be a dot
// segment ("..", "%2e" and the like) that the path has to resolve.
struct PathScan {
  const char* end;
  bool suspect;
};

inline PathScan scan_path(const char* p, const char* lo, const char* e) {
#ifdef SANVIR_URL_SSE2
  unsigned carry = 0;  // 1 when the previous block ended in "/"
  bool suspect = false;
  for (const char* q = p; q < e; q += 16) {
    unsigned shift;
    const __m128i v = load_block(q, lo, e, shift);
    const unsigned slash = lanes(eq(v, '/')) >> shift;
    const unsigned lead = lanes(_mm_or_si128(eq(v, '.'), eq(v, '%'))) >> shift;
    const unsigned ends = lanes(_mm_or_si128(eq(v, '?'), eq(v, '#'))) >> shift;
    unsigned starts = ((slash << 1) | carry) & lead;
    if (ends) {
      const unsigned i = first_bit(ends);
      starts &= (1u << i) - 1;
      return {q + i, suspect || starts != 0};
    }
    suspect = suspect || starts != 0;
    carry = (slash >> 15) & 1;
  }
  return {e, suspect};
#else
  (void)lo;
  bool suspect = false;
  for (const char* q = p; q < e; ++q) {
    if (*q == '?' || *q == '#') return {q, suspect};
    if (*q == '/' && q + 1 < e && (q[1] == '.' || q[1] == '%')) suspect = true;
  }
  return {e, suspect};
#endif
}

}  // namespace sanvir::url::detail
