// Glob patterns for URL scopes, matched against a whole text:
//   ?        one character
//   *        any run of characters, the empty run included ("/" is ordinary)
//   [set]    one character of the set; [!set] one character outside it;
//            a-z inside a set is a range; a "]" right after "[" or "[!" is a member
// Matching is case-sensitive. Characters are Unicode scalars of UTF-8 text (a byte
// that is not valid UTF-8 counts as one character). A "[" with no closing "]" is an
// ordinary character.
#pragma once

#include <string_view>

namespace sanvir {

bool glob_match(std::string_view pattern, std::string_view text) noexcept;

}  // namespace sanvir
