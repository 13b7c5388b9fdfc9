// The document-start script that turns clicks on links asking for a new tab
// (target "_blank", or Ctrl/Shift held) into open_url requests to the opener.
//
// It acts only in documents of the local origin: that is the one place its
// request is granted. Anywhere else it leaves the click alone, so the engine's
// new-window request reaches the new-window policy (a platform link loads in the
// window, an outside link goes to the default handler) instead of being cancelled
// into nothing.
#pragma once

#include <string>
#include <string_view>

namespace sanvir {

// The full name the script sends.
inline constexpr std::string_view kInterceptorCommand = "opener.open_url";
// The page entry of the bridge the script calls: invoke(command, args) -> Promise.
inline constexpr std::string_view kBridgeGlobal = "__SANVIR__";

// local_scheme without ":" ("sanvr" or "http"), local_host as the page's
// location.hostname shows it ("localhost", "sanvr.localhost").
std::string link_interceptor_script(std::string_view local_scheme, std::string_view local_host);

}  // namespace sanvir
