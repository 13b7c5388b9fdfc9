// What the UI process and the web-process extension (the navigation guard and the
// reports of permission calls) agree on.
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

// A sub-frame document whose requests carry a Referer of the top document's
// origin (see frame_speaks_as_top) is reported with this message name; its
// parameter, of type kFrameSpeaksAsTopType: the top document's URI.
inline constexpr const char* kFrameSpeaksAsTop = "sanvir-frame-speaks-as-top";
inline constexpr const char* kFrameSpeaksAsTopType = "(s)";

// Every document of the main web view reports the calls it makes that may ask
// the user for a permission: begun with a token, the kind of call (a name of
// AskKind) and the document's origin; ended with the token once the call has
// settled or the document is gone.
inline constexpr const char* kPermissionCallBegan = "sanvir-permission-call-began";
inline constexpr const char* kPermissionCallBeganType = "(tss)";
inline constexpr const char* kPermissionCallEnded = "sanvir-permission-call-ended";
inline constexpr const char* kPermissionCallEndedType = "(t)";

// A text field of some document of the main web view took the focus for the
// first time in this web process (no parameters).
inline constexpr const char* kEditingBegan = "sanvir-editing-began";

// A new page asks its view for the memory of its process's beat
// (window/main_thread_beat.hpp), with no parameters; the reply, of the same
// name, carries it as its one file descriptor, and the memory's number as its
// parameter. When a document commits, the view asks its page (which may be in
// another process than the last one) for the number of the beat it keeps; 0
// for none. Both numbers of type kBeatNumberType.
inline constexpr const char* kBeatWanted = "sanvir-beat-wanted";
inline constexpr const char* kBeatWhich = "sanvir-beat-which";
inline constexpr const char* kBeatNumberType = "(t)";

}  // namespace sanvir
