// UTF-8 <-> UTF-16 at the edge of every Windows call: the program's texts are
// UTF-8, Windows' wide APIs take UTF-16.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace sanvir {

// Invalid UTF-8 becomes U+FFFD (MultiByteToWideChar's replacement).
std::wstring widen(std::string_view utf8);
std::string narrow(std::wstring_view utf16);

// The system's message for a Windows error code, trailing line breaks removed;
// "" when the system has none.
std::string system_message(std::uint32_t code);

// "<system message> (os error N)", the form every OS failure is reported in.
std::string os_error_text(std::uint32_t code);

}  // namespace sanvir
