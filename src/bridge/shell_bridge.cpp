/*
 * Assembles a PageBridge from the builder and the context, then starts the extensions. The bridge
 * is handed over only when the start succeeds; otherwise it is destroyed on return and the caller
 * gets the start error.
 */
#include "bridge/shell_bridge.hpp"

#include "bridge/permissions.hpp"
#include "support/task_pool.hpp"

namespace sanvir {

Result<std::unique_ptr<PageBridge>> build_page_bridge(const AppBuilder& builder, const AppContext& context) {
  const auto& id = context.identity;
  auto bridge = std::make_unique<PageBridge>(builder.invoke_key, context.permissions,
                                             shell_commands(ShellIdentity{id.product_name, id.version, id.identifier}),
                                             builder.extensions, std::make_shared<TaskPool>(2));
  // The build's settings give the extensions no configuration.
  const ExtensionScopes* scopes = context.permissions ? &context.permissions->extension_scopes() : nullptr;
  // scopes points into the context's permissions and is null when there are none.
  if (auto started = start_extensions(builder.extensions, nlohmann::json(), scopes); !started)
    return std::unexpected(started.error());
  return bridge;
}

}  // namespace sanvir
