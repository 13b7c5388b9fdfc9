// What the UI process and the web-process navigation guard agree on.
#pragma once

namespace sanvir {

// Refused main-frame requests are rewritten by the guard to this scheme, whose
// handler fails at once, and reported to the view with this message name. Its
// parameter, of type kRefusedMessageType: the refused URL's text, and the URL the
// navigation started with (the same on a first hop, the first hop's on a
// redirect), by which the view finds whether a person started it.
inline constexpr const char* kRefusedScheme = "sanvr-refused";
inline constexpr const char* kRefusedMessage = "sanvir-refused-navigation";
inline constexpr const char* kRefusedTarget = "sanvr-refused:navigation";
inline constexpr const char* kRefusedMessageType = "(ss)";

}  // namespace sanvir
