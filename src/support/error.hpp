// Errors are values: a printable text, returned through std::expected.
#pragma once

#include <expected>
#include <string>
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

}  // namespace sanvir
