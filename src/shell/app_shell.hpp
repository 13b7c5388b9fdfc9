// The platform's application shell: the event loop with its windows, web views,
// page bridge and local origin. One implementation per platform.
#pragma once

#include <memory>

#include "shell/app_builder.hpp"
#include "shell/webview_host.hpp"

namespace sanvir {

class PageBridge;

class AppShell : public WebViewHost {
 public:
  // Creates the event loop, installs the page bridge (key + script of the builder),
  // makes the asset table reachable under the local origin and starts the
  // extensions in registration order. No window exists yet.
  virtual Result<void> build(AppBuilder builder, std::shared_ptr<const AppContext> context) = 0;
  // Runs the loop; when it is ready, runs the set-up step once. Returns the exit
  // status when the loop ends (0 when the last window closed).
  virtual int run() = 0;
  // The platform's opener, shared by the hooks and the page commands.
  virtual std::shared_ptr<ExternalOpener> opener() = 0;
};

// The portable half of building the application, shared by the shells: the page
// bridge for the builder's key and extensions (with the shell's own commands),
// then the extensions started in registration order.
Result<std::unique_ptr<PageBridge>> build_page_bridge(const AppBuilder& builder, const AppContext& context);

// Runs the set-up step once the loop is ready. On failure writes
// "Failed to setup app: <description>" to stderr and returns false: the shell then
// ends the loop with a failure status.
bool run_setup_step(const SetupStep& setup, App& app);

// The start-up sequence. Every failure is written to stderr and turned into a
// non-zero status; otherwise returns the loop's exit status.
int run_application(AppShell& shell);

}  // namespace sanvir
