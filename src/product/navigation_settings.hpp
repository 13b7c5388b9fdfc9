// The navigation settings and origins fixed into this build of the application.
#pragma once

#include <string_view>

#include "window/navigation_policy.hpp"

namespace sanvir {

inline constexpr std::string_view kMainWindowLabel = "main";
inline constexpr std::string_view kPlatformDomain = "sanvir.com";
// The scheme under which the web view serves the built-in assets.
inline constexpr std::string_view kLocalScheme = "sanvr";

// Where pages of the built-in assets live, by scheme and host. The engines differ:
// WebKitGTK serves a registered custom scheme as its own origin, WebView2 exposes
// custom content as http on a loopback name.
struct LocalOrigin {
  std::string_view scheme;
  std::string_view host;
};
inline constexpr LocalOrigin kLinuxLocalOrigin{"sanvr", "localhost"};
inline constexpr LocalOrigin kWindowsLocalOrigin{"http", "sanvr.localhost"};
// The one place portable code picks a platform.
#ifdef _WIN32
inline constexpr LocalOrigin kNativeLocalOrigin = kWindowsLocalOrigin;
#else
inline constexpr LocalOrigin kNativeLocalOrigin = kLinuxLocalOrigin;
#endif

// The platform domain, the outside hosts the platform's pages rely on (YouTube's
// main, short-link and privacy-enhanced embed domains, Google's video delivery
// and account sign-in), and the local scheme.
NavigationSettings shipped_navigation_settings();

}  // namespace sanvir
