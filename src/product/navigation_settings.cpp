#include "product/navigation_settings.hpp"

#include "shell/local_origin.hpp"

namespace sanvir {

NavigationSettings shipped_navigation_settings() {
  return NavigationSettings{
      .platform_domain = std::string(kPlatformDomain),
      .in_window_hosts =
          {
              {"youtube.com", HostMatch::ExactOrSubdomains},
              {"youtu.be", HostMatch::Exact},
              {"youtube-nocookie.com", HostMatch::ExactOrSubdomains},
              // Only the per-cache hosts serve video; the bare domain is no page.
              {"googlevideo.com", HostMatch::Subdomains},
              {"accounts.google.com", HostMatch::Exact},
          },
      .local_scheme = std::string(kLocalScheme),
  };
}

}  // namespace sanvir
