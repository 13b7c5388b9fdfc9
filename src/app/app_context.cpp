#include "shell/app_context.hpp"

#include "shell/default_icon.hpp"
#include "bridge/permissions.hpp"
#include "assets/asset_store.hpp"

namespace sanvir {

Result<AppContext> make_app_context(std::string_view version) {
  auto identity = make_identity(version);
  if (!identity) return std::unexpected(identity.error());
  AppContext context;
  context.identity = std::move(*identity);
  context.default_window_icon = load_default_icon();
  context.assets = &AssetStore::builtin();
  context.permissions = std::make_shared<const PagePermissionSet>(shipped_permission_set());
  return context;
}

}  // namespace sanvir
