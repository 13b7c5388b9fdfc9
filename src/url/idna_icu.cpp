// Domain to ASCII through ICU's UTS #46 implementation.
#include <unicode/uidna.h>

#include "url/idna.hpp"

namespace sanvir::url::detail {
namespace {

const UIDNA* uts46() {
  // Thread-safe once; ICU's UTS46 object is immutable and usable from any thread.
  static const UIDNA* idna = [] {
    UErrorCode status = U_ZERO_ERROR;
    UIDNA* p = uidna_openUTS46(
        UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII |
            UIDNA_NONTRANSITIONAL_TO_UNICODE,
        &status);
    return U_SUCCESS(status) ? p : nullptr;
  }();
  return idna;
}

// ICU always reports hyphen placement and DNS length problems; the URL
// Standard runs ToASCII with CheckHyphens and VerifyDnsLength off, so those
// errors do not count.
constexpr std::uint32_t kIgnoredErrors = UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG |
                                         UIDNA_ERROR_DOMAIN_NAME_TOO_LONG |
                                         UIDNA_ERROR_LEADING_HYPHEN |
                                         UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;

}  // namespace

bool idna_to_ascii(std::string_view utf8, std::string& out) {
  const UIDNA* idna = uts46();
  if (idna == nullptr || utf8.size() > 0x7FFFFFFF) return false;
  out.resize(utf8.size() * 4 + 64);
  for (int attempt = 0; attempt < 2; ++attempt) {
    UErrorCode status = U_ZERO_ERROR;
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    const int32_t n = uidna_nameToASCII_UTF8(idna, utf8.data(), static_cast<int32_t>(utf8.size()),
                                             out.data(), static_cast<int32_t>(out.size()), &info,
                                             &status);
    if (status == U_BUFFER_OVERFLOW_ERROR && attempt == 0) {
      out.resize(static_cast<std::size_t>(n));
      continue;
    }
    if (U_FAILURE(status) || (info.errors & ~kIgnoredErrors) != 0) return false;
    out.resize(static_cast<std::size_t>(n));
    return !out.empty();
  }
  return false;
}

}  // namespace sanvir::url::detail
