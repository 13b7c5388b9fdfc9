// The parser has a shortcut for the common shape of URL next to its full
// state machine. Both must give the same record for every input the shortcut
// accepts, so tests and the fuzzer can run the state machine on its own.
#pragma once

#include <optional>
#include <string_view>

#include "url/url.hpp"

namespace sanvir::url::detail {

// Url::parse without the shortcut: every input goes through the state machine.
std::optional<Url> parse_by_state_machine(std::string_view input, const Url* base = nullptr);

}  // namespace sanvir::url::detail
