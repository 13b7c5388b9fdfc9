// The page side of the page bridge: the document-start script that gives a
// top-level document `window.__SANVIR__.invoke(command, args)` → Promise.
#pragma once

#include <string>
#include <string_view>

namespace sanvir {

// The bridge script for top documents. Only a document of `local_origin`
// (scheme, host and port, e.g. "sanvr://localhost") gets the run's invoke key,
// in a closure, never as a property a page can read. Such a document hands the
// relay one end of a MessageChannel at document start (window.postMessage of
// {__sanvir_port: true} with the port); its calls go through the channel as
// {id, key, command, args}, and the relay answers each with {id, ok, value}
// the same way. Every other document gets the same function without a key,
// which answers each call where it is made, as the host would: "Command <name>
// not allowed by ACL". With an empty key the script is that keyless bridge for
// every document (for hosts that can keep the keyed script out of other
// documents' worlds altogether).
std::string make_bridge_script(std::string_view invoke_key, std::string_view local_origin);

// The host's relay in the top document of `local_origin`: takes the bridge
// script's end of the channel off the window (and after that listens to the
// window no more), puts each call on the wire (see
// bridge/bridge_wire.hpp) and hands the answers back to the bridge script. In
// any other document it does nothing, so nothing of such a document reaches the
// host. Each call names the relay's document (a random name drawn when the
// document starts) and the relay hands on only answers that name it back, so
// an answer can reach no document but the one that asked. `transport` is the body of a function that is given deliver(answerText,
// callId) and returns send(wireText, callId), or null when the host's channel
// is missing in this document; it is where the hosts differ. A call whose text
// is over kMaxCallBytes is answered kCallTooLarge here. Where the relay runs in
// a world of its own, it is given the run's key and ends every call with
// another key itself; where it shares its world with the page, it is given no
// key and the host drops wrong keys.
std::string make_relay_script(std::string_view transport, std::string_view local_origin,
                              std::string_view invoke_key = {});

}  // namespace sanvir
