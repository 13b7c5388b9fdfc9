// The navigation settings fixed into this build of the application.
#pragma once

#include <string_view>

#include "window/navigation_policy.hpp"

namespace sanvir {

inline constexpr std::string_view kPlatformDomain = "sanvir.com";

// The platform domain, the outside hosts the platform's pages rely on (YouTube's
// main, short-link and privacy-enhanced embed domains, Google's video delivery
// and account sign-in), and the local scheme.
NavigationSettings shipped_navigation_settings();

}  // namespace sanvir
