// What travels between a page's relay and the host's page bridge, the same on
// every platform. A call is one text: the invoke key, one space, then a JSON
// object {"id": number|string, "doc": string, "command": string, "args": any}.
// The key comes first so a call with a wrong key is dropped before anything
// else of it is read (the key's alphabet has no space). "doc" names the
// document that made the call: the relay draws it once, when its document
// starts. An answer is the JSON object {"id": <the call's id>, "doc": <the
// call's doc>, "ok": bool, "value": <result, or the error text>}; the relay
// hands an answer on only when its doc is the relay's own document, so an
// answer that arrives after its document was replaced dies there, whatever
// the host knew of the change. An answer with a null id (and no doc) is meant
// for the call its channel replies to (a call refused before its id was read).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "shell/extension.hpp"

namespace sanvir {

// Resolves the page's promise with `value`, or rejects it with `error`.
struct BridgeAnswer {
  bool ok = false;
  nlohmann::json value;
  std::string error;

  static BridgeAnswer success(nlohmann::json value) { return {true, std::move(value), {}}; }
  static BridgeAnswer failure(std::string error) { return {false, nullptr, std::move(error)}; }
  static BridgeAnswer from(CommandResult result) {
    return result ? success(std::move(*result)) : failure(std::move(result.error()));
  }
};

// The largest call text, in UTF-8 bytes: the page commands take a URL or a few
// paths, so this is ample, and it bounds what the UI thread ever converts.
inline constexpr std::size_t kMaxCallBytes = std::size_t{1} << 20;
inline constexpr std::string_view kCallTooLarge = "Call too large";

struct WireCall {
  nlohmann::json id;  // a number or a string, echoed in the answer
  std::optional<std::string> doc;  // the calling document, echoed in the answer
  std::string command;
  nlohmann::json args;  // {} when the call carries none
};

// The key a call carries: everything before the first space; the whole text
// when there is none (such a text is never a well-formed call).
std::string_view wire_key(std::string_view text) noexcept;

// The rest of the call, or nullopt when it is malformed: no space after the
// key, a body that is not a JSON object, an id that is neither a number nor a
// string, a doc that is not a string, a command that is not a string.
std::optional<WireCall> parse_wire_call(std::string_view text);

// The answer's text. Invalid UTF-8 in a value or error is replaced, so the
// text is always valid JSON.
// `doc`, when the call named its document, is echoed as it came.
std::string wire_answer(const nlohmann::json& id, const BridgeAnswer& answer,
                        const std::optional<std::string>& doc = std::nullopt);

}  // namespace sanvir
