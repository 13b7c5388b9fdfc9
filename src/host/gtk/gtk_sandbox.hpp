// The web-content processes run in the engine's bubblewrap sandbox: their own
// mount, process, IPC and network namespaces, a file system of the system's
// folders and the engine's own data only (not the user's home), and a filtered
// session bus. A machine where the sandbox cannot start (bubblewrap missing,
// no user namespaces) runs the engine without it, and says so once.
#pragma once

#include <webkit2/webkit2.h>

namespace sanvir {

// Before the context's first web process starts. Returns whether it is on.
bool enable_content_sandbox(WebKitWebContext* context);

}  // namespace sanvir
