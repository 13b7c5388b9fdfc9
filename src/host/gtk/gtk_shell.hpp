// The Linux application shell: GTK 3 windows holding WebKitGTK web views.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "shell/app_context.hpp"
#include "shell/app_shell.hpp"

namespace sanvir {

class GtkMainWindow;
class GtkSingleInstance;
class PageBridge;

class GtkShell final : public AppShell {
 public:
  GtkShell();
  ~GtkShell() override;

  Result<void> build(AppBuilder builder, std::shared_ptr<const AppContext> context) override;
  int run() override;
  std::shared_ptr<ExternalOpener> opener() override { return opener_; }
  LocalOrigin local_origin() const override { return kLinuxLocalOrigin; }
  std::optional<RgbaImage> default_window_icon() const override;

  Result<void> create_window(const MainWindowSpec& spec) override;
  HostWindow* find_window(std::string_view label) override;
  Result<void> navigate(HostWindow& window, std::string_view url) override;

  // Called by a window once GTK has destroyed it.
  void window_destroyed(std::string_view label);

  const AppBuilder& builder() const { return builder_; }
  const AppContext& context() const { return *context_; }
  PageBridge& bridge() { return *bridge_; }

 private:
  // Claims the session's one instance, or hands this start over to it.
  Result<void> become_single_instance();

  std::shared_ptr<ExternalOpener> opener_;
  AppBuilder builder_;
  std::shared_ptr<const AppContext> context_;
  std::unique_ptr<PageBridge> bridge_;
  std::map<std::string, std::unique_ptr<GtkMainWindow>, std::less<>> windows_;
  std::unique_ptr<GtkSingleInstance> instance_;
  bool handed_over_ = false;  // another process runs the application
  int exit_status_ = 0;
  bool running_ = false;
};

}  // namespace sanvir
