// The web-content processes run in the engine's bubblewrap sandbox: their own
// mount, process, IPC and network namespaces, a file system of the system's
// folders and the engine's own data only (not the user's home), and a filtered
// session bus. A machine where the sandbox cannot start (bubblewrap missing,
// no user namespaces) runs the engine without it, and says so once.
#pragma once

#include <webkit2/webkit2.h>

namespace sanvir {

// Whether the sandbox can start here is found out by running bubblewrap once,
// which takes a few tens of milliseconds: this starts that on a thread of its
// own, so that it runs while GTK and the engine start. Optional; once per process.
void start_content_sandbox_check();

// Before the context's first web process starts (waits for the check if it is
// still running). Returns whether it is on.
bool enable_content_sandbox(WebKitWebContext* context);

}  // namespace sanvir
