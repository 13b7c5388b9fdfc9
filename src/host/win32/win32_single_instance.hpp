// One instance per user in a session. The running instance holds a named object
// derived from the application's identifier and the user; a second launch finds
// the running window by its class, lets it take the foreground and asks it to come
// to the front, then ends without a window of its own and without the profile.
#pragma once

#include <windows.h>

#include <string>

namespace sanvir {

enum class LaunchRole {
  First,   // this process is the instance and starts as usual
  Second,  // another instance runs and has been asked to come to the front
};

// "Local\<identifier>.instance.<the user's SID>": the session's namespace, and one
// name per user, so another account started in the same session (runas) is apart.
std::wstring instance_object_name();

// The registered message a second launch sends to the running window.
UINT activation_message();

// Claims the instance object, held until the process ends. When another instance
// holds it, hands over to that instance's window (of `window_class`), waiting a
// few seconds for the window of an instance that is still starting; when that
// instance ends meanwhile, this process takes its place. An object that cannot be
// made at all means no uniqueness: the process starts as usual.
LaunchRole claim_instance_or_hand_over(const wchar_t* window_class);

// For the main window's procedure: on the activation message, restores `window`
// when it is minimised and brings it to the foreground. True when it was that message.
bool answer_activation_request(HWND window, UINT message);

}  // namespace sanvir
