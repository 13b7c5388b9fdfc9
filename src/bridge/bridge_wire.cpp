/*
 * Splits a call text into key and JSON body, and writes the answer envelope. Reading the key needs
 * no JSON parsing, so a caller can compare it before paying for the body.
 */
#include "bridge/bridge_wire.hpp"

namespace sanvir {

std::string_view wire_key(std::string_view text) noexcept {
  return text.substr(0, text.find(' '));
}

std::optional<WireCall> parse_wire_call(std::string_view text) {
  const auto space = text.find(' ');
  if (space == std::string_view::npos) return std::nullopt;
  // With exceptions turned off, bad JSON yields a discarded value, which the object test below
  // rejects. A body of {"id":7,"command":"x"} gives id 7, no doc, command "x" and args {}.
  auto body = nlohmann::json::parse(text.substr(space + 1), nullptr, false);
  if (!body.is_object()) return std::nullopt;
  WireCall call;
  const auto id = body.find("id");
  if (id == body.end() || !(id->is_number() || id->is_string())) return std::nullopt;
  call.id = std::move(*id);
  if (const auto doc = body.find("doc"); doc != body.end()) {
    if (!doc->is_string()) return std::nullopt;
    call.doc = doc->get<std::string>();
  }
  const auto command = body.find("command");
  if (command == body.end() || !command->is_string()) return std::nullopt;
  call.command = command->get<std::string>();
  const auto args = body.find("args");
  call.args = args == body.end() ? nlohmann::json::object() : std::move(*args);
  return call;
}

std::string wire_answer(const nlohmann::json& id, const BridgeAnswer& answer, const std::optional<std::string>& doc) {
  // In this order, the id first, whatever the keys' alphabetical order.
  nlohmann::ordered_json envelope = nlohmann::ordered_json::object();
  envelope["id"] = id;
  if (doc) envelope["doc"] = *doc;
  envelope["ok"] = answer.ok;
  envelope["value"] = nlohmann::ordered_json(answer.ok ? answer.value : nlohmann::json(answer.error));
  // Without the replace handler, dump throws on invalid UTF-8. The indent of -1 keeps the text on
  // one line.
  return envelope.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace sanvir
