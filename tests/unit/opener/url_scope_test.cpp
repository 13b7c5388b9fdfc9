// Which URLs, with which program, open_url may open: deny before allow, the
// program conditions, and the entries' JSON form.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "opener/url_scope.hpp"

namespace sanvir {
namespace {

using nlohmann::json;

// An allow entry must match both the URL and the program asked for. The tool URL with "viewer"
// fails the first entry, which wants no program, and passes the second. Names are compared
// exactly, so "Viewer" and "viewer2" are refused.
TEST(UrlScope, DenyWinsAndProgramConditionsAdmitAsStated) {
  // The first allow entry also covers the blocked host, so that refusal can only come from the
  // deny list. It applies even when no program is named.
  const UrlScope scope{
      .deny = {{"https://blocked.example/*", AnyProgram{true}}},
      .allow = {{"https://*", NoProgram{}},
                {"https://tool.example/*", NamedProgram{"viewer"}},
                {"https://any.example/*", AnyProgram{true}},
                {"https://none.example/*", AnyProgram{false}}},
  };
  const struct {
    const char* url;
    std::optional<std::string_view> program;
    bool permitted;
  } cases[] = {
      {"https://a.example/", std::nullopt, true},
      {"https://a.example/", "viewer", false},
      {"https://tool.example/x", "viewer", true},
      {"https://tool.example/x", "Viewer", false},
      {"https://tool.example/x", "viewer2", false},
      {"https://any.example/x", "anything", true},
      {"https://none.example/x", "anything", false},
      {"https://blocked.example/x", std::nullopt, false},
      {"http://a.example/", std::nullopt, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(url_scope_permits(scope, c.url, c.program), c.permitted)
        << c.url << " with " << (c.program ? *c.program : "(none)");
  }
  EXPECT_FALSE(url_scope_permits(UrlScope{}, "https://x", std::nullopt)) << "an empty scope admits nothing";
}

TEST(UrlScope, EntriesFromTheirJsonForm) {
  // The `app` key picks the condition: absent gives NoProgram, a boolean gives AnyProgram with
  // that value, and a string gives NamedProgram.
  const json good = json::array({{{"url", "a*"}}, {{"url", "b*"}, {"app", true}}, {{"url", "c*"}, {"app", "prog"}}});
  auto scope = url_scope_from_json(std::vector<json>(good.begin(), good.end()), {});
  ASSERT_TRUE(scope);
  ASSERT_EQ(scope->allow.size(), 3u);
  EXPECT_TRUE(std::holds_alternative<NoProgram>(scope->allow[0].program));
  EXPECT_TRUE(std::get<AnyProgram>(scope->allow[1].program).admits);
  EXPECT_EQ(std::get<NamedProgram>(scope->allow[2].program).name, "prog");

  // Each bad entry is tried in both lists. Skipping a bad deny entry silently would admit URLs it
  // was meant to block.
  for (const json& bad : {json("https://*"), json{{"url", 1}}, json{{"app", true}}, json{{"url", "x"}, {"app", 2}}}) {
    EXPECT_FALSE(url_scope_from_json({bad}, {})) << bad.dump();
    EXPECT_FALSE(url_scope_from_json({}, {bad})) << bad.dump();
  }
}

}  // namespace
}  // namespace sanvir
