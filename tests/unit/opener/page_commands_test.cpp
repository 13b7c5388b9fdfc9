// The opener's page commands: argument reading, the URL scope check, error texts
// and the reveal path checks.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bridge/permissions.hpp"
#include "product/grants.hpp"
#include "opener/page_commands.hpp"
#include "opener/url_scope.hpp"
#include "recording_fakes.hpp"

namespace sanvir {
namespace {

using nlohmann::json;
using testing::OpenCall;
using testing::RecordingOpener;

// Reads the scope from the shipped permission set instead of a hand-made one, so the cases below
// also fail when a change to the grants admits or refuses something different.
UrlScope shipped_scope() {
  const PagePermissionSet set = shipped_permission_set(kLinuxLocalOrigin);
  const ExtensionScope* lists = set.extension_scope("opener");
  EXPECT_NE(lists, nullptr);
  auto scope = url_scope_from_json(lists->allow, lists->deny);
  EXPECT_TRUE(scope) << scope.error().message;
  return *scope;
}

// Each row sets exactly one of the two optionals. The loop relies on this: with no error it
// dereferences `opened` without a check.
struct OpenUrlCase {
  json args;
  std::optional<std::string> error;  // nullopt: succeeds and opens `opened`
  std::optional<OpenCall> opened;
};

TEST(OpenUrlCommand, ArgumentsScopeAndTexts) {
  // The scope is matched against the text as sent. Capital HTTPS and a blank before https are both
  // refused, and that blank shows as a double space in the message. A null `with` counts as
  // absent, while "firefox" is refused for a URL that is admitted without a program. Null
  // arguments read like an object that lacks the key, and a value of the wrong type is named in
  // the error by its JSON kind.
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
    // A new recorder for each row keeps one row's calls out of the next row's comparison.
    RecordingOpener opener;
    const CommandResult result = open_url_command(opener, scope, c.args);
    if (c.error) {
      ASSERT_FALSE(result) << c.args.dump();
      EXPECT_EQ(result.error(), *c.error) << c.args.dump();
      // The error text alone would not show that the refusal came before the hand-off; the empty
      // record does.
      EXPECT_TRUE(opener.opened().empty()) << c.args.dump();
    } else {
      ASSERT_TRUE(result) << c.args.dump() << ": " << result.error();
      EXPECT_TRUE(result->is_null());
      // Comparing the whole list also rules out a second call and any rewriting of the URL.
      EXPECT_EQ(opener.opened(), std::vector<OpenCall>{*c.opened}) << c.args.dump();
    }
  }
}

// An opener failure becomes text: the message, followed by the code in parentheses if there is
// one. Code 95 adds " (os error 95)"; without a code the message stands unchanged.
TEST(OpenUrlCommand, SystemFailuresCarryTheirCode) {
  RecordingOpener opener;
  // The failure is only reached once the scope has admitted the URL, so both URLs in this test
  // must be ones the shipped scope permits.
  opener.fail_with({"Operation not supported", 95});
  const auto result = open_url_command(opener, shipped_scope(), {{"url", "https://x"}});
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "Operation not supported (os error 95)");

  RecordingOpener no_code;
  no_code.fail_with({"no handler for the scheme", std::nullopt});
  EXPECT_EQ(open_url_command(no_code, shipped_scope(), {{"url", "tel:1"}}).error(), "no handler for the scheme");
}

TEST(RevealItemInDirCommand, ArgumentsAndPassOn) {
  RecordingOpener opener;
  // An empty list succeeds without calling the opener. Had it been passed on, the recorder would
  // hold one empty list instead of nothing.
  EXPECT_TRUE(reveal_item_in_dir_command(opener, {{"paths", json::array()}}));
  EXPECT_TRUE(opener.revealed().empty()) << "an empty list shows nothing";

  // All three paths go over in a single call and in the order given. The command does not group
  // them by parent, though two of them share /a.
  EXPECT_TRUE(reveal_item_in_dir_command(opener, {{"paths", {"/a/x", "/b/y", "/a/z"}}}));
  EXPECT_EQ(opener.revealed(), (std::vector<std::vector<std::string>>{{"/a/x", "/b/y", "/a/z"}}));

  EXPECT_EQ(reveal_item_in_dir_command(opener, json::object()).error(),
            "invalid args `paths` for command `reveal_item_in_dir`: command reveal_item_in_dir missing required key "
            "paths");
  EXPECT_EQ(reveal_item_in_dir_command(opener, {{"paths", "/a"}}).error(),
            "invalid args `paths` for command `reveal_item_in_dir`: invalid type: string \"/a\", expected a "
            "sequence of strings");
  // Elements are checked one by one, so the error names the offending 7 and expects a string,
  // whereas a bad value for the whole list expects a sequence of strings.
  EXPECT_EQ(reveal_item_in_dir_command(opener, {{"paths", {"/a", 7}}}).error(),
            "invalid args `paths` for command `reveal_item_in_dir`: invalid type: integer `7`, expected a string");

  // Set only here because it makes every later call on this recorder fail. The message comes back
  // as it is, since no code is given.
  opener.fail_with({std::string(reveal_text::kMissing), std::nullopt});
  EXPECT_EQ(reveal_item_in_dir_command(opener, {{"paths", {"/nope"}}}).error(), "path doesn't exist");
}

// The text check returns an error or nothing, so a false result means the path passed.
TEST(RevealPaths, TextChecksAndGroupingByParent) {
  EXPECT_EQ(check_reveal_path_text("")->message, "cannot make an empty path absolute");
  // The explicit length of 3 keeps the NUL and the b. Built from the literal alone, the string
  // would end after the a and hold no NUL to find.
  EXPECT_EQ(check_reveal_path_text(std::string("a\0b", 3))->message, "strings passed to WinAPI cannot contain NULs");
  EXPECT_FALSE(check_reveal_path_text("/a/b"));
  EXPECT_EQ(reveal_text::no_parent("/"), "Path doesn't have a parent: /");
  EXPECT_EQ(reveal_text::not_convertible("C:\\x"), "Failed to convert path 'C:\\x' to ITEMIDLIST");

  // Groups follow the first appearance of each parent, and paths keep their input order inside a
  // group. The parents /a, /b, /a give two groups: /a with 1 and 3, then /b with 2, so entries
  // need not be adjacent to be joined.
  const auto groups = group_by_parent({{"/a", "/a/1"}, {"/b", "/b/2"}, {"/a", "/a/3"}});
  // The indexing below needs both groups, so a wrong count has to stop the test here.
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups[0].parent, "/a");
  EXPECT_EQ(groups[0].paths, (std::vector<std::string>{"/a/1", "/a/3"}));
  EXPECT_EQ(groups[1].paths, (std::vector<std::string>{"/b/2"}));
}

// The command is given neither an opener nor a scope. Its arguments are still read first, because
// the refusal quotes the path and the program.
TEST(OpenPathCommand, ReadsItsArgumentsThenRefusesEveryPath) {
  EXPECT_EQ(open_path_command({{"path", "/tmp"}}).error(), "Not allowed to open path /tmp");
  EXPECT_EQ(open_path_command({{"path", "/tmp"}, {"with", "sh"}}).error(), "Not allowed to open path /tmp with sh");
  EXPECT_EQ(open_path_command(json::object()).error(),
            "invalid args `path` for command `open_path`: command open_path missing required key path");
}

}  // namespace
}  // namespace sanvir
