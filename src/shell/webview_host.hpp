// The window shell with its embedded web view, as the portable code uses it.
// One implementation per platform (src/host/gtk, src/host/win32).
#pragma once

#include <string_view>

#include "support/error.hpp"

namespace sanvir {

struct MainWindowSpec;

// A window of the shell, found by its label.
class HostWindow {
 public:
  virtual ~HostWindow() = default;
  virtual std::string_view label() const = 0;
};

class WebViewHost {
 public:
  virtual ~WebViewHost() = default;
  // Creates the window with its web view, hooks installed, loading spec.start_url.
  // Returns only once the window exists or creation failed (and left nothing behind).
  virtual Result<void> create_window(const MainWindowSpec& spec) = 0;
  virtual HostWindow* find_window(std::string_view label) = 0;
  // Has the window's web view load url. Acts at once on the UI thread; from another
  // thread the request is posted to it.
  virtual Result<void> navigate(HostWindow& window, std::string_view url) = 0;
};

}  // namespace sanvir
