// Where a host's web view serves the built-in assets, by scheme and host. The
// engines differ: WebKitGTK serves a registered custom scheme as its own origin,
// WebView2 exposes custom content as http on a loopback name. Each host reports
// its own (AppShell::local_origin); portable code never picks one itself.
#pragma once

#include <string>
#include <string_view>

namespace sanvir {

struct LocalOrigin {
  std::string_view scheme;  // without ":"
  std::string_view host;    // as the page's location.hostname shows it
};

// The scheme name the built-in assets are served under on WebKitGTK, and the
// first label of WebView2's loopback host.
inline constexpr std::string_view kLocalScheme = "sanvr";

inline constexpr LocalOrigin kLinuxLocalOrigin{kLocalScheme, "localhost"};
inline constexpr LocalOrigin kWindowsLocalOrigin{"http", "sanvr.localhost"};

// "sanvr://localhost": the origin as text, the prefix of every URL it serves.
inline std::string origin_text(LocalOrigin origin) {
  return std::string(origin.scheme) + "://" + std::string(origin.host);
}

}  // namespace sanvir
