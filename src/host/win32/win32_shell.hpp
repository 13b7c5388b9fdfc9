// The Windows application shell: Win32 windows holding WebView2 web views, the
// page bridge over WebView2's web messages and the local origin served from the
// asset table.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>

#include "shell/app_context.hpp"
#include "shell/default_icon.hpp"
#include "shell/host_shell.hpp"

namespace sanvir {
class PageBridge;
}

namespace sanvir {

class Win32Window;

// Creates `path` with any missing parent folders unless something is there
// already; fails with the system's text for the error, as "… (os error N)".
Result<void> create_folder_with_parents(const std::wstring& path);

class Win32Shell final : public HostShell {
 public:
  Win32Shell();
  ~Win32Shell() override;

  Result<void> build(AppBuilder builder, std::shared_ptr<const AppContext> context) override;
  int run() override;
  LocalOrigin local_origin() const override { return kWindowsLocalOrigin; }
  std::optional<RgbaImage> default_window_icon() const override { return load_default_icon(); }

  Result<void> navigate(HostWindow& window, std::string_view url) override;

  // Runs `task` on the UI thread once the message being handled now is done: an
  // engine event handler must return before anything slow or modal runs.
  void post_task(std::function<void()> task);

  PageBridge& bridge() { return *bridge_; }
  DWORD ui_thread() const { return ui_thread_; }
  HICON icon() const { return icon_; }

 private:
  Result<std::unique_ptr<HostWindow>> make_window(const MainWindowSpec& spec) override;
  void end_loop() override;
  std::shared_ptr<ExternalOpener> hooks_opener() override { return hooks_opener_; }

  // The hooks' opener: hands off through opener_ after the engine's handler returns.
  std::shared_ptr<ExternalOpener> hooks_opener_;
  HWND tasks_ = nullptr;  // message-only window that runs posted tasks
  std::unique_ptr<PageBridge> bridge_;
  DWORD ui_thread_ = GetCurrentThreadId();
  HICON icon_ = nullptr;
  bool runtime_probed_ = false;
};

}  // namespace sanvir
