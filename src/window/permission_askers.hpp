// Which document asked. The engine's permission requests do not say which frame
// made them, so each document says so itself: just before it calls an API that
// may ask the user (a notification permission, a position, a microphone or
// camera, the screen, the device list) it reports what kind of call it makes and
// its own origin, and it reports again when that call has settled. A request is
// then named after the one origin that has a call of its kind under way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "window/permission_prompt.hpp"

namespace sanvir {

enum class AskKind : std::uint8_t { notifications, location, media, display, devices };
inline constexpr std::size_t kAskKinds = 5;

// "notifications", "location", "media", "display", "devices".
std::optional<AskKind> ask_kind_named(std::string_view name) noexcept;

// The kind of call behind a request for `asked` (a non-empty set): a screen,
// with or without a microphone, comes from a screen call; a microphone or
// camera from a media call.
AskKind ask_kind_for(PermissionSet asked) noexcept;

struct Asker {
  enum class Found : std::uint8_t {
    none,     // no call of this kind is under way: nobody said they asked
    one,      // `origin` asked
    several,  // calls from more than one origin are under way: it cannot be told which
  };
  Found found = Found::none;
  std::string origin;
};

class PermissionAskers {
 public:
  // Calls of one kind under way at once. Past this the kind cannot be told
  // until all of its calls have settled.
  static constexpr std::size_t kMaxCallsPerKind = 256;

  // A call has begun: `token` names it until it ends.
  void begin(std::uint64_t token, AskKind kind, std::string origin);
  // The call has settled (or its document is gone); unknown tokens are ignored.
  void end(std::uint64_t token);

  // Who made the engine's request of `kind`. With one origin, the oldest of its
  // calls is taken to be the one that asked, and it asks no more.
  Asker take(AskKind kind);
  // The same without taking a call: for questions a call may lead to more than once.
  Asker peek(AskKind kind) const;

  std::size_t under_way() const noexcept { return calls_.size(); }

 private:
  struct Call {
    AskKind kind;
    std::string origin;
    std::uint64_t order;
  };
  std::optional<std::uint64_t> oldest(AskKind kind, Asker& found) const;
  std::size_t& count(AskKind kind) { return counts_[static_cast<std::size_t>(kind)]; }

  std::map<std::uint64_t, Call> calls_;  // by token
  std::size_t counts_[kAskKinds] = {};
  bool overflowed_[kAskKinds] = {};
  std::uint64_t next_order_ = 0;
};

}  // namespace sanvir
