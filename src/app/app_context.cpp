/*
 * Gathers the built-in settings into one record, checking the version first so that a bad one
 * returns its error before any icon is loaded.
 */
#include "app/app_context.hpp"

#include "assets/asset_store.hpp"
#include "bridge/permissions.hpp"
#include "product/grants.hpp"

namespace sanvir {

Result<AppContext> make_app_context(LocalOrigin local_origin,
                                    const std::function<std::optional<RgbaImage>()>& load_icon,
                                    std::string_view version) {
  auto identity = make_identity(version);
  if (!identity) return std::unexpected(identity.error());
  AppContext context;
  context.identity = std::move(*identity);
  if (load_icon) context.default_window_icon = load_icon();
  // Only a pointer is kept: the context does not own the built-in store.
  context.assets = &AssetStore::builtin();
  context.permissions = std::make_shared<const PagePermissionSet>(shipped_permission_set(local_origin));
  return context;
}

}  // namespace sanvir
