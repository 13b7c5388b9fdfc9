// Domain to ASCII for domains holding non-ASCII code points: UTS #46 ToASCII
// with the URL Standard's options (CheckHyphens, UseSTD3ASCIIRules and
// VerifyDnsLength off; CheckBidi and CheckJoiners on; nontransitional).
// Each platform supplies one implementation (ICU on Linux).
#pragma once

#include <string>
#include <string_view>

namespace sanvir::url::detail {

// utf8 is valid UTF-8. On success out holds the ASCII form; false is failure.
bool idna_to_ascii(std::string_view utf8, std::string& out);

}  // namespace sanvir::url::detail
