// ExternalOpener through the Windows shell: ShellExecuteExW for URLs, files and
// named programs; SHOpenFolderAndSelectItems to show folders and selected items.
// Every call may wait on the shell (a handler that starts slowly, its error
// dialog): callers run it away from the UI thread.
#pragma once

#include <windows.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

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

  // Waits until the detached hand-offs still running have reached the shell,
  // `limit_ms` at most: a link clicked just before the window closes still
  // opens. True when none is left.
  bool wait_for_hand_offs(DWORD limit_ms);

 private:
  std::atomic<HWND> owner_{nullptr};
  std::mutex mutex_;
  std::condition_variable settled_;
  int running_ = 0;
};

}  // namespace sanvir
