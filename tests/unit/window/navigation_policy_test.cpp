// Which top-level navigations stay in the window, and exactly what is handed to
// the system for the rest.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "recording_fakes.hpp"
#include "url/url.hpp"
#include "window/navigation_policy.hpp"
#include "product/navigation_settings.hpp"

namespace sanvir {
namespace {

using testing::OpenCall;
using testing::RecordingOpener;

struct NavCase {
  const char* input;
  bool stays;
  // The text the default handler receives; nullopt: nothing is handed anywhere.
  std::optional<const char*> handed;
};

void PrintTo(const NavCase& c, std::ostream* os) { *os << '"' << c.input << '"'; }

class NavigationTable : public ::testing::TestWithParam<NavCase> {};

TEST_P(NavigationTable, DecidesAndHandsOffTheSerialisation) {
  const NavCase& c = GetParam();
  auto opener = std::make_shared<RecordingOpener>();
  const NavigationPolicy policy(shipped_navigation_settings(), opener);

  const auto url = url::Url::parse(c.input);
  ASSERT_TRUE(url.has_value()) << "the parser rejects " << c.input;
  EXPECT_EQ(policy.allow_navigation(*url), c.stays);

  std::vector<OpenCall> expected;
  if (c.handed) expected.push_back({*c.handed, std::nullopt});
  EXPECT_EQ(opener->opened(), expected);
  EXPECT_FALSE(c.stays && c.handed) << "bad case: a navigation that stays hands nothing off";
}

constexpr std::nullopt_t kNowhere = std::nullopt;

INSTANTIATE_TEST_SUITE_P(PlatformPages, NavigationTable, ::testing::Values(
    NavCase{"https://sanvir.com", true, kNowhere},
    NavCase{"https://sanvir.com/courses/1?x=y#top", true, kNowhere},
    NavCase{"HTTPS://SANVIR.COM/Path", true, kNowhere},
    NavCase{"https://www.sanvir.com/", true, kNowhere},
    NavCase{"https://WWW.Sanvir.Com/", true, kNowhere},
    NavCase{"http://sanvir.com/", true, kNowhere},
    NavCase{"http://www.sanvir.com:8080/", true, kNowhere},
    NavCase{"https://sanvir.com:8443/a", true, kNowhere},
    NavCase{"https://user:secret@sanvir.com/", true, kNowhere},
    NavCase{"https://%73anvir.com/", true, kNowhere},
    NavCase{"https://\xEF\xBD\x93\xEF\xBD\x81nvir.com/", true, kNowhere},  // full-width "sa"
    // Only the www form counts as the platform; other names go out as written.
    NavCase{"https://app.sanvir.com/", false, "https://app.sanvir.com/"},
    NavCase{"https://www.www.sanvir.com/", false, "https://www.www.sanvir.com/"},
    NavCase{"https://sanvir.com./", false, "https://sanvir.com./"},
    NavCase{"https://www.sanvir.com./", false, "https://www.sanvir.com./"},
    NavCase{"https://notsanvir.com/", false, "https://notsanvir.com/"},
    NavCase{"https://sanvir.com.evil.example/", false, "https://sanvir.com.evil.example/"},
    NavCase{"https://sanvir.com@evil.example/", false, "https://sanvir.com@evil.example/"},
    NavCase{"https://www.sanvir.com:pw@evil.example/x", false, "https://www.sanvir.com:pw@evil.example/x"},
    NavCase{"https://sanvir.co/", false, "https://sanvir.co/"},
    NavCase{"https://s\xD0\xB0nvir.com/", false, "https://xn--snvir-4ve.com/"}));  // Cyrillic "а"

INSTANTIATE_TEST_SUITE_P(InWindowHosts, NavigationTable, ::testing::Values(
    // YouTube's main domain: itself and every subdomain.
    NavCase{"https://youtube.com/watch?v=1", true, kNowhere},
    NavCase{"https://www.youtube.com/", true, kNowhere},
    NavCase{"https://m.youtube.com/", true, kNowhere},
    NavCase{"http://a.b.youtube.com/", true, kNowhere},
    NavCase{"https://YouTube.COM/", true, kNowhere},
    NavCase{"https://ayoutube.com/", false, "https://ayoutube.com/"},
    NavCase{"https://youtube.com./", false, "https://youtube.com./"},
    NavCase{"https://y\xD0\xBEutube.com/", false, "https://xn--yutube-wqf.com/"},  // Cyrillic "о"
    NavCase{"https://youtube.com.evil.example/", false, "https://youtube.com.evil.example/"},
    // The short-link domain: exactly itself.
    NavCase{"https://youtu.be/abc", true, kNowhere},
    NavCase{"https://www.youtu.be/abc", false, "https://www.youtu.be/abc"},
    // The privacy-enhanced embed domain: itself and subdomains.
    NavCase{"https://youtube-nocookie.com/embed/x", true, kNowhere},
    NavCase{"https://www.youtube-nocookie.com/embed/x", true, kNowhere},
    NavCase{"https://xyoutube-nocookie.com/", false, "https://xyoutube-nocookie.com/"},
    // Google's video delivery: subdomains only, the www form among them.
    NavCase{"https://r3---sn-abc.googlevideo.com/videoplayback", true, kNowhere},
    NavCase{"https://www.googlevideo.com/", true, kNowhere},
    NavCase{"https://googlevideo.com/", false, "https://googlevideo.com/"},
    // Account sign-in: exactly itself.
    NavCase{"https://accounts.google.com/signin", true, kNowhere},
    NavCase{"https://x.accounts.google.com/", false, "https://x.accounts.google.com/"},
    NavCase{"https://google.com/", false, "https://google.com/"},
    NavCase{"https://mail.google.com/", false, "https://mail.google.com/"}));

INSTANTIATE_TEST_SUITE_P(OtherHostsAndSchemes, NavigationTable, ::testing::Values(
    NavCase{"https://evil.example/", false, "https://evil.example/"},
    NavCase{"http://127.0.0.1/", false, "http://127.0.0.1/"},
    NavCase{"http://0x7f.1/", false, "http://127.0.0.1/"},
    NavCase{"http://[::1]:8080/x", false, "http://[::1]:8080/x"},
    NavCase{"mailto:someone@example.com?subject=Hi%20there&body=x", false,
            "mailto:someone@example.com?subject=Hi%20there&body=x"},
    NavCase{"tel:+966-555-0100?ext=12", false, "tel:+966-555-0100?ext=12"},
    // Inline content and the application's own assets load whatever they hold.
    NavCase{"about:blank", true, kNowhere},
    NavCase{"about:srcdoc", true, kNowhere},
    NavCase{"data:text/html,<script>alert(1)</script>", true, kNowhere},
    NavCase{"blob:https://evil.example/0b7c", true, kNowhere},
    NavCase{"sanvr://localhost/index.html", true, kNowhere},
    NavCase{"SANVR://localhost/", true, kNowhere},
    // Refused in the window and opened nowhere: the shell would run or fetch these.
    NavCase{"file:///etc/passwd", false, kNowhere},
    NavCase{"file://server/share/x.exe", false, kNowhere},
    NavCase{"c:/windows/system32/calc.exe", false, kNowhere},
    NavCase{"ms-msdt:/id PCWDiagnostic", false, kNowhere},
    NavCase{"search-ms:query=x&crumb=location:\\\\host\\share", false, kNowhere},
    NavCase{"smb://host/share", false, kNowhere},
    NavCase{"javascript:alert(1)", false, kNowhere},
    NavCase{"zoommtg://zoom.us/join", false, kNowhere},
    NavCase{"ftp://sanvir.com/", false, kNowhere},
    NavCase{"ws://sanvir.com/", false, kNowhere}));

TEST(NavigationPolicy, RefusesUnparsableTargetsAndHandsThemNowhere) {
  auto opener = std::make_shared<RecordingOpener>();
  const NavigationPolicy policy(shipped_navigation_settings(), opener);
  for (const char* target : {"https://exa mple.com/", "http://[::1/", "https://", "", "https://sanvir.com:99999/"}) {
    EXPECT_FALSE(policy.judge_navigation_text(target)) << target;
  }
  EXPECT_TRUE(opener->opened().empty());
  EXPECT_TRUE(policy.judge_navigation_text("https://sanvir.com/"));
  EXPECT_FALSE(policy.judge_navigation_text("https://evil.example/"));
  EXPECT_EQ(opener->opened(), (std::vector<OpenCall>{{"https://evil.example/", std::nullopt}}));
}

TEST(NavigationPolicy, EveryRefusalHandsOffAgainAndFailuresChangeNothing) {
  auto opener = std::make_shared<RecordingOpener>();
  opener->fail_with({"Operation not supported", 95});
  const NavigationPolicy policy(shipped_navigation_settings(), opener);
  const auto url = url::Url::parse("https://evil.example/a");
  ASSERT_TRUE(url);
  EXPECT_FALSE(policy.allow_navigation(*url));
  EXPECT_FALSE(policy.allow_navigation(*url));
  EXPECT_EQ(opener->opened().size(), 2u);
}

TEST(NavigationPolicy, WithNoInWindowHostsOnlyThePlatformAndInlineContentStay) {
  auto opener = std::make_shared<RecordingOpener>();
  NavigationSettings settings = shipped_navigation_settings();
  settings.in_window_hosts.clear();
  const NavigationPolicy policy(settings, opener);
  EXPECT_TRUE(policy.judge_navigation_text("https://www.sanvir.com/"));
  EXPECT_TRUE(policy.judge_navigation_text("data:,x"));
  EXPECT_FALSE(policy.judge_navigation_text("https://www.youtube.com/"));
  EXPECT_FALSE(policy.judge_navigation_text("https://accounts.google.com/"));
  EXPECT_EQ(opener->opened().size(), 2u);
}

TEST(HostRules, EachMatchKindComparesWholeLabels) {
  struct Case {
    HostMatch match;
    const char* host;
    bool matches;
  };
  const Case cases[] = {
      {HostMatch::Exact, "example.com", true},          {HostMatch::Exact, "www.example.com", false},
      {HostMatch::Exact, "example.com.", false},        {HostMatch::Subdomains, "example.com", false},
      {HostMatch::Subdomains, "a.example.com", true},   {HostMatch::Subdomains, "a.b.example.com", true},
      {HostMatch::Subdomains, "aexample.com", false},   {HostMatch::Subdomains, ".example.com", true},
      {HostMatch::ExactOrSubdomains, "example.com", true}, {HostMatch::ExactOrSubdomains, "x.example.com", true},
      {HostMatch::ExactOrSubdomains, "xexample.com", false}, {HostMatch::ExactOrSubdomains, "example.co", false},
      {HostMatch::ExactOrSubdomains, "", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(host_rule_matches(HostRule{"example.com", c.match}, c.host), c.matches)
        << c.host << " kind " << static_cast<int>(c.match);
  }
}

TEST(PlatformHost, OnlyWebSchemesWithThePlatformOrItsWwwForm) {
  const struct {
    const char* url;
    bool platform;
  } cases[] = {
      {"https://sanvir.com/", true},          {"http://www.sanvir.com:81/", true},
      {"https://wwwxsanvir.com/", false},     {"https://m.sanvir.com/", false},
      {"ws://sanvir.com/", false},            {"sanvr://sanvir.com/", false},
      {"https://sanvir.com.", false},         {"https://xwww.sanvir.com/", false},
  };
  for (const auto& c : cases) {
    const auto url = url::Url::parse(c.url);
    ASSERT_TRUE(url) << c.url;
    EXPECT_EQ(is_platform_host(*url, "sanvir.com"), c.platform) << c.url;
  }
}

}  // namespace
}  // namespace sanvir
