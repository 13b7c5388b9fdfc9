#include "app/setup_main_window.hpp"

#include <cstdlib>
#include <iostream>

#include "product/main_window.hpp"
#include "product/navigation_settings.hpp"
#include "shell/webview_host.hpp"
#include "window/navigation_policy.hpp"
#include "window/new_window_policy.hpp"

namespace sanvir {

MainWindowSpec make_main_window_spec(App& app) {
  auto start = url::Url::parse(kHomeUrl);
  if (!start) {
    // The home URL is built in; a value that does not parse is a programming error.
    std::cerr << "valid " << kPlatformDomain << " URL" << std::endl;
    std::abort();
  }
  // One gate for everything this window's pages hand to the system.
  auto gate = std::make_shared<HandoffGate>();
  MainWindowSpec spec{
      .label = std::string(kMainWindowLabel),
      .start_url = std::move(*start),
      .title = std::string(kWindowTitle),
      .user_agent = std::string(kUserAgent),
      .content_size = {1280.0, 820.0},
      .min_content_size = {400.0, 600.0},
      .resizable = true,
      .centered = true,
      .background_color = kBackground,
      .navigation_hook = std::make_shared<NavigationPolicy>(shipped_navigation_settings(), app.opener, gate),
      .new_window_hook =
          std::make_shared<NewWindowPolicy>(app.host, app.opener, std::string(kPlatformDomain), gate),
  };
  return spec;
}

Result<void> setup_main_window(App& app) {
  auto spec = make_main_window_spec(app);
  return app.host.create_window(spec);
}

}  // namespace sanvir
