#include "bridge/bridge_wire.hpp"

namespace sanvir {

std::string_view wire_key(std::string_view text) noexcept {
  return text.substr(0, text.find(' '));
}

std::optional<WireCall> parse_wire_call(std::string_view text) {
  const auto space = text.find(' ');
  if (space == std::string_view::npos) return std::nullopt;
  auto body = nlohmann::json::parse(text.substr(space + 1), nullptr, false);
  if (!body.is_object()) return std::nullopt;
  WireCall call;
  const auto id = body.find("id");
  if (id == body.end() || !(id->is_number() || id->is_string())) return std::nullopt;
  call.id = std::move(*id);
  const auto command = body.find("command");
  if (command == body.end() || !command->is_string()) return std::nullopt;
  call.command = command->get<std::string>();
  const auto args = body.find("args");
  call.args = args == body.end() ? nlohmann::json::object() : std::move(*args);
  return call;
}

std::string wire_answer(const nlohmann::json& id, const BridgeAnswer& answer) {
  const nlohmann::json envelope = {
      {"id", id}, {"ok", answer.ok}, {"value", answer.ok ? answer.value : nlohmann::json(answer.error)}};
  return envelope.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace sanvir
