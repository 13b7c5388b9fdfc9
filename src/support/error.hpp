// Errors are values: a printable text, returned through std::expected.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <utility>

namespace sanvir {

struct Error {
  std::string message;
};

template <class T>
using Result = std::expected<T, Error>;

inline std::unexpected<Error> fail(std::string message) {
  return std::unexpected<Error>(Error{std::move(message)});
}

// How a failed system call reads everywhere: the system's text, then its code,
// as "No such file or directory (os error 2)".
inline std::string with_os_error_code(std::string_view message, std::uint32_t code) {
  return std::string(message) + " (os error " + std::to_string(code) + ")";
}

}  // namespace sanvir
