// The settings of the main window and its web view, filled by the set-up step.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "url/url.hpp"

namespace sanvir {

// The one window's label: the page bridge grants and the new-window policy find
// the window by it.
inline constexpr std::string_view kMainWindowLabel = "main";

class NavigationPolicy;
class NewWindowPolicy;

struct LogicalSize {
  double width = 0;
  double height = 0;
};

struct Rgba {
  std::uint8_t r = 0, g = 0, b = 0, a = 255;
};

struct MainWindowSpec {
  std::string label;
  url::Url start_url;
  std::string title;
  std::string user_agent;
  LogicalSize content_size;
  LogicalSize min_content_size;
  bool resizable = true;
  bool centered = true;
  Rgba background_color;
  std::shared_ptr<NavigationPolicy> navigation_hook;
  std::shared_ptr<NewWindowPolicy> new_window_hook;
};

}  // namespace sanvir
