// Carries a page's command call to its handler: the invoke key and the grants
// are checked first (see decide_call), then the command runs on the task pool
// and its answer goes back through the host's callback.
#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/extension.hpp"
#include "app/permissions.hpp"
#include "support/task_pool.hpp"

namespace sanvir {

struct BridgeCall {
  std::string key;      // the invoke key the call carries
  std::string command;  // full name, "<group>.<command>"
  nlohmann::json args;  // named arguments (an object)
  std::string window_label;
  std::string page_url;  // the sending document's URL, as the host knows it
  bool from_main_frame = true;
};

// Resolves the page's promise with `value`, or rejects it with `error`.
struct BridgeAnswer {
  bool ok = false;
  nlohmann::json value;
  std::string error;

  static BridgeAnswer success(nlohmann::json value) { return {true, std::move(value), {}}; }
  static BridgeAnswer failure(std::string error) { return {false, nullptr, std::move(error)}; }
  static BridgeAnswer from(CommandResult result) {
    return result ? success(std::move(*result)) : failure(std::move(result.error()));
  }
};

// Receives one line (no newline) about a dropped call.
using BridgeErrorSink = std::function<void(std::string_view line)>;
void write_line_to_stderr(std::string_view line);

// The window shell's commands the application implements, keyed by full name:
// "app.name", "app.version", "app.identifier".
struct ShellIdentity {
  std::string name;
  std::string version;
  std::string identifier;
};
CommandTable shell_commands(const ShellIdentity& identity);

class PageBridge {
 public:
  PageBridge(std::string invoke_key, std::shared_ptr<const PagePermissionSet> permissions,
             CommandTable shell_commands, std::vector<Extension> extensions, std::shared_ptr<TaskPool> pool,
             BridgeErrorSink error_sink = write_line_to_stderr);

  // Any thread. A dropped call never calls `answer` and writes one line to the
  // error sink. Refusals are answered before dispatch returns, on the caller's
  // thread; commands are answered from a pool worker. The host moves answers to
  // its UI thread as it needs.
  void dispatch(BridgeCall call, std::function<void(BridgeAnswer)> answer) const;

  bool has_handler(std::string_view full_name) const;
  const std::vector<Extension>& extensions() const noexcept { return extensions_; }

 private:
  std::string invoke_key_;
  std::shared_ptr<const PagePermissionSet> permissions_;
  CommandTable handlers_;  // by full name
  std::vector<Extension> extensions_;
  std::shared_ptr<TaskPool> pool_;
  BridgeErrorSink error_sink_;
};

}  // namespace sanvir
