// The opener as the application registers it: its commands, and the start hook
// that reads its scope and its one setting.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "opener/opener_extension.hpp"
#include "product/grants.hpp"
#include "recording_fakes.hpp"

namespace sanvir {
namespace {

using nlohmann::json;
using testing::OpenCall;
using testing::RecordingOpener;

// The commands exist as soon as the extension is made, but open_url refuses until start has read a
// scope, so the order here matters: a refusal first, then the starts, then an open that succeeds.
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

  // Accepted forms: no config, an object without the key, and the key with either boolean.
  const json configs[] = {json(nullptr), json::object(), json{{"require_literal_leading_dot", true}},
                          json{{"require_literal_leading_dot", false}}};
  for (const json& config : configs) {
    EXPECT_TRUE(ext.start(ExtensionStart{config, set.extension_scope("opener")})) << config.dump();
  }
  // The recorder holds exactly one call, which also shows that the refused attempt before the
  // start never reached the opener.
  EXPECT_TRUE(ext.commands.at("open_url")({{"url", "https://x"}}));
  EXPECT_EQ(opener->opened(), (std::vector<OpenCall>{{"https://x", std::nullopt}}));

  // When the key is present it must hold a boolean. An explicit null under it is refused, although
  // a null config as a whole is accepted.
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
  // A null config and one that names only another extension both leave the opener without a
  // setting, and both start.
  EXPECT_TRUE(start_extensions(extensions, nullptr, &set.extension_scopes()));
  EXPECT_TRUE(start_extensions(extensions, json{{"other", 1}}, &set.extension_scopes()));
  // Settings sit one level down, under the extension's name. The string "1" is not converted to a
  // boolean.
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
  // The set accepts the ill-formed entry; the number 5 is only refused when start reads the scope.
  // The null config below is valid by itself, so the failure comes from the entry alone.
  const PagePermissionSet set({"main"}, "sanvr", "localhost", {}, std::move(scopes));
  const Extension ext = make_opener_extension(std::make_shared<RecordingOpener>(), kLinuxLocalOrigin);
  EXPECT_FALSE(ext.start(ExtensionStart{nullptr, set.extension_scope("opener")}));
}

}  // namespace
}  // namespace sanvir
