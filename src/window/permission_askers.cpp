/*
 * Keeps the calls under way by token and, for each kind, a count of them and an overflow record of
 * origins. begin and end keep the three in step; take and peek both read them through oldest, and
 * take then ends the call it found.
 */
#include "window/permission_askers.hpp"

#include <algorithm>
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

// The order decides for mixed sets: microphone with screen_share gives display, because the screen
// is tested before the fall-through to media.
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
    // Not kept, but not forgotten: dropping the call would name its request
    // after whoever else is asking.
    Overflow& over = overflow_[k];
    // An origin already noted adds nothing, so repeated calls from one origin cannot push the kind
    // to unknown.
    if (std::find(over.origins.begin(), over.origins.end(), origin) != over.origins.end()) return;
    if (over.origins.size() < kMaxOverflowOrigins)
      over.origins.push_back(std::move(origin));
    else
      over.unknown = true;
    return;
  }
  // Must match the calls_ entries of this kind, because end relies on reaching zero to clear the
  // overflow.
  ++count(kind);
  calls_.emplace(token, Call{kind, std::move(origin), next_order_++});
}

void PermissionAskers::end(std::uint64_t token) {
  auto it = calls_.find(token);
  if (it == calls_.end()) return;
  const AskKind kind = it->second.kind;
  calls_.erase(it);
  // Calls in the overflow hold no token, so their own end is ignored above; their record goes when
  // the last kept call of the kind ends.
  if (--count(kind) == 0) overflow_[static_cast<std::size_t>(kind)] = {};
}

// Fills found with the candidates and returns a token only when a single origin is left and it has
// a kept call.
std::optional<std::uint64_t> PermissionAskers::oldest(AskKind kind, Asker& found) const {
  found = {};
  const Overflow& over = overflow_[static_cast<std::size_t>(kind)];
  if (over.unknown) {
    found.found = Asker::Found::unknown;
    return std::nullopt;
  }
  // Each origin with the order of its oldest call, and that call.
  struct First {
    std::uint64_t order, token;
  };
  // The keys view strings inside calls_, so calls_ must not change while this map is in use.
  std::map<std::string_view, First> firsts;
  for (const auto& [t, call] : calls_) {
    if (call.kind != kind) continue;
    auto [it, fresh] = firsts.try_emplace(call.origin, First{call.order, t});
    // calls_ is sorted by token, not by age, so the smallest order has to be searched for.
    if (!fresh && call.order < it->second.order) it->second = {call.order, t};
  }
  std::vector<std::pair<First, std::string_view>> ordered;
  for (const auto& [origin, first] : firsts) ordered.push_back({first, origin});
  std::sort(ordered.begin(), ordered.end(),
            [](const auto& a, const auto& b) { return a.first.order < b.first.order; });
  for (const auto& [first, origin] : ordered) found.origins.emplace_back(origin);
  // Overflow origins come after the kept ones, and one that also has a kept call is not listed
  // twice.
  for (const auto& origin : over.origins)
    if (!firsts.count(origin)) found.origins.push_back(origin);
  found.found = found.origins.empty()       ? Asker::Found::none
                : found.origins.size() == 1 ? Asker::Found::one
                                            : Asker::Found::several;
  // A single origin known only from the overflow has no token to give, so take removes nothing for
  // it.
  if (found.found == Asker::Found::one && !ordered.empty()) return ordered.front().first.token;
  return std::nullopt;
}

Asker PermissionAskers::take(AskKind kind) {
  Asker found;
  // The origins in found are copies, so erasing the call leaves the result valid.
  if (auto token = oldest(kind, found)) end(*token);
  return found;
}

Asker PermissionAskers::peek(AskKind kind) const {
  Asker found;
  oldest(kind, found);
  return found;
}

}  // namespace sanvir
