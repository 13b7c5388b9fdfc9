// Helpers shared by the fuzz targets: splitting an input into NUL-separated
// fields, and stopping with a readable report when a property fails.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace sanvir::fuzz {

inline std::string_view as_text(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// The input cut at NUL bytes into at most `count` fields; the last field keeps
// any further NULs. Missing fields are empty.
inline std::vector<std::string_view> fields(std::string_view all, std::size_t count) {
  std::vector<std::string_view> out;
  while (out.size() + 1 < count) {
    const std::size_t nul = all.find('\0');
    if (nul == std::string_view::npos) break;
    out.push_back(all.substr(0, nul));
    all.remove_prefix(nul + 1);
  }
  out.push_back(all);
  out.resize(count);
  return out;
}

// Prints the failed property with the texts involved (escaped) and aborts, so
// libFuzzer keeps the input as a reproducer.
[[noreturn]] inline void fail(const char* what, std::initializer_list<std::string_view> texts = {}) {
  std::fprintf(stderr, "property failed: %s\n", what);
  for (std::string_view t : texts) {
    std::string shown;
    for (unsigned char c : t) {
      if (c >= 0x20 && c < 0x7F && c != '\\') {
        shown += static_cast<char>(c);
      } else {
        char hex[5];
        std::snprintf(hex, sizeof hex, "\\x%02X", c);
        shown += hex;
      }
    }
    std::fprintf(stderr, "  \"%s\"\n", shown.c_str());
  }
  std::abort();
}

inline void require(bool ok, const char* what, std::initializer_list<std::string_view> texts = {}) {
  if (!ok) fail(what, texts);
}

// True when `text` is well-formed UTF-8 (no overlong forms, surrogates or values
// above U+10FFFF).
inline bool valid_utf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto b = static_cast<unsigned char>(text[i]);
    std::size_t len;
    unsigned char lo = 0x80, hi = 0xBF;
    if (b < 0x80) { ++i; continue; }
    if (b >= 0xC2 && b <= 0xDF) len = 2;
    else if (b >= 0xE0 && b <= 0xEF) { len = 3; if (b == 0xE0) lo = 0xA0; if (b == 0xED) hi = 0x9F; }
    else if (b >= 0xF0 && b <= 0xF4) { len = 4; if (b == 0xF0) lo = 0x90; if (b == 0xF4) hi = 0x8F; }
    else return false;
    if (i + len > text.size()) return false;
    for (std::size_t k = 1; k < len; ++k) {
      const auto c = static_cast<unsigned char>(text[i + k]);
      if (c < lo || c > hi) return false;
      lo = 0x80, hi = 0xBF;
    }
    i += len;
  }
  return true;
}

}  // namespace sanvir::fuzz
