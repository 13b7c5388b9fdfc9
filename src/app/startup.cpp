#include <pthread.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <optional>

#include "shell/app_context.hpp"
#include "bridge/bridge_script.hpp"
#include "bridge/invoke_key.hpp"
#include "bridge/page_bridge.hpp"
#include "shell/app_shell.hpp"
#include "opener/opener_extension.hpp"
#include "app/setup_main_window.hpp"

namespace sanvir {
namespace {

constexpr std::size_t kContextStack = 8 * 1024 * 1024;

// The settings record is built on a thread of its own with a generous stack, not
// on the entry thread (1 MiB on Windows); the entry thread waits for it.
Result<AppContext> build_context_on_worker() {
  struct Job {
    std::optional<Result<AppContext>> result;
  } job;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  int rc = pthread_attr_setstacksize(&attr, kContextStack);
  pthread_t thread{};
  if (rc == 0)
    rc = pthread_create(
        &thread, &attr,
        [](void* p) -> void* {
          static_cast<Job*>(p)->result.emplace(make_app_context());
          return nullptr;
        },
        &job);
  pthread_attr_destroy(&attr);
  if (rc != 0) return fail(std::string("unable to create thread with 8MiB stack: ") + std::strerror(rc));
  pthread_join(thread, nullptr);
  return std::move(*job.result);
}

}  // namespace

Result<std::unique_ptr<PageBridge>> build_page_bridge(const AppBuilder& builder, const AppContext& context) {
  const auto& id = context.identity;
  auto bridge = std::make_unique<PageBridge>(builder.invoke_key, context.permissions,
                                             shell_commands(ShellIdentity{id.product_name, id.version, id.identifier}),
                                             builder.extensions, std::make_shared<TaskPool>(2));
  // The build's settings give the extensions no configuration.
  if (auto started = start_extensions(builder.extensions, nlohmann::json(), context.permissions.get()); !started)
    return std::unexpected(started.error());
  return bridge;
}

bool run_setup_step(const SetupStep& setup, App& app) {
  if (auto done = setup(app); !done) {
    std::cerr << "Failed to setup app: " << done.error().message << std::endl;
    return false;
  }
  return true;
}

int run_application(AppShell& shell) {
  AppBuilder builder;
  builder.invoke_key = make_invoke_key();
  builder.init_script = make_bridge_script(builder.invoke_key);
  builder.extensions.push_back(make_opener_extension(shell.opener()));
  builder.setup = setup_main_window;

  auto context = build_context_on_worker();
  if (!context) {
    std::cerr << context.error().message << std::endl;
    return 1;
  }

  auto shared = std::make_shared<const AppContext>(std::move(*context));
  if (auto built = shell.build(std::move(builder), shared); !built) {
    std::cerr << "error while running Sanvir desktop application: " << built.error().message << std::endl;
    return 1;
  }
  return shell.run();
}

}  // namespace sanvir
