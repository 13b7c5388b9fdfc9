// ExternalOpener through the Windows shell: ShellExecuteExW for URLs, files and
// named programs; SHOpenFolderAndSelectItems to show folders and selected items.
// Every call may wait on the shell (a handler that starts slowly, its error
// dialog): callers run it away from the UI thread.
#pragma once

#include <windows.h>

#include <atomic>
#include <memory>

#include "shell/external_opener.hpp"

namespace sanvir {

class ShellOpener final : public ExternalOpener, public std::enable_shared_from_this<ShellOpener> {
 public:
  OpenResult open_url(std::string_view target, std::optional<std::string_view> program) override;
  OpenResult reveal_item_in_dir(const std::vector<std::string>& paths) override;
  // Runs the hand-off on a thread of its own; its outcome is dropped.
  void open_url_detached(std::string_view target) override;

  // The window the shell's dialogs (no program for a target, a failed start)
  // belong to; none while no main window exists.
  void set_owner(HWND owner) { owner_ = owner; }

 private:
  std::atomic<HWND> owner_{nullptr};
};

}  // namespace sanvir
