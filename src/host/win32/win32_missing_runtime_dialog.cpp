/*
 * Builds a modal task dialog with the download address as a hyperlink in its text; a click travels
 * through the dialog's callback to the caller's opener.
 */
#include "host/win32/win32_missing_runtime_dialog.hpp"

#include <windows.h>
#include <commctrl.h>

#include <string>

#include "support/text_win32.hpp"

namespace sanvir {
namespace {

HRESULT CALLBACK on_dialog_event(HWND, UINT notification, WPARAM, LPARAM lparam, LONG_PTR data) {
  if (notification == TDN_HYPERLINK_CLICKED && lparam != 0) {
    auto* opener = reinterpret_cast<ExternalOpener*>(data);
    // Only our own fixed link exists in the dialog; nothing a page supplied.
    (void)opener->open_url(narrow(reinterpret_cast<const wchar_t*>(lparam)), std::nullopt);
  }
  // S_OK after a link click leaves the dialog open; after a button click it lets it close.
  return S_OK;
}

}  // namespace

void show_missing_runtime_dialog(ExternalOpener& opener) {
  const std::wstring link = kWebView2DownloadPage;
  const std::wstring content = L"Could not find the WebView2 Runtime.\n\nMake sure it is installed or download it from <A HREF=\"" +
                               link + L"\">" + link +
                               L"</A>\n\nYou may have it installed on another user account, but it is not "
                               L"available for this one.\n";
  TASKDIALOGCONFIG config{};
  config.cbSize = sizeof(config);
  config.hwndParent = nullptr;
  // Without the hyperlink flag the anchor would show as literal markup and no click would be
  // reported.
  config.dwFlags = TDF_ENABLE_HYPERLINKS | TDF_ALLOW_DIALOG_CANCELLATION;
  config.dwCommonButtons = TDCBF_OK_BUTTON;
  config.pszWindowTitle = L"Error";
  config.pszMainIcon = TD_ERROR_ICON;
  // The config only borrows these strings; the locals outlive the call because it returns after
  // the dialog closes.
  config.pszContent = content.c_str();
  config.pfCallback = on_dialog_event;
  config.lpCallbackData = reinterpret_cast<LONG_PTR>(&opener);
  int button = 0;
  TaskDialogIndirect(&config, &button, nullptr, nullptr);
}

}  // namespace sanvir
