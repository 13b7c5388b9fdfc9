// The one message a user ever sees: no WebView2 Runtime on this machine.
#pragma once

#include "shell/external_opener.hpp"

namespace sanvir {

inline constexpr const wchar_t* kWebView2DownloadPage = L"https://developer.microsoft.com/en-us/microsoft-edge/webview2/";

// Blocks until the user dismisses the dialog. A click on the download link is
// handed to `opener` (the system's browser).
void show_missing_runtime_dialog(ExternalOpener& opener);

}  // namespace sanvir
