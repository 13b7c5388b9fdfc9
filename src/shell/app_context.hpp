// The built-in settings record the shell is built with: made once at start-up,
// read-only afterwards.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/icon_pixels.hpp"
#include "support/semantic_version.hpp"

namespace sanvir {

class AssetStore;
struct PagePermissionSet;

// Who the application says it is.
struct AppIdentity {
  std::string product_name;
  std::string version;
  SemanticVersion version_numbers;
  std::string identifier;
  std::string publisher;
  std::string description;
  std::string package_name;
};

struct AppContext {
  AppIdentity identity;
  std::string frontend_folder = "../frontend";
  std::vector<std::string> icon_files{"icons/32x32.png", "icons/128x128.png",
                                      "icons/128x128@2x.png", "icons/icon.ico"};
  // No windows are declared: the one window is the one the set-up step creates.
  std::vector<std::string> declared_windows;
  std::optional<std::string> content_security_policy;  // none: local pages get no policy
  std::optional<std::string> development_url;          // none: local content is built in
  std::optional<RgbaImage> default_window_icon;
  const AssetStore* assets = nullptr;                   // the built-in table, lives for the process
  std::shared_ptr<const PagePermissionSet> permissions;
};

}  // namespace sanvir
