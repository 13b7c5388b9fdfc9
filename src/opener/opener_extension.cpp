/*
 * Assembles the extension around one shared state object, which the start hook and the handlers of
 * open_url and reveal_item_in_dir capture by shared_ptr, so it outlives the function that makes
 * it. The start hook fills in the scope that open_url later reads; until then that scope is empty
 * and permits nothing.
 */
#include "opener/opener_extension.hpp"

#include <utility>

#include "opener/link_interceptor.hpp"
#include "opener/page_commands.hpp"
#include "opener/url_scope.hpp"

namespace sanvir {
namespace {

// Written once by the start hook while the application is built, before any page
// exists; read-only while commands run.
struct OpenerState {
  std::shared_ptr<ExternalOpener> opener;
  UrlScope scope;
  bool require_literal_leading_dot = false;
};

// A null configuration and an absent key both keep the default, and other keys are ignored.
Result<void> read_config(const nlohmann::json& config, OpenerState& state) {
  if (config.is_null()) return {};
  if (!config.is_object()) return fail("its configuration must be an object, got " + config.dump());
  const auto it = config.find(kRequireLiteralLeadingDot);
  if (it == config.end()) return {};
  if (!it->is_boolean())
    return fail("setting " + std::string(kRequireLiteralLeadingDot) + " must be a boolean, got " + it->dump());
  state.require_literal_leading_dot = it->get<bool>();
  return {};
}

}  // namespace

Extension make_opener_extension(std::shared_ptr<ExternalOpener> opener, LocalOrigin local_origin) {
  auto state = std::make_shared<OpenerState>();
  state->opener = std::move(opener);

  Extension ext;
  ext.name = std::string(kOpenerExtensionName);
  ext.page_script = link_interceptor_script(local_origin.scheme, local_origin.host);
  ext.commands.emplace(std::string(kOpenUrlCommand), [state](const nlohmann::json& args) {
    return open_url_command(*state->opener, state->scope, args);
  });
  ext.commands.emplace(std::string(kRevealItemInDirCommand), [state](const nlohmann::json& args) {
    return reveal_item_in_dir_command(*state->opener, args);
  });
  ext.commands.emplace(std::string(kOpenPathCommand),
                       [](const nlohmann::json& args) { return open_path_command(args); });
  ext.start = [state](const ExtensionStart& start) -> Result<void> {
    // The handlers dereference the opener without testing it, so a null one has to stop the start
    // here.
    if (!state->opener) return fail("no opener to hand targets to");
    if (auto config = read_config(start.config, *state); !config) return config;
    // The scope is built in a local and moved into the state only after both lists have been read,
    // so a bad entry leaves the state's scope untouched.
    UrlScope scope;
    if (start.scope) {
      auto read = url_scope_from_json(start.scope->allow, start.scope->deny);
      if (!read) return std::unexpected(read.error());
      scope = std::move(*read);
    }
    state->scope = std::move(scope);
    return {};
  };
  return ext;
}

}  // namespace sanvir
