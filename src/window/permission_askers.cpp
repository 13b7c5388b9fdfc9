#include "window/permission_askers.hpp"

#include <utility>

namespace sanvir {

std::optional<AskKind> ask_kind_named(std::string_view name) noexcept {
  if (name == "notifications") return AskKind::notifications;
  if (name == "location") return AskKind::location;
  if (name == "media") return AskKind::media;
  if (name == "display") return AskKind::display;
  if (name == "devices") return AskKind::devices;
  return std::nullopt;
}

AskKind ask_kind_for(PermissionSet asked) noexcept {
  const auto has = [asked](Permission p) { return (asked & static_cast<PermissionSet>(p)) != 0; };
  if (has(Permission::notifications)) return AskKind::notifications;
  if (has(Permission::location)) return AskKind::location;
  if (has(Permission::screen_share)) return AskKind::display;
  return AskKind::media;
}

void PermissionAskers::begin(std::uint64_t token, AskKind kind, std::string origin) {
  if (calls_.count(token)) return;  // a token names one call
  const auto k = static_cast<std::size_t>(kind);
  if (count(kind) >= kMaxCallsPerKind) {
    // Dropping a call would name its request after whoever else is asking.
    overflowed_[k] = true;
    return;
  }
  ++count(kind);
  calls_.emplace(token, Call{kind, std::move(origin), next_order_++});
}

void PermissionAskers::end(std::uint64_t token) {
  auto it = calls_.find(token);
  if (it == calls_.end()) return;
  const AskKind kind = it->second.kind;
  calls_.erase(it);
  if (--count(kind) == 0) overflowed_[static_cast<std::size_t>(kind)] = false;
}

std::optional<std::uint64_t> PermissionAskers::oldest(AskKind kind, Asker& found) const {
  found = {};
  if (overflowed_[static_cast<std::size_t>(kind)]) {
    found.found = Asker::Found::several;
    return std::nullopt;
  }
  std::optional<std::uint64_t> token;
  std::uint64_t order = 0;
  for (const auto& [t, call] : calls_) {
    if (call.kind != kind) continue;
    if (found.found == Asker::Found::none) {
      found = {Asker::Found::one, call.origin};
    } else if (call.origin != found.origin) {
      found = {Asker::Found::several, {}};
      return std::nullopt;
    }
    if (!token || call.order < order) {
      token = t;
      order = call.order;
    }
  }
  return token;
}

Asker PermissionAskers::take(AskKind kind) {
  Asker found;
  if (auto token = oldest(kind, found)) end(*token);
  return found;
}

Asker PermissionAskers::peek(AskKind kind) const {
  Asker found;
  oldest(kind, found);
  return found;
}

}  // namespace sanvir
