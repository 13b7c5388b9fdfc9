// The permission question's wording in both languages and the answers held for the run.
#include <gtest/gtest.h>

#include "window/permission_prompt.hpp"

namespace sanvir {
namespace {

// Checks the two halves of asking for a permission: the text shown for a set of permissions in
// each language, and the store of answers that decides whether to ask at all. An answer is kept
// for each origin and permission, and a request for several is judged from its parts.
constexpr auto N = Permission::notifications;
constexpr auto Mic = Permission::microphone;
constexpr auto Cam = Permission::camera;
constexpr auto Loc = Permission::location;
constexpr auto Screen = Permission::screen_share;
// Turns a single permission into the set that the functions take; two joined with | are a set
// already.
PermissionSet one(Permission p) { return static_cast<PermissionSet>(p); }

TEST(PermissionPrompt, QuestionNamesTheOriginAndWhatItAsks) {
  struct Case {
    PermissionSet asked;
    UiLanguage language;
    const char* message;
  } cases[] = {
      {one(N), UiLanguage::english, "https://sanvir.com wants to send you notifications."},
      {one(Mic), UiLanguage::english, "https://sanvir.com wants to use your microphone."},
      {one(Cam), UiLanguage::english, "https://sanvir.com wants to use your camera."},
      {Mic | Cam, UiLanguage::english, "https://sanvir.com wants to use your microphone and camera."},
      {one(Loc), UiLanguage::english, "https://sanvir.com wants to know your location."},
      {Screen | Mic, UiLanguage::english, "https://sanvir.com wants to use your microphone and share your screen."},
      {one(Loc), UiLanguage::arabic, "يطلب \u2066https://sanvir.com\u2069 معرفة موقعك."},
      {Mic | Cam, UiLanguage::arabic, "يطلب \u2066https://sanvir.com\u2069 استخدام الميكروفون والكاميرا."},
      {Screen | Mic, UiLanguage::arabic, "يطلب \u2066https://sanvir.com\u2069 استخدام الميكروفون ومشاركة شاشتك."},
  };
  for (const auto& c : cases) EXPECT_EQ(prompt_text(c.asked, "https://sanvir.com", c.language).message, c.message);
  EXPECT_EQ(prompt_text(one(N), "o", UiLanguage::english).allow, "Allow");
  EXPECT_EQ(prompt_text(one(N), "o", UiLanguage::english).block, "Block");
  EXPECT_EQ(prompt_text(one(N), "o", UiLanguage::arabic).allow, "سماح");
  EXPECT_EQ(prompt_text(one(N), "o", UiLanguage::arabic).block, "حظر");
}

TEST(PermissionPrompt, AnswersHoldPerOriginAndPermission) {
  PermissionAnswers answers;
  const char* site = "https://sanvir.com";
  // EXPECT_FALSE here means that no answer is held and the person is to be asked. A held refusal
  // is tested with EXPECT_EQ against false.
  EXPECT_FALSE(answers.answer_for(site, one(Cam)));
  answers.remember(site, one(Cam), true);
  answers.remember(site, one(Loc), false);
  EXPECT_EQ(answers.answer_for(site, one(Cam)), true);
  EXPECT_EQ(answers.answer_for(site, one(Loc)), false);
  // Another origin, or a permission not yet answered, is asked.
  EXPECT_FALSE(answers.answer_for("https://www.sanvir.com", one(Cam)));
  EXPECT_FALSE(answers.answer_for(site, one(Mic)));
  // Partly answered: asked while nothing was blocked, refused once anything was.
  EXPECT_FALSE(answers.answer_for(site, Mic | Cam));
  // The camera is allowed and the location blocked at this point; one blocked part refuses the
  // whole set without asking.
  EXPECT_EQ(answers.answer_for(site, Cam | Loc), false);
  // Remembering a set records each permission in it, which is why the microphone alone is allowed
  // below.
  answers.remember(site, Mic | Cam, true);
  EXPECT_EQ(answers.answer_for(site, Mic | Cam), true);
  EXPECT_TRUE(answers.allowed(site, Mic));
  EXPECT_FALSE(answers.allowed(site, Loc));
  // A later answer replaces an earlier one.
  answers.remember(site, one(Cam), false);
  // Only the camera's answer changed; the microphone is still allowed, yet the pair is now
  // refused.
  EXPECT_EQ(answers.answer_for(site, Mic | Cam), false);
  // An empty set has no answer, not a vacuous yes.
  EXPECT_FALSE(answers.answer_for(site, 0));
}

}  // namespace
}  // namespace sanvir
