// What the start-up sequence collects before the application exists: the page
// bridge's key and script, the extensions in registration order, the set-up step.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shell/extension.hpp"
#include "support/error.hpp"

namespace sanvir {

class WebViewHost;
class ExternalOpener;
struct AppContext;

// The handle through which the set-up step and the hooks reach the application.
struct App {
  WebViewHost& host;
  std::shared_ptr<ExternalOpener> opener;
  std::shared_ptr<const AppContext> context;
};

using SetupStep = std::function<Result<void>(App&)>;

struct AppBuilder {
  std::string invoke_key;
  std::string init_script;
  std::vector<Extension> extensions;
  SetupStep setup;
};

}  // namespace sanvir
