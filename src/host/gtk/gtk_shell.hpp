// The Linux application shell: GTK 3 windows holding WebKitGTK web views.
#pragma once

#include <memory>
#include <string>

#include "shell/host_shell.hpp"

typedef struct _WebKitWebContext WebKitWebContext;

namespace sanvir {

class GtkMainWindow;
class GtkSingleInstance;
class PageBridge;

class GtkShell final : public HostShell {
 public:
  GtkShell();
  ~GtkShell() override;

  Result<void> build(AppBuilder builder, std::shared_ptr<const AppContext> context) override;
  int run() override;
  LocalOrigin local_origin() const override { return kLinuxLocalOrigin; }
  std::optional<RgbaImage> default_window_icon() const override;
  Result<void> navigate(HostWindow& window, std::string_view url) override;

  PageBridge& bridge() { return *bridge_; }
  // The engine context started while the shell was built, for the first window
  // to take (the caller owns it); null when there is none (any more).
  WebKitWebContext* take_web_context();
  // Makes the default window icon every window shows, once. The first window
  // asks for it once it is shown, so that the icon's transfer to the X server
  // does not hold its mapping back; GTK hands it to the windows already there.
  void set_default_window_icon();

 private:
  Result<std::unique_ptr<HostWindow>> make_window(const MainWindowSpec& spec) override;
  void release_window(std::unique_ptr<HostWindow> window) override;
  void end_loop() override;
  // Claims the session's one instance, or hands this start over to it; may run
  // on a thread of its own.
  Result<void> become_single_instance(const std::string& startup_id);
  // The engine's network process on the context made while the bus was asked,
  // started once this process is the one, before the first window is made.
  void start_engine();

  std::unique_ptr<PageBridge> bridge_;
  std::unique_ptr<GtkSingleInstance> instance_;
  WebKitWebContext* engine_ = nullptr;
  bool handed_over_ = false;  // another process runs the application
  bool icon_set_ = false;
  int exit_status_ = 0;
};

}  // namespace sanvir
