// What a page may ask the user for (notifications, microphone, camera, location,
// screen sharing), how the question reads in the user's language, and the answers
// the user gave, held per origin and permission until the application ends.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "window/ui_language.hpp"

namespace sanvir {

// One request may ask for several at once (a call with microphone and camera).
enum class Permission : std::uint8_t {
  notifications = 1 << 0,
  microphone = 1 << 1,
  camera = 1 << 2,
  location = 1 << 3,
  screen_share = 1 << 4,
};
using PermissionSet = std::uint8_t;
constexpr PermissionSet operator|(Permission a, Permission b) {
  return static_cast<PermissionSet>(static_cast<PermissionSet>(a) | static_cast<PermissionSet>(b));
}
constexpr PermissionSet operator|(PermissionSet a, Permission b) {
  return static_cast<PermissionSet>(a | static_cast<PermissionSet>(b));
}

struct PromptText {
  std::string message;  // names the origin and what it asks for
  std::string allow;
  std::string block;
};

// The question for `asked` (a non-empty set) from `origin` (a serialised origin).
PromptText prompt_text(PermissionSet asked, std::string_view origin, UiLanguage language);

// The user's answers for this run. A request is answered without asking when every
// permission it asks for was allowed for that origin, or when any was blocked.
class PermissionAnswers {
 public:
  std::optional<bool> answer_for(std::string_view origin, PermissionSet asked) const;
  // Whether the user allowed this one permission for the origin (for the device
  // list that comes with a granted microphone or camera).
  bool allowed(std::string_view origin, Permission permission) const;
  void remember(std::string_view origin, PermissionSet asked, bool allowed);

 private:
  std::map<std::pair<std::string, Permission>, bool, std::less<>> answers_;
};

}  // namespace sanvir
