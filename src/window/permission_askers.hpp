// Which document asked. The engine's permission requests do not say which frame
// made them, so each document says so itself: just before it calls an API that
// may ask the user (a notification permission, a position, a microphone or
// camera, the screen, the device list) it reports what kind of call it makes and
// its own origin, and it reports again when that call has settled. A request is
// then named after the origins that have a call of its kind under way; when
// there are several, it cannot be told which of them asked, and each is asked
// in turn.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
    one,      // origins[0] asked
    several,  // one of `origins` (each with a call under way) asked: it cannot be told which
    unknown,  // calls from too many origins to keep: no one can be named
  };
  Found found = Found::none;
  std::vector<std::string> origins;  // distinct, the one with the oldest call first
};

class PermissionAskers {
 public:
  // Calls of one kind kept at once. Past this only the origins of further
  // calls are kept, until all calls of the kind have settled; past
  // kMaxOverflowOrigins of those no one can be named for the kind meanwhile.
  static constexpr std::size_t kMaxCallsPerKind = 256;
  static constexpr std::size_t kMaxOverflowOrigins = 8;

  // A call has begun: `token` names it until it ends.
  void begin(std::uint64_t token, AskKind kind, std::string origin);
  // The call has settled (or its document is gone); unknown tokens are ignored.
  void end(std::uint64_t token);

  // Who made the engine's request of `kind`. With one origin, the oldest of its
  // calls is taken to be the one that asked, and it asks no more; with several,
  // none is taken, since it cannot be told whose it was.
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
  struct Overflow {
    std::vector<std::string> origins;  // of the calls not kept
    bool unknown = false;              // more origins than these
  };
  std::optional<std::uint64_t> oldest(AskKind kind, Asker& found) const;
  std::size_t& count(AskKind kind) { return counts_[static_cast<std::size_t>(kind)]; }

  std::map<std::uint64_t, Call> calls_;  // by token
  std::size_t counts_[kAskKinds] = {};
  Overflow overflow_[kAskKinds];
  std::uint64_t next_order_ = 0;
};

}  // namespace sanvir
