/*
 * Takes the process from entry to exit status: it fills a builder, makes the settings record on a
 * helper thread, then hands both to the shell and enters its loop. The invoke key has to exist
 * before the bridge script, which carries it, and the record has to be finished before the shell
 * builds. A failed step prints to stderr and ends the run with status 1.
 */
#include "app/startup.hpp"

#include <pthread.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <optional>

#include "app/app_context.hpp"
#include "app/setup_main_window.hpp"
#include "bridge/bridge_script.hpp"
#include "bridge/invoke_key.hpp"
#include "opener/opener_extension.hpp"
#include "support/trace.hpp"

namespace sanvir {
namespace {

constexpr std::size_t kContextStack = 8 * 1024 * 1024;

// The settings record is built on a thread of its own with a generous stack, not
// on the entry thread (1 MiB on Windows); the entry thread waits for it.
Result<AppContext> build_context_on_worker(const AppShell& shell) {
  // A pthread entry takes a single pointer, so the input and the slot for the result travel
  // together. The slot stays empty until the worker fills it.
  struct Job {
    const AppShell& shell;
    std::optional<Result<AppContext>> result;
  } job{shell, std::nullopt};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  int rc = pthread_attr_setstacksize(&attr, kContextStack);
  pthread_t thread{};
  if (rc == 0)
    rc = pthread_create(
        &thread, &attr,
        [](void* p) -> void* {
          auto* job = static_cast<Job*>(p);
          job->result.emplace(make_app_context(job->shell.local_origin(),
                                               [job] { return job->shell.default_window_icon(); }));
          return nullptr;
        },
        &job);
  pthread_attr_destroy(&attr);
  if (rc != 0) return fail(std::string("unable to create thread with 8MiB stack: ") + std::strerror(rc));
  // The job lives in this stack frame, so returning before the worker ends would leave it a
  // dangling pointer. After the join the result is filled and can be moved out.
  pthread_join(thread, nullptr);
  return std::move(*job.result);
}

}  // namespace

int run_application(AppShell& shell) {
  trace_mark("main");
  AppBuilder builder;
  builder.invoke_key = make_invoke_key();
  trace_mark("invoke-key");
  builder.init_script = make_bridge_script(builder.invoke_key, origin_text(shell.local_origin()));
  builder.extensions.push_back(make_opener_extension(shell.opener(), shell.local_origin()));
  builder.setup = setup_main_window;

  auto context = build_context_on_worker(shell);
  if (!context) {
    std::cerr << context.error().message << std::endl;
    return 1;
  }
  trace_mark("context-built");

  auto shared = std::make_shared<const AppContext>(std::move(*context));
  if (auto built = shell.build(std::move(builder), shared); !built) {
    std::cerr << "error while running Sanvir desktop application: " << built.error().message << std::endl;
    return 1;
  }
  return shell.run();
}

}  // namespace sanvir
