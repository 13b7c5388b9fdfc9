// What the UI process and the web-process navigation guard agree on.
#pragma once

namespace sanvir {

// Refused main-frame requests are rewritten by the guard to this scheme, whose
// handler fails at once, and reported to the view with this message name (its
// parameter: the refused URL's text).
inline constexpr const char* kRefusedScheme = "sanvr-refused";
inline constexpr const char* kRefusedMessage = "sanvir-refused-navigation";
inline constexpr const char* kRefusedTarget = "sanvr-refused:navigation";

}  // namespace sanvir
