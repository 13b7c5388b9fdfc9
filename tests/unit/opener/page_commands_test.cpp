// The opener's page commands: argument reading, the URL scope, error texts and
// the start hook's setting.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bridge/permissions.hpp"
#include "product/grants.hpp"
#include "opener/opener_extension.hpp"
#include "opener/page_commands.hpp"
#include "opener/url_scope.hpp"
#include "recording_fakes.hpp"

namespace sanvir {
namespace {

using nlohmann::json;
using testing::OpenCall;
using testing::RecordingOpener;

UrlScope shipped_scope() {
  const PagePermissionSet set = shipped_permission_set(kLinuxLocalOrigin);
  const ExtensionScope* lists = set.extension_scope("opener");
  EXPECT_NE(lists, nullptr);
  auto scope = url_scope_from_json(lists->allow, lists->deny);
  EXPECT_TRUE(scope) << scope.error().message;
  return *scope;
}

struct OpenUrlCase {
  json args;
  std::optional<std::string> error;  // nullopt: succeeds and opens `opened`
  std::optional<OpenCall> opened;
};

TEST(OpenUrlCommand, ArgumentsScopeAndTexts) {
  const std::vector<OpenUrlCase> cases = {
      {{{"url", "https://sanvir.com/x"}}, std::nullopt, OpenCall{"https://sanvir.com/x", std::nullopt}},
      {{{"url", "https://example.org"}, {"with", nullptr}}, std::nullopt, OpenCall{"https://example.org", std::nullopt}},
      {{{"url", "http://a b"}}, std::nullopt, OpenCall{"http://a b", std::nullopt}},  // opened exactly as sent
      {{{"url", "mailto:a@b.c?subject=x y"}}, std::nullopt, OpenCall{"mailto:a@b.c?subject=x y", std::nullopt}},
      {{{"url", "tel:+966"}}, std::nullopt, OpenCall{"tel:+966", std::nullopt}},
      {{{"url", "HTTPS://sanvir.com"}}, "Not allowed to open url HTTPS://sanvir.com", std::nullopt},
      {{{"url", "file:///etc/passwd"}}, "Not allowed to open url file:///etc/passwd", std::nullopt},
      {{{"url", " https://x"}}, "Not allowed to open url  https://x", std::nullopt},
      {{{"url", "https://x"}, {"with", "firefox"}}, "Not allowed to open url https://x with firefox", std::nullopt},
      {json::object(), "invalid args `url` for command `open_url`: command open_url missing required key url",
       std::nullopt},
      {json(nullptr), "invalid args `url` for command `open_url`: command open_url missing required key url",
       std::nullopt},
      {{{"url", 3}}, "invalid args `url` for command `open_url`: invalid type: integer `3`, expected a string",
       std::nullopt},
      {{{"url", nullptr}}, "invalid args `url` for command `open_url`: invalid type: null, expected a string",
       std::nullopt},
      {{{"url", json::array({"https://x"})}},
       "invalid args `url` for command `open_url`: invalid type: sequence, expected a string", std::nullopt},
      {{{"url", "https://x"}, {"with", true}},
       "invalid args `with` for command `open_url`: invalid type: boolean `true`, expected a string or null",
       std::nullopt},
      {{{"url", "https://x"}, {"with", 1.5}},
       "invalid args `with` for command `open_url`: invalid type: floating point `1.5`, expected a string or null",
       std::nullopt},
  };
  const UrlScope scope = shipped_scope();
  for (const OpenUrlCase& c : cases) {
    RecordingOpener opener;
    const CommandResult result = open_url_command(opener, scope, c.args);
    if (c.error) {
      ASSERT_FALSE(result) << c.args.dump();
      EXPECT_EQ(result.error(), *c.error) << c.args.dump();
      EXPECT_TRUE(opener.opened().empty()) << c.args.dump();
    } else {
      ASSERT_TRUE(result) << c.args.dump() << ": " << result.error();
      EXPECT_TRUE(result->is_null());
      EXPECT_EQ(opener.opened(), std::vector<OpenCall>{*c.opened}) << c.args.dump();
    }
  }
}

TEST(OpenUrlCommand, SystemFailuresCarryTheirCode) {
  RecordingOpener opener;
  opener.fail_with({"Operation not supported", 95});
  const auto result = open_url_command(opener, shipped_scope(), {{"url", "https://x"}});
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "Operation not supported (os error 95)");

  RecordingOpener no_code;
  no_code.fail_with({"no handler for the scheme", std::nullopt});
  EXPECT_EQ(open_url_command(no_code, shipped_scope(), {{"url", "tel:1"}}).error(), "no handler for the scheme");
}

TEST(UrlScope, DenyWinsAndProgramConditionsAdmitAsStated) {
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
  const json good = json::array({{{"url", "a*"}}, {{"url", "b*"}, {"app", true}}, {{"url", "c*"}, {"app", "prog"}}});
  auto scope = url_scope_from_json(std::vector<json>(good.begin(), good.end()), {});
  ASSERT_TRUE(scope);
  ASSERT_EQ(scope->allow.size(), 3u);
  EXPECT_TRUE(std::holds_alternative<NoProgram>(scope->allow[0].program));
  EXPECT_TRUE(std::get<AnyProgram>(scope->allow[1].program).admits);
  EXPECT_EQ(std::get<NamedProgram>(scope->allow[2].program).name, "prog");

  for (const json& bad : {json("https://*"), json{{"url", 1}}, json{{"app", true}}, json{{"url", "x"}, {"app", 2}}}) {
    EXPECT_FALSE(url_scope_from_json({bad}, {})) << bad.dump();
    EXPECT_FALSE(url_scope_from_json({}, {bad})) << bad.dump();
  }
}

TEST(RevealItemInDirCommand, ArgumentsAndPassOn) {
  RecordingOpener opener;
  EXPECT_TRUE(reveal_item_in_dir_command(opener, {{"paths", json::array()}}));
  EXPECT_TRUE(opener.revealed().empty()) << "an empty list shows nothing";

  EXPECT_TRUE(reveal_item_in_dir_command(opener, {{"paths", {"/a/x", "/b/y", "/a/z"}}}));
  EXPECT_EQ(opener.revealed(), (std::vector<std::vector<std::string>>{{"/a/x", "/b/y", "/a/z"}}));

  EXPECT_EQ(reveal_item_in_dir_command(opener, json::object()).error(),
            "invalid args `paths` for command `reveal_item_in_dir`: command reveal_item_in_dir missing required key "
            "paths");
  EXPECT_EQ(reveal_item_in_dir_command(opener, {{"paths", "/a"}}).error(),
            "invalid args `paths` for command `reveal_item_in_dir`: invalid type: string \"/a\", expected a "
            "sequence of strings");
  EXPECT_EQ(reveal_item_in_dir_command(opener, {{"paths", {"/a", 7}}}).error(),
            "invalid args `paths` for command `reveal_item_in_dir`: invalid type: integer `7`, expected a string");

  opener.fail_with({std::string(reveal_text::kMissing), std::nullopt});
  EXPECT_EQ(reveal_item_in_dir_command(opener, {{"paths", {"/nope"}}}).error(), "path doesn't exist");
}

TEST(RevealPaths, TextChecksAndGroupingByParent) {
  EXPECT_EQ(check_reveal_path_text("")->message, "cannot make an empty path absolute");
  EXPECT_EQ(check_reveal_path_text(std::string("a\0b", 3))->message, "strings passed to WinAPI cannot contain NULs");
  EXPECT_FALSE(check_reveal_path_text("/a/b"));
  EXPECT_EQ(reveal_text::no_parent("/"), "Path doesn't have a parent: /");
  EXPECT_EQ(reveal_text::not_convertible("C:\\x"), "Failed to convert path 'C:\\x' to ITEMIDLIST");

  const auto groups = group_by_parent({{"/a", "/a/1"}, {"/b", "/b/2"}, {"/a", "/a/3"}});
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups[0].parent, "/a");
  EXPECT_EQ(groups[0].paths, (std::vector<std::string>{"/a/1", "/a/3"}));
  EXPECT_EQ(groups[1].paths, (std::vector<std::string>{"/b/2"}));
}

TEST(OpenPathCommand, ReadsItsArgumentsThenRefusesEveryPath) {
  EXPECT_EQ(open_path_command({{"path", "/tmp"}}).error(), "Not allowed to open path /tmp");
  EXPECT_EQ(open_path_command({{"path", "/tmp"}, {"with", "sh"}}).error(), "Not allowed to open path /tmp with sh");
  EXPECT_EQ(open_path_command(json::object()).error(),
            "invalid args `path` for command `open_path`: command open_path missing required key path");
}

TEST(OpenerExtension, StartHookReadsTheScopeAndItsOneSetting) {
  auto opener = std::make_shared<RecordingOpener>();
  const PagePermissionSet set = shipped_permission_set(kLinuxLocalOrigin);
  const Extension ext = make_opener_extension(opener, kLinuxLocalOrigin);
  EXPECT_EQ(ext.name, "opener");
  ASSERT_TRUE(ext.commands.contains("open_url"));
  EXPECT_TRUE(ext.commands.contains("reveal_item_in_dir"));
  EXPECT_TRUE(ext.commands.contains("open_path"));

  // Before the start hook ran there is no scope: nothing is admitted.
  EXPECT_EQ(ext.commands.at("open_url")({{"url", "https://x"}}).error(), "Not allowed to open url https://x");

  const json configs[] = {json(nullptr), json::object(), json{{"require_literal_leading_dot", true}},
                          json{{"require_literal_leading_dot", false}}};
  for (const json& config : configs) {
    EXPECT_TRUE(ext.start(ExtensionStart{config, set.extension_scope("opener")})) << config.dump();
  }
  EXPECT_TRUE(ext.commands.at("open_url")({{"url", "https://x"}}));
  EXPECT_EQ(opener->opened(), (std::vector<OpenCall>{{"https://x", std::nullopt}}));

  const json bad_configs[] = {json{{"require_literal_leading_dot", "yes"}},
                              json{{"require_literal_leading_dot", 1}},
                              json{{"require_literal_leading_dot", nullptr}}, json(true), json::array()};
  for (const json& config : bad_configs) {
    EXPECT_FALSE(ext.start(ExtensionStart{config, set.extension_scope("opener")})) << config.dump();
  }
}

TEST(OpenerExtension, ABadSettingStopsTheBuild) {
  const PagePermissionSet set = shipped_permission_set(kLinuxLocalOrigin);
  const std::vector<Extension> extensions{make_opener_extension(std::make_shared<RecordingOpener>(), kLinuxLocalOrigin)};
  EXPECT_TRUE(start_extensions(extensions, nullptr, &set.extension_scopes()));
  EXPECT_TRUE(start_extensions(extensions, json{{"other", 1}}, &set.extension_scopes()));
  const auto failed =
      start_extensions(extensions, json{{"opener", {{"require_literal_leading_dot", "1"}}}}, &set.extension_scopes());
  ASSERT_FALSE(failed);
  EXPECT_TRUE(failed.error().message.starts_with("extension opener: ")) << failed.error().message;
}

TEST(OpenerExtension, AScopeEntryOfTheWrongFormStopsTheBuild) {
  ExtensionScope lists;
  lists.allow.push_back(json{{"url", 5}});
  std::map<std::string, ExtensionScope, std::less<>> scopes;
  scopes.emplace("opener", lists);
  const PagePermissionSet set({"main"}, "sanvr", "localhost", {}, std::move(scopes));
  const Extension ext = make_opener_extension(std::make_shared<RecordingOpener>(), kLinuxLocalOrigin);
  EXPECT_FALSE(ext.start(ExtensionStart{nullptr, set.extension_scope("opener")}));
}

}  // namespace
}  // namespace sanvir
