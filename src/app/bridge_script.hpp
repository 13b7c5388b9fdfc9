// The page side of the page bridge: the document-start script that gives a
// top-level document `window.__SANVIR__.invoke(command, args)` → Promise.
#pragma once

#include <string>
#include <string_view>

namespace sanvir {

// The script carries the run's invoke key in a closure, never as a property a
// page can read. Calls go out through window.postMessage as
// {__sanvir_call: {id, key, command, args}}; the host's relay answers each by
// posting {__sanvir_answer: {id, ok, value}} back to the window.
std::string make_bridge_script(std::string_view invoke_key);

}  // namespace sanvir
