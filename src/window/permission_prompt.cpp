/*
 * Words the permission question and remembers its answers. An answer is stored per origin and
 * single permission, so one given for a combined request also serves later requests for its parts.
 * answer_for is meant to be asked first: it settles a request from memory, or returns nullopt when
 * the user still has to be asked.
 */
#include "window/permission_prompt.hpp"

#include <vector>

namespace sanvir {
namespace {

// Must list every Permission: answer_for skips one missing here and could report a set as allowed
// without an answer for it, and remember would not store it.
constexpr Permission kAll[] = {Permission::notifications, Permission::microphone, Permission::camera,
                               Permission::location, Permission::screen_share};

bool has(PermissionSet set, Permission p) { return (set & static_cast<PermissionSet>(p)) != 0; }

// What is asked for, as the end of "<origin> wants to …".
std::string asked_words(PermissionSet asked, UiLanguage language) {
  const bool ar = language == UiLanguage::arabic;
  std::vector<std::string> parts;
  if (has(asked, Permission::notifications)) parts.push_back(ar ? "إرسال الإشعارات إليك" : "send you notifications");
  // Both devices form one part, so the list around them reads properly: "use your microphone and
  // camera and share your screen".
  if (has(asked, Permission::microphone) && has(asked, Permission::camera))
    parts.push_back(ar ? "استخدام الميكروفون والكاميرا" : "use your microphone and camera");
  else if (has(asked, Permission::microphone))
    parts.push_back(ar ? "استخدام الميكروفون" : "use your microphone");
  else if (has(asked, Permission::camera))
    parts.push_back(ar ? "استخدام الكاميرا" : "use your camera");
  if (has(asked, Permission::screen_share)) parts.push_back(ar ? "مشاركة شاشتك" : "share your screen");
  if (has(asked, Permission::location)) parts.push_back(ar ? "معرفة موقعك" : "know your location");
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    // Only the last part gets the "and": three parts read "a, b and c". The Arabic conjunction has
    // no space after it because it is written joined to the next word.
    if (i > 0) out += i + 1 == parts.size() ? (ar ? " و" : " and ") : (ar ? "، " : ", ");
    out += parts[i];
  }
  return out;
}

}  // namespace

PromptText prompt_text(PermissionSet asked, std::string_view origin, UiLanguage language) {
  if (language == UiLanguage::arabic) {
    // The origin is a left-to-right run inside right-to-left text: isolated, so
    // its punctuation stays where it belongs.
    return {"يطلب \u2066" + std::string(origin) + "\u2069 " + asked_words(asked, language) + ".", "سماح", "حظر"};
  }
  return {std::string(origin) + " wants to " + asked_words(asked, language) + ".", "Allow", "Block"};
}

std::optional<bool> PermissionAnswers::answer_for(std::string_view origin, PermissionSet asked) const {
  // An empty set is never allowed; it ends as nullopt.
  bool all_allowed = asked != 0;
  for (Permission p : kAll) {
    if (!has(asked, p)) continue;
    auto it = answers_.find(std::pair<std::string, Permission>(origin, p));
    // A missing answer does not end the loop, since a later refusal still decides. Microphone
    // allowed and camera unanswered gives nullopt; microphone unanswered and camera blocked gives
    // false.
    if (it == answers_.end())
      all_allowed = false;
    else if (!it->second)
      return false;
  }
  if (all_allowed) return true;
  return std::nullopt;
}

// No answer and a refusal both give false here; use answer_for to tell them apart.
bool PermissionAnswers::allowed(std::string_view origin, Permission permission) const {
  auto it = answers_.find(std::pair<std::string, Permission>(origin, permission));
  return it != answers_.end() && it->second;
}

// A newer answer replaces the older one for each permission in the set and leaves the origin's
// others alone.
void PermissionAnswers::remember(std::string_view origin, PermissionSet asked, bool allowed) {
  for (Permission p : kAll)
    if (has(asked, p)) answers_[{std::string(origin), p}] = allowed;
}

}  // namespace sanvir
