/*
 * Assembles the page permission set from the main window's label, the host's local origin, two
 * named command sets and the opener's URL scope.
 */
#include "product/grants.hpp"

#include <utility>

#include "shell/main_window_spec.hpp"

namespace sanvir {

PagePermissionSet shipped_permission_set(LocalOrigin local_origin) {
  ExtensionScope opener_scope;
  for (const char* pattern : {"mailto:*", "tel:*", "http://*", "https://*"})
    opener_scope.allow.push_back(nlohmann::json{{"url", pattern}});
  std::map<std::string, ExtensionScope, std::less<>> scopes;
  // The key has to equal the extension's name, because start_extensions looks a scope up by that
  // name.
  scopes.emplace("opener", std::move(opener_scope));
  return PagePermissionSet({std::string(kMainWindowLabel)}, std::string(local_origin.scheme),
                           std::string(local_origin.host),
                           {CommandSet{"shell:default", in_shell_default_set},
                            CommandSet{"opener:default", in_opener_default_set}},
                           std::move(scopes));
}

}  // namespace sanvir
