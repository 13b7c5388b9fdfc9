// Domain to ASCII on Windows. Windows 10 1903 and later ship ICU as icu.dll with
// its C API unversioned; it is loaded at run time (our declarations of the two
// functions used follow ICU's uidna.h) and run with the URL Standard's UTS #46
// options, as on Linux. Where icu.dll is absent (older Windows, Wine) the system's
// IdnToAscii is used instead: it follows IDNA2008 with its own mapping rather than
// UTS #46 exactly, so a few inputs come out differently (deviation characters,
// length and hyphen rules); labels are converted one at a time so that at least
// the URL Standard's lack of a total-length limit holds.
#include <windows.h>
#include <winnls.h>

#include <cstdint>
#include <string>

#include "support/text_win32.hpp"
#include "url/idna.hpp"

namespace sanvir::url::detail {
namespace {

// From ICU's unicode/uidna.h and unicode/utypes.h.
struct UIDNA;
using UErrorCode = int;
constexpr UErrorCode kZeroError = 0;
constexpr UErrorCode kBufferOverflow = 15;
struct UIDNAInfo {
  std::int16_t size;
  std::int8_t is_transitional_different;
  std::int8_t reserved_b3;
  std::uint32_t errors;
  std::int32_t reserved_i2;
  std::int32_t reserved_i3;
};
constexpr std::uint32_t kCheckBidi = 4, kCheckContextJ = 8, kNontransitionalToAscii = 0x10,
                        kNontransitionalToUnicode = 0x20;
// Errors that the URL Standard's options (CheckHyphens and VerifyDnsLength off) do not count:
// empty label, label too long, domain too long, leading/trailing hyphen, hyphens in 3 and 4.
constexpr std::uint32_t kIgnoredErrors = 0x1 | 0x2 | 0x4 | 0x8 | 0x10 | 0x20;

using OpenFn = UIDNA*(__cdecl*)(std::uint32_t options, UErrorCode* status);
using NameToAsciiFn = std::int32_t(__cdecl*)(const UIDNA* idna, const char* name, std::int32_t length,
                                            char* dest, std::int32_t capacity, UIDNAInfo* info,
                                            UErrorCode* status);

struct Icu {
  const UIDNA* idna = nullptr;
  NameToAsciiFn to_ascii = nullptr;
};

const Icu& icu() {
  static const Icu loaded = [] {
    Icu result;
    HMODULE module = LoadLibraryExW(L"icu.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (module == nullptr) return result;
    auto open = reinterpret_cast<OpenFn>(reinterpret_cast<void*>(GetProcAddress(module, "uidna_openUTS46")));
    auto to_ascii =
        reinterpret_cast<NameToAsciiFn>(reinterpret_cast<void*>(GetProcAddress(module, "uidna_nameToASCII_UTF8")));
    if (open == nullptr || to_ascii == nullptr) return result;
    UErrorCode status = kZeroError;
    UIDNA* idna = open(kCheckBidi | kCheckContextJ | kNontransitionalToAscii | kNontransitionalToUnicode, &status);
    if (status > kZeroError || idna == nullptr) return result;
    result.idna = idna;  // immutable and thread-safe; kept for the process's life
    result.to_ascii = to_ascii;
    return result;
  }();
  return loaded;
}

bool icu_to_ascii(const Icu& lib, std::string_view utf8, std::string& out) {
  out.resize(utf8.size() * 4 + 64);
  for (int attempt = 0; attempt < 2; ++attempt) {
    UErrorCode status = kZeroError;
    UIDNAInfo info{static_cast<std::int16_t>(sizeof(UIDNAInfo)), 0, 0, 0, 0, 0};
    const std::int32_t n = lib.to_ascii(lib.idna, utf8.data(), static_cast<std::int32_t>(utf8.size()),
                                        out.data(), static_cast<std::int32_t>(out.size()), &info, &status);
    if (status == kBufferOverflow && attempt == 0) {
      out.resize(static_cast<std::size_t>(n));
      continue;
    }
    if (status > kZeroError || (info.errors & ~kIgnoredErrors) != 0) return false;
    out.resize(static_cast<std::size_t>(n));
    return !out.empty();
  }
  return false;
}

bool is_ascii(std::wstring_view s) {
  for (wchar_t c : s)
    if (c >= 0x80) return false;
  return true;
}

bool system_to_ascii(std::string_view utf8, std::string& out) {
  std::wstring wide = sanvir::widen(utf8);
  if (wide.empty()) return false;
  // UTS #46 treats the ideographic and fullwidth full stops as label separators.
  for (wchar_t& c : wide)
    if (c == 0x3002 || c == 0xFF0E || c == 0xFF61) c = L'.';
  std::wstring result;
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = wide.find(L'.', start);
    const std::wstring_view label =
        std::wstring_view(wide).substr(start, dot == std::wstring::npos ? std::wstring::npos : dot - start);
    if (is_ascii(label)) {
      for (wchar_t c : label) result.push_back(c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c + 32) : c);
    } else {
      const int n = IdnToAscii(0, label.data(), static_cast<int>(label.size()), nullptr, 0);
      if (n <= 0) return false;
      std::wstring converted(static_cast<std::size_t>(n), L'\0');
      if (IdnToAscii(0, label.data(), static_cast<int>(label.size()), converted.data(), n) != n) return false;
      result += converted;
    }
    if (dot == std::wstring::npos) break;
    result.push_back(L'.');
    start = dot + 1;
  }
  out = sanvir::narrow(result);
  return !out.empty();
}

}  // namespace

bool idna_to_ascii(std::string_view utf8, std::string& out) {
  if (utf8.size() > 0x7FFFFFF) return false;
  if (const Icu& lib = icu(); lib.idna != nullptr) return icu_to_ascii(lib, utf8, out);
  return system_to_ascii(utf8, out);
}

}  // namespace sanvir::url::detail
