// The half of an application shell both hosts share: what the shell was built
// with, its windows by label, and the rules for adding and losing one. A host adds
// its event loop, its window type and its engine through the hooks below.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "shell/app_shell.hpp"
#include "shell/main_window_spec.hpp"

namespace sanvir {

class HostShell : public AppShell {
 public:
  ~HostShell() override;
  HostShell(const HostShell&) = delete;
  HostShell& operator=(const HostShell&) = delete;

  std::shared_ptr<ExternalOpener> opener() override { return opener_; }

  // Refuses a label that is taken ("a window with label `main` already exists"),
  // then has the host make the window. A window closed while it was being made is
  // not kept, and counts as the last window closing when no other is open.
  Result<void> create_window(const MainWindowSpec& spec) final;
  HostWindow* find_window(std::string_view label) final;

  // Called by a host window once the system has destroyed it. When it was the
  // last window and the loop is running, the loop ends (status 0).
  void window_destroyed(std::string_view label);

  const AppBuilder& builder() const { return builder_; }
  const AppContext& context() const { return *context_; }

 protected:
  explicit HostShell(std::shared_ptr<ExternalOpener> opener);

  // Keeps what build() was given, for the set-up step and the windows.
  void keep(AppBuilder builder, std::shared_ptr<const AppContext> context);
  // Runs the set-up step (see run_setup_step). On failure every window is closed
  // and false is returned: the host then ends its loop with a failure status.
  bool run_setup();
  // Set by the host while its event loop runs.
  void set_running(bool running) noexcept { running_ = running; }
  void close_all_windows() { windows_.clear(); }
  // Every window, in label order.
  void for_each_window(const std::function<void(HostWindow&)>& visit) {
    for (auto& [label, window] : windows_) visit(*window);
  }

  // Makes the window with its web view. No error and no window: it was closed
  // while being made (the user closed it while the engine was starting).
  virtual Result<std::unique_ptr<HostWindow>> make_window(const MainWindowSpec& spec) = 0;
  // The opener the set-up step hands to the hooks: by default the shell's own; a
  // host whose engine must not block in its handlers may hand them one that
  // defers the launch.
  virtual std::shared_ptr<ExternalOpener> hooks_opener() { return opener_; }
  // Frees a window the system has destroyed. By default at once; a host whose
  // toolkit is still inside the window's destroy signal defers it.
  virtual void release_window(std::unique_ptr<HostWindow> window) { window.reset(); }
  // Ends the event loop with status 0.
  virtual void end_loop() = 0;

 private:
  void last_window_closed();

  std::shared_ptr<ExternalOpener> opener_;
  AppBuilder builder_;
  std::shared_ptr<const AppContext> context_;
  std::map<std::string, std::unique_ptr<HostWindow>, std::less<>> windows_;
  bool running_ = false;
};

}  // namespace sanvir
