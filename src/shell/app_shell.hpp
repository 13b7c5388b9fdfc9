// The platform's application shell: the event loop with its windows, web views,
// page bridge and local origin. One implementation per platform.
#pragma once

#include <memory>
#include <optional>

#include "shell/app_builder.hpp"
#include "shell/app_context.hpp"
#include "shell/icon_pixels.hpp"
#include "shell/local_origin.hpp"
#include "shell/webview_host.hpp"

namespace sanvir {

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
  // Where this shell's web views serve the built-in assets.
  virtual LocalOrigin local_origin() const = 0;
  // The icon every window gets unless it has its own, made from the executable's
  // own artwork; nullopt when it cannot be made. Called once, before build(), on
  // the thread that builds the settings record.
  virtual std::optional<RgbaImage> default_window_icon() const = 0;
};

// Runs the set-up step once the loop is ready. On failure writes
// "Failed to setup app: <description>" to stderr and returns false: the shell then
// ends the loop with a failure status.
bool run_setup_step(const SetupStep& setup, App& app);

}  // namespace sanvir
