// The URL Standard's host parser: IPv6 in brackets, opaque hosts of
// non-special schemes, and for special schemes percent-decoding, domain to
// ASCII, the forbidden-code-point check and IPv4 (including the hexadecimal
// and octal forms) when the domain ends in a number.
#pragma once

#include <string>
#include <string_view>

#include "url/url.hpp"

namespace sanvir::url::detail {

// Parses input as the host of a URL whose scheme is special or not. On success
// the serialised host is appended to out and kind says what it is; false is
// failure (out then holds unspecified text after its old end).
bool parse_host(std::string_view input, bool special, std::string& out, HostKind& kind);

}  // namespace sanvir::url::detail
