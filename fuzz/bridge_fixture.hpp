// The page bridge as the application sets it up on Linux, for the fuzz targets
// that drive it: the shipped permission set, the shell commands, the opener
// extension over an opener that only counts what reaches it, and the error
// lines kept for the target to look at. No task pool: commands run inline, so
// every answer is in before the call returns.
#pragma once

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/page_bridge.hpp"
#include "bridge/permissions.hpp"
#include "opener/opener_extension.hpp"
#include "product/grants.hpp"
#include "url/url.hpp"

namespace sanvir::fuzz {

inline constexpr std::string_view kBridgeKey = "wrong?hmm.Key+12345!";  // 20 Z85 characters, like a run's key

struct CountingOpener final : ExternalOpener {
  int calls = 0;
  OpenResult open_url(std::string_view, std::optional<std::string_view>) override {
    ++calls;
    return {};
  }
  OpenResult reveal_item_in_dir(const std::vector<std::string>&) override {
    ++calls;
    return {};
  }
};

struct BridgeFixture {
  std::shared_ptr<CountingOpener> opener = std::make_shared<CountingOpener>();
  std::vector<std::string> lines;  // the bridge's error lines
  std::unique_ptr<PageBridge> bridge;

  BridgeFixture() {
    auto permissions = std::make_shared<const PagePermissionSet>(shipped_permission_set(kLinuxLocalOrigin));
    std::vector<Extension> extensions{make_opener_extension(opener, kLinuxLocalOrigin)};
    if (!start_extensions(extensions, nullptr, &permissions->extension_scopes())) std::abort();
    bridge = std::make_unique<PageBridge>(std::string(kBridgeKey), permissions,
                                          shell_commands({"Sanvir", "1.0.1", "com.sanvir.desktop"}),
                                          std::move(extensions), nullptr,
                                          [this](std::string_view line) { lines.emplace_back(line); });
  }
};

// A URL the parser reads as the local origin: scheme, host and no port.
inline bool parses_local(std::string_view url) {
  const auto u = url::Url::parse(url);
  return u && u->scheme() == "sanvr" && u->has_host() && u->hostname() == "localhost" && u->port().empty();
}

}  // namespace sanvir::fuzz
