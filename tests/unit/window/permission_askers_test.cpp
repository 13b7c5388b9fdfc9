// Naming the origin that made a permission request from the calls documents
// report as under way.
#include <gtest/gtest.h>

#include <vector>

#include "window/permission_askers.hpp"

namespace sanvir {
namespace {

constexpr const char* kPlatform = "https://sanvir.com";
constexpr const char* kFrame = "https://video.example";

TEST(PermissionAskers, KindsByName) {
  EXPECT_EQ(ask_kind_named("notifications"), AskKind::notifications);
  EXPECT_EQ(ask_kind_named("location"), AskKind::location);
  EXPECT_EQ(ask_kind_named("media"), AskKind::media);
  EXPECT_EQ(ask_kind_named("display"), AskKind::display);
  EXPECT_EQ(ask_kind_named("devices"), AskKind::devices);
  for (const char* other : {"", "Location", "camera", "media "}) EXPECT_FALSE(ask_kind_named(other)) << other;
}

TEST(PermissionAskers, KindOfCallBehindARequest) {
  const auto one = [](Permission p) { return static_cast<PermissionSet>(p); };
  EXPECT_EQ(ask_kind_for(one(Permission::notifications)), AskKind::notifications);
  EXPECT_EQ(ask_kind_for(one(Permission::location)), AskKind::location);
  EXPECT_EQ(ask_kind_for(one(Permission::microphone)), AskKind::media);
  EXPECT_EQ(ask_kind_for(Permission::microphone | Permission::camera), AskKind::media);
  EXPECT_EQ(ask_kind_for(one(Permission::screen_share)), AskKind::display);
  EXPECT_EQ(ask_kind_for(Permission::screen_share | Permission::microphone), AskKind::display);
}

TEST(PermissionAskers, RequestIsNamedAfterTheOneOriginAskingForItsKind) {
  using F = Asker::Found;
  struct Step {
    char op;  // b begin, e end, t take, p peek
    std::uint64_t token;
    AskKind kind;
    const char* origin;  // begin: the caller; take/peek: the expected name ("" for none or several)
    F found;
  };
  const auto L = AskKind::location, M = AskKind::media;
  struct Case {
    const char* name;
    std::vector<Step> steps;
  } cases[] = {
      {"nobody asked", {{'t', 0, L, "", F::none}}},
      {"a frame's call", {{'b', 1, L, kFrame, {}}, {'t', 0, L, kFrame, F::one}, {'t', 0, L, "", F::none}}},
      {"another kind under way does not count",
       {{'b', 1, M, kFrame, {}}, {'t', 0, L, "", F::none}, {'t', 0, M, kFrame, F::one}}},
      {"a settled call no longer asks", {{'b', 1, L, kFrame, {}}, {'e', 1, L, "", {}}, {'t', 0, L, "", F::none}}},
      {"two origins at once cannot be told apart",
       {{'b', 1, L, kPlatform, {}}, {'b', 2, L, kFrame, {}}, {'t', 0, L, "", F::several},
        {'e', 1, L, "", {}}, {'t', 0, L, kFrame, F::one}}},
      {"two calls of one origin are taken oldest first",
       {{'b', 9, L, kFrame, {}}, {'b', 3, L, kFrame, {}}, {'t', 0, L, kFrame, F::one},
        {'e', 3, L, "", {}}, {'t', 0, L, "", F::none}}},
      {"peeking takes nothing", {{'b', 1, M, kFrame, {}}, {'p', 0, M, kFrame, F::one}, {'t', 0, M, kFrame, F::one}}},
      {"a token names one call",
       {{'b', 1, L, kFrame, {}}, {'b', 1, L, kPlatform, {}}, {'t', 0, L, kFrame, F::one}}},
      {"unknown ends are ignored", {{'e', 42, L, "", {}}, {'b', 1, L, kFrame, {}}, {'t', 0, L, kFrame, F::one}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PermissionAskers askers;
    for (const auto& s : c.steps) {
      if (s.op == 'b') askers.begin(s.token, s.kind, s.origin);
      if (s.op == 'e') askers.end(s.token);
      if (s.op == 't' || s.op == 'p') {
        Asker a = s.op == 't' ? askers.take(s.kind) : askers.peek(s.kind);
        EXPECT_EQ(a.found, s.found);
        EXPECT_EQ(a.origin, s.origin);
      }
    }
  }
}

TEST(PermissionAskers, TooManyCallsMakeTheKindUnclearUntilTheyHaveSettled) {
  // A frame that floods calls must not push another origin's call out and so
  // have its own request named after the page.
  PermissionAskers askers;
  askers.begin(1, AskKind::media, kFrame);
  for (std::uint64_t t = 2; t < 2 + 2 * PermissionAskers::kMaxCallsPerKind; ++t)
    askers.begin(t, AskKind::media, kPlatform);
  EXPECT_EQ(askers.under_way(), PermissionAskers::kMaxCallsPerKind);
  EXPECT_EQ(askers.take(AskKind::media).found, Asker::Found::several);
  EXPECT_EQ(askers.peek(AskKind::location).found, Asker::Found::none);  // other kinds are unaffected
  askers.end(1);
  EXPECT_EQ(askers.peek(AskKind::media).found, Asker::Found::several);  // still unclear
  for (std::uint64_t t = 2; t < 2 + 2 * PermissionAskers::kMaxCallsPerKind; ++t) askers.end(t);
  EXPECT_EQ(askers.under_way(), 0u);
  askers.begin(7, AskKind::media, kFrame);
  Asker a = askers.take(AskKind::media);
  EXPECT_EQ(a.found, Asker::Found::one);
  EXPECT_EQ(a.origin, kFrame);
}

}  // namespace
}  // namespace sanvir
