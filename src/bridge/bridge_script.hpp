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

// The host's relay in the top document: takes the bridge script's calls off the
// window, puts each on the wire (see bridge/bridge_wire.hpp) and hands the
// answers back to the bridge script. `transport` is the body of a function that
// is given deliver(answerText) and returns send(wireText), or null when the
// host's channel is missing in this document; it is where the hosts differ.
// The relay knows the run's key only to spare the host a flood: of the calls
// with another key, a few a second go on (the host drops and reports them), the
// rest end in the relay. Where the relay shares its world with the page (no
// isolated world), it is given no key and forwards everything.
std::string make_relay_script(std::string_view transport, std::string_view invoke_key = {});

}  // namespace sanvir
