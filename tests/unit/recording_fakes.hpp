// Test doubles that record what the decision code hands to the outside world.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/webview_host.hpp"
#include "shell/external_opener.hpp"
#include "shell/main_window_spec.hpp"

namespace sanvir::testing {

struct OpenCall {
  std::string target;
  std::optional<std::string> program;
  bool operator==(const OpenCall&) const = default;
};

// Records every hand-off; answers with `result` (success unless a test sets one).
// Page commands call it from pool workers, hence the lock.
class RecordingOpener final : public ExternalOpener {
 public:
  OpenResult open_url(std::string_view target, std::optional<std::string_view> program) override {
    std::lock_guard lock(mutex_);
    opened_.push_back({std::string(target), program ? std::optional<std::string>(*program) : std::nullopt});
    return result_;
  }
  OpenResult reveal_item_in_dir(const std::vector<std::string>& paths) override {
    std::lock_guard lock(mutex_);
    revealed_.push_back(paths);
    return result_;
  }

  void fail_with(OpenError error) {
    std::lock_guard lock(mutex_);
    result_ = std::unexpected(std::move(error));
  }
  std::vector<OpenCall> opened() const {
    std::lock_guard lock(mutex_);
    return opened_;
  }
  std::vector<std::vector<std::string>> revealed() const {
    std::lock_guard lock(mutex_);
    return revealed_;
  }

 private:
  mutable std::mutex mutex_;
  OpenResult result_;
  std::vector<OpenCall> opened_;
  std::vector<std::vector<std::string>> revealed_;
};

class FakeWindow final : public HostWindow {
 public:
  explicit FakeWindow(std::string label) : label_(std::move(label)) {}
  std::string_view label() const override { return label_; }

 private:
  std::string label_;
};

struct NavigateCall {
  std::string window_label;
  std::string url;
  bool operator==(const NavigateCall&) const = default;
};

// A host with at most one window (label chosen by the test, "main" by default),
// recording find_window and navigate.
class RecordingHost final : public WebViewHost {
 public:
  explicit RecordingHost(std::optional<std::string> window_label = "main") {
    if (window_label) window_.emplace(*window_label);
  }

  Result<void> create_window(const MainWindowSpec&) override { return fail("not in tests"); }
  HostWindow* find_window(std::string_view label) override {
    looked_up_.emplace_back(label);
    return (window_ && window_->label() == label) ? &*window_ : nullptr;
  }
  Result<void> navigate(HostWindow& window, std::string_view url) override {
    navigated_.push_back({std::string(window.label()), std::string(url)});
    if (navigate_fails_) return fail("the web view has gone away");
    return {};
  }

  void make_navigate_fail() { navigate_fails_ = true; }
  const std::vector<std::string>& looked_up() const { return looked_up_; }
  const std::vector<NavigateCall>& navigated() const { return navigated_; }

 private:
  std::optional<FakeWindow> window_;
  bool navigate_fails_ = false;
  std::vector<std::string> looked_up_;
  std::vector<NavigateCall> navigated_;
};

}  // namespace sanvir::testing
