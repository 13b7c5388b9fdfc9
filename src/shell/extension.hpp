// A unit registered with the application before it is built: its page commands,
// the script it runs in every top-level document, and its start hook.
#pragma once

#include <expected>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/error.hpp"

namespace sanvir {

// A page command's answer: the JSON value the page's promise resolves with, or
// the text it is rejected with.
using CommandResult = std::expected<nlohmann::json, std::string>;
// Called on a worker thread of the bridge's task pool with the call's arguments.
using CommandHandler = std::function<CommandResult(const nlohmann::json& args)>;
using CommandTable = std::map<std::string, CommandHandler, std::less<>>;

// An extension-wide scope as the extension reads it: lists of JSON entries.
struct ExtensionScope {
  std::vector<nlohmann::json> allow;
  std::vector<nlohmann::json> deny;
};
// Scopes by extension name.
using ExtensionScopes = std::map<std::string, ExtensionScope, std::less<>>;

// What a start hook is given while the application is built.
struct ExtensionStart {
  const nlohmann::json& config;  // the extension's configuration; null when the build gives none
  const ExtensionScope* scope;   // the extension-wide scope the permission set gives it; may be null
};

// An extension keeps its state in what its closures share, so copies of one act
// as one: the start hook may run on the builder's copy, the commands on the bridge's.
struct Extension {
  std::string name;         // also the group of its commands' full names: "<name>.<command>"
  std::string page_script;  // run at document start in every top-level document
  CommandTable commands;    // keyed by the command's own name ("open_url")
  // Runs once while the application is built, before any page exists. An error
  // stops the build.
  std::function<Result<void>(const ExtensionStart& start)> start;
};

// Runs the start hooks in registration order. configs is an object keyed by
// extension name (null, or a name absent from it: no configuration); each hook
// gets its own entry of `scopes` (null, or a name absent from it: no scope). The
// first failure is returned as "extension {name}: {reason}"; later hooks do not run.
inline Result<void> start_extensions(const std::vector<Extension>& extensions, const nlohmann::json& configs,
                                     const ExtensionScopes* scopes) {
  static const nlohmann::json none;
  for (const Extension& ext : extensions) {
    if (!ext.start) continue;
    const nlohmann::json* config = &none;
    if (configs.is_object()) {
      if (const auto it = configs.find(ext.name); it != configs.end()) config = &*it;
    }
    const ExtensionScope* scope = nullptr;
    if (scopes) {
      if (const auto it = scopes->find(ext.name); it != scopes->end()) scope = &it->second;
    }
    if (auto started = ext.start(ExtensionStart{*config, scope}); !started)
      return fail("extension " + ext.name + ": " + started.error().message);
  }
  return {};
}

}  // namespace sanvir
