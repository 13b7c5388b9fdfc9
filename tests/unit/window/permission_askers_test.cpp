// Naming the origin that made a permission request from the calls documents
// report as under way.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "window/permission_askers.hpp"

namespace sanvir {
namespace {

// Checks how a permission request is tied to the origins whose calls of the same kind are under
// way. Calls begin and end by token; peek and take report none, one, several or unknown, and take
// also removes the oldest call when a single origin is asking. The table replays short sequences
// on a fresh tracker. The last two tests go past the limit on kept calls, where origins must still
// be remembered.
constexpr const char* kPlatform = "https://sanvir.com";
constexpr const char* kFrame = "https://video.example";

TEST(PermissionAskers, KindsByName) {
  EXPECT_EQ(ask_kind_named("notifications"), AskKind::notifications);
  EXPECT_EQ(ask_kind_named("location"), AskKind::location);
  EXPECT_EQ(ask_kind_named("media"), AskKind::media);
  EXPECT_EQ(ask_kind_named("display"), AskKind::display);
  EXPECT_EQ(ask_kind_named("devices"), AskKind::devices);
  // Names match exactly: a capital letter or a trailing space is enough to fail, and "camera" is a
  // permission but not a kind of call.
  for (const char* other : {"", "Location", "camera", "media "}) EXPECT_FALSE(ask_kind_named(other)) << other;
}

TEST(PermissionAskers, KindOfCallBehindARequest) {
  // ask_kind_for takes a set. Joining two permissions with | already gives one, but a single
  // permission has to be cast.
  const auto one = [](Permission p) { return static_cast<PermissionSet>(p); };
  EXPECT_EQ(ask_kind_for(one(Permission::notifications)), AskKind::notifications);
  EXPECT_EQ(ask_kind_for(one(Permission::location)), AskKind::location);
  EXPECT_EQ(ask_kind_for(one(Permission::microphone)), AskKind::media);
  EXPECT_EQ(ask_kind_for(Permission::microphone | Permission::camera), AskKind::media);
  EXPECT_EQ(ask_kind_for(one(Permission::screen_share)), AskKind::display);
  // Screen sharing decides the kind even with the microphone beside it; judged by the microphone
  // alone, this request would be looked up under media and miss the display call.
  EXPECT_EQ(ask_kind_for(Permission::screen_share | Permission::microphone), AskKind::display);
}

TEST(PermissionAskers, RequestIsNamedAfterTheOriginsAskingForItsKind) {
  using F = Asker::Found;
  using Origins = std::vector<std::string>;
  struct Step {
    char op;  // b begin, e end, t take, p peek
    // Read by begin and end only; take and peek rows put 0 here because they select by kind.
    std::uint64_t token;
    AskKind kind;
    const char* origin;  // begin: the caller
    // Compared for take and peek only. In begin and end rows these two fields are fillers.
    F found;             // take/peek: what is found, and the origins named
    Origins named;
  };
  const auto L = AskKind::location, M = AskKind::media;
  constexpr const char* kOther = "https://other.example";
  struct Case {
    const char* name;
    std::vector<Step> steps;
  } cases[] = {
      {"nobody asked", {{'t', 0, L, "", F::none, {}}}},
      {"a frame's call",
       {{'b', 1, L, kFrame, F::none, {}}, {'t', 0, L, "", F::one, {kFrame}}, {'t', 0, L, "", F::none, {}}}},
      {"another kind under way does not count",
       {{'b', 1, M, kFrame, F::none, {}}, {'t', 0, L, "", F::none, {}}, {'t', 0, M, "", F::one, {kFrame}}}},
      {"a settled call no longer asks", {{'b', 1, L, kFrame, F::none, {}}, {'e', 1, L, "", F::none, {}}, {'t', 0, L, "", F::none, {}}}},
      {"two origins at once: both named, oldest call first, nothing taken",
       {{'b', 1, L, kPlatform, F::none, {}}, {'b', 2, L, kFrame, F::none, {}}, {'b', 3, L, kPlatform, F::none, {}},
        {'t', 0, L, "", F::several, {kPlatform, kFrame}}, {'t', 0, L, "", F::several, {kPlatform, kFrame}},
        {'e', 1, L, "", F::none, {}}, {'e', 3, L, "", F::none, {}}, {'t', 0, L, "", F::one, {kFrame}}}},
      {"the order is that of each origin's oldest call, whatever the tokens",
       {{'b', 90, M, kFrame, F::none, {}}, {'b', 5, M, kOther, F::none, {}}, {'b', 7, M, kPlatform, F::none, {}}, {'b', 1, M, kFrame, F::none, {}},
        {'p', 0, M, "", F::several, {kFrame, kOther, kPlatform}}}},
      {"in turn: once one origin's calls have settled, the other is named alone",
       {{'b', 1, L, kFrame, F::none, {}}, {'b', 2, L, kPlatform, F::none, {}}, {'p', 0, L, "", F::several, {kFrame, kPlatform}},
        {'e', 2, L, "", F::none, {}}, {'t', 0, L, "", F::one, {kFrame}}}},
      {"two calls of one origin are taken oldest first",
       {{'b', 9, L, kFrame, F::none, {}}, {'b', 3, L, kFrame, F::none, {}}, {'t', 0, L, "", F::one, {kFrame}},
        {'e', 3, L, "", F::none, {}}, {'t', 0, L, "", F::none, {}}}},
      {"peeking takes nothing",
       {{'b', 1, M, kFrame, F::none, {}}, {'p', 0, M, "", F::one, {kFrame}}, {'t', 0, M, "", F::one, {kFrame}}}},
      {"a token names one call",
       {{'b', 1, L, kFrame, F::none, {}}, {'b', 1, L, kPlatform, F::none, {}}, {'t', 0, L, "", F::one, {kFrame}}}},
      {"unknown ends are ignored", {{'e', 42, L, "", F::none, {}}, {'b', 1, L, kFrame, F::none, {}}, {'t', 0, L, "", F::one, {kFrame}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh tracker for each case, so tokens can be reused between rows without one case's calls
    // showing up in the next.
    PermissionAskers askers;
    for (const auto& s : c.steps) {
      if (s.op == 'b') askers.begin(s.token, s.kind, s.origin);
      if (s.op == 'e') askers.end(s.token);
      if (s.op == 't' || s.op == 'p') {
        // take must remove the oldest call by order of arrival, not by token. With tokens 9 then 3
        // from one origin, take removes 9, so ending 3 leaves none; had it removed 3, call 9 would
        // still be found.
        Asker a = s.op == 't' ? askers.take(s.kind) : askers.peek(s.kind);
        EXPECT_EQ(a.found, s.found);
        // The order of the origins counts too: it follows each origin's first call, and an origin
        // with several calls is listed once.
        EXPECT_EQ(a.origins, s.named);
      }
    }
  }
}

TEST(PermissionAskers, CallsBeyondTheLimitStillNameTheirOrigin) {
  // A frame that floods calls must not push another origin's call out and so
  // have its own request named after the page; nor may its flood keep the
  // page's own requests from being named.
  constexpr std::size_t kMax = PermissionAskers::kMaxCallsPerKind;
  const auto M = AskKind::media;
  struct Case {
    const char* name;
    const char* first;  // the first call's origin
    const char* flood;  // of all the others
    Asker::Found found;
    std::vector<std::string> named;
  } cases[] = {
      {"the flood's origin is the one call's too", kFrame, kFrame, Asker::Found::one, {kFrame}},
      {"a flood beside another origin's call", kFrame, kPlatform, Asker::Found::several, {kFrame, kPlatform}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PermissionAskers askers;
    askers.begin(1, M, c.first);
    // Begins 2 * kMax more calls after the first, so the limit is passed whichever way the first
    // call is counted.
    for (std::uint64_t t = 2; t < 2 + 2 * kMax; ++t) askers.begin(t, M, c.flood);
    // Only kMax calls are kept, and the names below show that the first call is still among them:
    // the flood did not displace it.
    EXPECT_EQ(askers.under_way(), kMax);
    Asker a = askers.peek(M);
    EXPECT_EQ(a.found, c.found);
    EXPECT_EQ(a.origins, c.named);
    EXPECT_EQ(askers.peek(AskKind::location).found, Asker::Found::none);  // other kinds are unaffected
  }

  // Not kept, a call's origin stays named until every call of its kind has
  // settled: an origin may not drop out by flooding past the limit.
  PermissionAskers askers;
  // Fills the limit with one origin, so the frame's call that follows is the first one not kept.
  for (std::uint64_t t = 1; t <= kMax; ++t) askers.begin(t, M, kPlatform);
  askers.begin(kMax + 1, M, kFrame);
  askers.end(1);
  // Ending call 1 frees a place, but the frame stays named although its own call was not stored.
  EXPECT_EQ(askers.peek(M).origins, (std::vector<std::string>{kPlatform, kFrame}));
  // Token kMax + 1 is deliberately not ended. Settling the kept calls is enough to forget the
  // frame's origin, otherwise it would be named for good.
  for (std::uint64_t t = 2; t <= kMax; ++t) askers.end(t);
  EXPECT_EQ(askers.under_way(), 0u);
  EXPECT_EQ(askers.peek(M).found, Asker::Found::none);
  // Token 7 was used and ended above, so this also shows that a settled token can begin a new call
  // and that the kind works normally once emptied.
  askers.begin(7, M, kFrame);
  Asker a = askers.take(M);
  EXPECT_EQ(a.found, Asker::Found::one);
  EXPECT_EQ(a.origins, std::vector<std::string>{kFrame});
}

TEST(PermissionAskers, TooManyOriginsBeyondTheLimitNameNoOne) {
  constexpr std::size_t kMax = PermissionAskers::kMaxCallsPerKind;
  const auto L = AskKind::location;
  PermissionAskers askers;
  for (std::uint64_t t = 1; t <= kMax; ++t) askers.begin(t, L, kPlatform);
  std::uint64_t token = kMax + 1;
  // Each origin is new, so each takes a separate place among the remembered overflow origins and
  // fills them exactly.
  for (std::size_t i = 0; i < PermissionAskers::kMaxOverflowOrigins; ++i)
    askers.begin(token++, L, "https://f" + std::to_string(i) + ".example");
  EXPECT_EQ(askers.peek(L).found, Asker::Found::several);
  // The 1 is the platform, whose calls fill the kept list; the rest are the overflow origins.
  EXPECT_EQ(askers.peek(L).origins.size(), 1 + PermissionAskers::kMaxOverflowOrigins);
  askers.begin(token++, L, "https://one-too-many.example");
  // With one origin more than can be remembered, a list would be incomplete, so the result is
  // unknown rather than several. As with several, take removes nothing.
  EXPECT_EQ(askers.take(L).found, Asker::Found::unknown);
  EXPECT_EQ(askers.under_way(), kMax) << "nothing taken";
  // Ending the kept calls clears the unknown state as well, though the overflow tokens were never
  // ended.
  for (std::uint64_t t = 1; t <= kMax; ++t) askers.end(t);
  EXPECT_EQ(askers.peek(L).found, Asker::Found::none);
}

}  // namespace
}  // namespace sanvir
