// Our own declarations of the WebView2 COM interfaces this host calls or
// implements, and nothing more. The SDK header is not used: each interface below
// carries the identifier and the method order of Microsoft's published
// definition, checked against the references named in its comment:
//   [MS]   Microsoft's WebView2 Win32 API reference (learn.microsoft.com,
//          "WebView2 Win32 C++ <interface>"; MicrosoftDocs/webview2-win32-reference)
//   [TL]   the interface identifiers of the type library as published in
//          salvadordf/WebView4Delphi, source/uWVTypeLibrary.pas (generated from
//          Microsoft's WebView2 type library)
//   [IDL]  the method order of the MIDL output of webview2.idl as published in
//          wailsapp/wails, v2/internal/ffenestri/windows/WebView2.h (older SDK;
//          used for the interfaces it contains)
//   [USE]  public callers that address methods by slot number (thqby/ahk2_lib
//          WebView2/WebView2.ahk; Go and Rust bindings quoted with slot counts)
// Methods this host never calls are still declared, in order, so that the slots
// after them line up; they keep their published names for checking but take no
// parameters, since nothing calls them.
// A contract check in tests/windows compares every identifier and every slot
// declared here with Microsoft's own SDK header when that header is at hand.
#pragma once

#include <windows.h>
#include <objidl.h>
#include <unknwn.h>

namespace sanvir::wv2 {

// The runtime writes this value through the token pointer of an add_ method, so the struct must
// stay exactly one 64-bit integer. Every remove_ method below is a bare slot without parameters,
// so a token cannot be handed back through these declarations, and a registration lasts as long as
// the object it was made on.
struct EventRegistrationToken {
  __int64 value;
};

// Alpha comes first, unlike in COLORREF or the usual RGBA order: opaque red is {255, 255, 0, 0}.
// The four bytes are passed by value and read by position, so reordering the fields changes the
// colour without any compile error.
struct Color {  // COREWEBVIEW2_COLOR
  BYTE A, R, G, B;
};

// Only two of the engine's values are named. The fixed underlying type lets get_ResourceContext
// store any other int here as well, so code that switches on the result needs a branch for values
// without a name.
enum class WebResourceContext : int { All = 0, Ping = 14 };  // COREWEBVIEW2_WEB_RESOURCE_CONTEXT
// A bit mask, not a list of exclusive choices: All sets every one of the 32 bits. That value does
// not fit a signed int, which is why the underlying type is unsigned here and int in the enums
// around it.
enum class WebResourceRequestSourceKinds : unsigned { All = 0xffffffffu };  // COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS
enum class MoveFocusReason : int { Programmatic = 0 };   // COREWEBVIEW2_MOVE_FOCUS_REASON
// Newer runtimes can report numbers above 2, and those reach the caller unchanged. Compare with
// the kind that is wanted and do not treat "not MainFrame" as if it meant IFrame.
enum class FrameKind : int { Unknown = 0, MainFrame = 1, IFrame = 2 };  // COREWEBVIEW2_FRAME_KIND (more follow)
enum class PreferredColorScheme : int { Auto = 0, Light = 1, Dark = 2 };  // COREWEBVIEW2_PREFERRED_COLOR_SCHEME
// Interrupted is not necessarily final: get_CanResume on the download operation tells whether an
// interrupted download can still go on.
enum class DownloadState : int { InProgress = 0, Interrupted = 1, Completed = 2 };  // COREWEBVIEW2_DOWNLOAD_STATE

// Takes up one vtable entry and nothing else. To start using such a method, replace its line, in
// the same place, with the full published signature; calling it as declared here would pass no
// arguments to a function that expects some. Since all of these share one signature, repeating a
// base interface's name in a derived interface would override the old entry instead of adding one,
// and every later slot would move up by one.
#define SANVIR_WV2_SLOT(name) virtual HRESULT STDMETHODCALLTYPE name() = 0

// These interfaces refer to one another by pointer before their definitions appear; the
// controller, for instance, hands out an ICoreWebView2 that is defined after it. Incomplete types
// are enough for pointer parameters.
struct ICoreWebView2;
struct ICoreWebView2Controller;
struct ICoreWebView2Environment;
struct ICoreWebView2WebResourceResponse;
struct ICoreWebView2Settings;
struct ICoreWebView2Profile;
struct ICoreWebView2CreateCoreWebView2ControllerCompletedHandler;
struct ICoreWebView2NavigationStartingEventHandler;
struct ICoreWebView2ContentLoadingEventHandler;
struct ICoreWebView2NewWindowRequestedEventHandler;
struct ICoreWebView2WebMessageReceivedEventHandler;
struct ICoreWebView2WebResourceRequestedEventHandler;
struct ICoreWebView2DownloadStartingEventHandler;
struct ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler;
struct ICoreWebView2WebResourceRequest;
struct ICoreWebView2FrameInfo;
struct ICoreWebView2HttpRequestHeaders;
struct ICoreWebView2ContainsFullScreenElementChangedEventHandler;
struct ICoreWebView2NewBrowserVersionAvailableEventHandler;

// ICoreWebView2Environment {B96D755E-0319-4E92-A296-23436F46A1FC} [MS][TL][IDL]
struct ICoreWebView2Environment : IUnknown {
  // Slots 0 to 2 belong to IUnknown (QueryInterface, AddRef, Release), so the first method of an
  // interface derived directly from it is number 3. The call is asynchronous: its HRESULT only
  // tells whether creation started, and the controller or the failure arrives later in the
  // handler's Invoke, which needs a running message loop on the calling thread.
  virtual HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
      HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) = 0;  // 3
  // The response is built here and then passed to put_Response of the request's event arguments,
  // so a handler that answers requests must be able to reach the environment. The caller owns the
  // returned reference and releases it after handing it on. The headers travel as one string with
  // a line per header.
  virtual HRESULT STDMETHODCALLTYPE CreateWebResourceResponse(IStream* content, int status_code,
                                                              LPCWSTR reason_phrase, LPCWSTR headers,
                                                              ICoreWebView2WebResourceResponse** response) = 0;  // 4
  // As with the other LPWSTR* results the runtime fills in, the string is allocated with
  // CoTaskMemAlloc and the caller frees it with CoTaskMemFree.
  virtual HRESULT STDMETHODCALLTYPE get_BrowserVersionString(LPWSTR* value) = 0;  // 5
  // Reports that a newer runtime has been installed while this environment goes on using the one
  // it started with. The new version is picked up only by an environment created after the old one
  // has been let go.
  virtual HRESULT STDMETHODCALLTYPE add_NewBrowserVersionAvailable(
      ICoreWebView2NewBrowserVersionAvailableEventHandler* handler, EventRegistrationToken* token) = 0;  // 6
  SANVIR_WV2_SLOT(remove_NewBrowserVersionAvailable);
};

// ICoreWebView2EnvironmentOptions {2FDE08A8-1E9A-4766-8C05-95A9CEB9D1C5} [MS][TL][IDL]
// Implemented by us and read by the loader/runtime; strings are handed out as
// CoTaskMemAlloc copies.
struct ICoreWebView2EnvironmentOptions : IUnknown {
  // The getters are the half of this interface that carries our settings to the loader and
  // runtime. Each call needs a fresh allocation, because the reader frees what it receives;
  // returning a pointer to a member string would make it free memory it does not own.
  virtual HRESULT STDMETHODCALLTYPE get_AdditionalBrowserArguments(LPWSTR* value) = 0;
  // The setters must exist even if nobody calls them: they sit between the getters, which are
  // thereby at slots 3, 5, 7 and 9.
  virtual HRESULT STDMETHODCALLTYPE put_AdditionalBrowserArguments(LPCWSTR value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Language(LPWSTR* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Language(LPCWSTR value) = 0;
  // A version string, which the loader compares with the runtime it finds; asking for a newer
  // version than the installed one can make the creation of the environment fail.
  virtual HRESULT STDMETHODCALLTYPE get_TargetCompatibleBrowserVersion(LPWSTR* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_TargetCompatibleBrowserVersion(LPCWSTR value) = 0;
  // BOOL is a four-byte int. An implementation must store a whole BOOL through the pointer;
  // writing a one-byte C++ bool would leave the other three bytes undefined.
  virtual HRESULT STDMETHODCALLTYPE get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_AllowSingleSignOnUsingOSPrimaryAccount(BOOL value) = 0;
};

// ICoreWebView2EnvironmentOptions6 {57D29CC3-C84F-42A0-B0E2-EFFBD5E179DE} [MS][TL]
// Derives from IUnknown directly, like every numbered options interface.
struct ICoreWebView2EnvironmentOptions6 : IUnknown {
  // Slot 3 again, not 11, because this interface does not continue the base options. The runtime
  // asks the options object for it through QueryInterface, so a class implementing both has two
  // vtables and must return the pointer converted to the matching base; the address of the other
  // base would send this call into get_AdditionalBrowserArguments.
  virtual HRESULT STDMETHODCALLTYPE get_AreBrowserExtensionsEnabled(BOOL* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_AreBrowserExtensionsEnabled(BOOL value) = 0;
};

// ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler {4E8A3389-C9D8-4BD2-B6B5-124FEE6CC14D} [MS][TL][IDL]
struct ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler : IUnknown {
  // Look at error_code before touching created, which is usable only on success. The pointer is
  // borrowed for the duration of the call, so keeping the environment takes an AddRef.
  virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT error_code, ICoreWebView2Environment* created) = 0;
};

// ICoreWebView2CreateCoreWebView2ControllerCompletedHandler {6C4819F3-C9B7-4260-8127-C9F5BDE7F68C} [MS][TL][IDL]
struct ICoreWebView2CreateCoreWebView2ControllerCompletedHandler : IUnknown {
  // The same borrowing rule holds here: without an AddRef the controller is released once this
  // returns, and the web view goes with it.
  virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT error_code, ICoreWebView2Controller* created) = 0;
};

// ICoreWebView2Controller {4D00C0D1-9434-4EB6-8078-8697A560334F} [MS][TL][IDL]
struct ICoreWebView2Controller : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE get_IsVisible(BOOL* value) = 0;  // 3
  // Visibility is separate from that of the parent window. Hiding or minimising the parent does
  // not call this, so the host has to pass the change on for the engine to stop rendering.
  virtual HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL value) = 0;   // 4
  virtual HRESULT STDMETHODCALLTYPE get_Bounds(RECT* value) = 0;     // 5
  // The rectangle is in the client coordinates of the parent window and is passed by value. The
  // web view does not follow the parent's size, so each resize of the parent needs a new call.
  virtual HRESULT STDMETHODCALLTYPE put_Bounds(RECT value) = 0;      // 6
  SANVIR_WV2_SLOT(get_ZoomFactor);
  SANVIR_WV2_SLOT(put_ZoomFactor);
  SANVIR_WV2_SLOT(add_ZoomFactorChanged);
  SANVIR_WV2_SLOT(remove_ZoomFactorChanged);
  SANVIR_WV2_SLOT(SetBoundsAndZoomFactor);
  // Moves keyboard focus from the host window into the page. Windows gives focus to the parent
  // window on activation, and without this call typing would not reach the web content.
  virtual HRESULT STDMETHODCALLTYPE MoveFocus(MoveFocusReason reason) = 0;  // 12
  SANVIR_WV2_SLOT(add_MoveFocusRequested);
  SANVIR_WV2_SLOT(remove_MoveFocusRequested);
  SANVIR_WV2_SLOT(add_GotFocus);
  SANVIR_WV2_SLOT(remove_GotFocus);
  SANVIR_WV2_SLOT(add_LostFocus);
  SANVIR_WV2_SLOT(remove_LostFocus);
  SANVIR_WV2_SLOT(add_AcceleratorKeyPressed);
  SANVIR_WV2_SLOT(remove_AcceleratorKeyPressed);
  SANVIR_WV2_SLOT(get_ParentWindow);
  SANVIR_WV2_SLOT(put_ParentWindow);
  // Moving the parent leaves the client-relative bounds unchanged, so the engine cannot notice it
  // by itself. It needs this call to place things it positions on the screen, such as drop-down
  // lists.
  virtual HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() = 0;  // 23
  // Shuts the web view down, which is more than dropping a reference. Calls on the controller and
  // its web view fail afterwards, so whatever is still needed from them has to be read first.
  virtual HRESULT STDMETHODCALLTYPE Close() = 0;                                   // 24
  // Returns the oldest interface of the web view, with a reference the caller owns. The numbered
  // versions below are obtained from it through QueryInterface, which fails on runtimes that
  // predate them.
  virtual HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** value) = 0;  // 25
};

// ICoreWebView2Controller2 {C979903E-D4CA-4228-92EB-47EE3FA96EAB} [MS][TL][IDL]
struct ICoreWebView2Controller2 : ICoreWebView2Controller {
  virtual HRESULT STDMETHODCALLTYPE get_DefaultBackgroundColor(Color* value) = 0;  // 26
  // The alpha byte is either 255 for opaque or 0 for transparent; values in between are not
  // supported. This colour shows wherever the page has not painted yet.
  virtual HRESULT STDMETHODCALLTYPE put_DefaultBackgroundColor(Color value) = 0;   // 27
};

// ICoreWebView2Controller3 {F9614724-5D2B-41DC-AEF7-73D62B51543B} [MS]
struct ICoreWebView2Controller3 : ICoreWebView2Controller2 {
  virtual HRESULT STDMETHODCALLTYPE get_RasterizationScale(double* scale) = 0;            // 28
  // Physical pixels per logical pixel, including the monitor's DPI: at 144 DPI the scale is 144 /
  // 96 = 1.5.
  virtual HRESULT STDMETHODCALLTYPE put_RasterizationScale(double scale) = 0;             // 29
  virtual HRESULT STDMETHODCALLTYPE get_ShouldDetectMonitorScaleChanges(BOOL* value) = 0;  // 30
  // While this is TRUE the engine adjusts the rasterization scale itself when the window changes
  // monitors. A host that sets the scale on its own turns it off first, or its value may be
  // replaced.
  virtual HRESULT STDMETHODCALLTYPE put_ShouldDetectMonitorScaleChanges(BOOL value) = 0;   // 31
  SANVIR_WV2_SLOT(add_RasterizationScaleChanged);
  SANVIR_WV2_SLOT(remove_RasterizationScaleChanged);
  SANVIR_WV2_SLOT(get_BoundsMode);
  SANVIR_WV2_SLOT(put_BoundsMode);
};

// ICoreWebView2 {76ECEACB-0462-4D94-AC83-423A6793775E} [MS][TL][IDL][USE]
struct ICoreWebView2 : IUnknown {
  // The settings object is live, not a copy. Several of its switches take effect only at the next
  // navigation, so they are best set before the first call to Navigate.
  virtual HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** value) = 0;  // 3
  // Gives the address of the current top-level document; the caller frees the string.
  virtual HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* uri) = 0;                      // 4
  // Returns before the page has loaded. A success code means only that the address was accepted,
  // and the navigation still passes through the NavigationStarting handlers, which can cancel it.
  // Handlers, scripts and filters therefore have to be in place before the first call.
  virtual HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) = 0;  // 5
  SANVIR_WV2_SLOT(NavigateToString);
  // Covers top-level navigations only; those inside frames are announced by
  // add_FrameNavigationStarting.
  virtual HRESULT STDMETHODCALLTYPE add_NavigationStarting(ICoreWebView2NavigationStartingEventHandler* handler,
                                                           EventRegistrationToken* token) = 0;  // 7
  SANVIR_WV2_SLOT(remove_NavigationStarting);
  // Comes after NavigationStarting and before the new document's scripts run, including those
  // added with AddScriptToExecuteOnDocumentCreated. It is the point at which state belonging to
  // the previous document can be dropped.
  virtual HRESULT STDMETHODCALLTYPE add_ContentLoading(ICoreWebView2ContentLoadingEventHandler* handler,
                                                       EventRegistrationToken* token) = 0;  // 9
  SANVIR_WV2_SLOT(remove_ContentLoading);
  SANVIR_WV2_SLOT(add_SourceChanged);
  SANVIR_WV2_SLOT(remove_SourceChanged);
  SANVIR_WV2_SLOT(add_HistoryChanged);
  SANVIR_WV2_SLOT(remove_HistoryChanged);
  SANVIR_WV2_SLOT(add_NavigationCompleted);
  SANVIR_WV2_SLOT(remove_NavigationCompleted);
  // Uses the same handler type as the top-level event, and Invoke receives nothing that says which
  // of the two fired. A host that treats frames differently needs a separate handler object for
  // each registration.
  virtual HRESULT STDMETHODCALLTYPE add_FrameNavigationStarting(ICoreWebView2NavigationStartingEventHandler* handler,
                                                                EventRegistrationToken* token) = 0;  // 17
  SANVIR_WV2_SLOT(remove_FrameNavigationStarting);
  SANVIR_WV2_SLOT(add_FrameNavigationCompleted);
  SANVIR_WV2_SLOT(remove_FrameNavigationCompleted);
  SANVIR_WV2_SLOT(add_ScriptDialogOpening);
  SANVIR_WV2_SLOT(remove_ScriptDialogOpening);
  SANVIR_WV2_SLOT(add_PermissionRequested);
  SANVIR_WV2_SLOT(remove_PermissionRequested);
  SANVIR_WV2_SLOT(add_ProcessFailed);
  SANVIR_WV2_SLOT(remove_ProcessFailed);
  // The script is added asynchronously and applies to documents created afterwards, not to the one
  // already loaded. To be sure that the first page gets it, navigate only after the completion
  // handler has run. It also runs in child frames, so the script itself must check where it is if
  // it is meant for the top document only.
  virtual HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
      LPCWSTR script, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) = 0;  // 27
  SANVIR_WV2_SLOT(RemoveScriptToExecuteOnDocumentCreated);
  SANVIR_WV2_SLOT(ExecuteScript);
  SANVIR_WV2_SLOT(CapturePreview);
  SANVIR_WV2_SLOT(Reload);
  // The text must be valid JSON, and the page receives the parsed value: {"a":1} arrives as an
  // object with a property, whereas PostWebMessageAsString would deliver the same characters as a
  // string.
  virtual HRESULT STDMETHODCALLTYPE PostWebMessageAsJson(LPCWSTR json) = 0;    // 32
  virtual HRESULT STDMETHODCALLTYPE PostWebMessageAsString(LPCWSTR text) = 0;  // 33
  // Nothing arrives here while IsWebMessageEnabled is off in the settings.
  virtual HRESULT STDMETHODCALLTYPE add_WebMessageReceived(ICoreWebView2WebMessageReceivedEventHandler* handler,
                                                           EventRegistrationToken* token) = 0;  // 34
  SANVIR_WV2_SLOT(remove_WebMessageReceived);
  SANVIR_WV2_SLOT(CallDevToolsProtocolMethod);
  SANVIR_WV2_SLOT(get_BrowserProcessId);
  SANVIR_WV2_SLOT(get_CanGoBack);
  SANVIR_WV2_SLOT(get_CanGoForward);
  SANVIR_WV2_SLOT(GoBack);
  SANVIR_WV2_SLOT(GoForward);
  SANVIR_WV2_SLOT(GetDevToolsProtocolEventReceiver);
  SANVIR_WV2_SLOT(Stop);
  // Raised for window.open and for links that ask for a new window. If the handler does not mark
  // the request as handled, the engine opens a popup window of its own.
  virtual HRESULT STDMETHODCALLTYPE add_NewWindowRequested(ICoreWebView2NewWindowRequestedEventHandler* handler,
                                                           EventRegistrationToken* token) = 0;  // 44
  SANVIR_WV2_SLOT(remove_NewWindowRequested);
  SANVIR_WV2_SLOT(add_DocumentTitleChanged);
  SANVIR_WV2_SLOT(remove_DocumentTitleChanged);
  SANVIR_WV2_SLOT(get_DocumentTitle);
  SANVIR_WV2_SLOT(AddHostObjectToScript);
  SANVIR_WV2_SLOT(RemoveHostObjectFromScript);
  SANVIR_WV2_SLOT(OpenDevToolsWindow);
  // The event only says that something changed. The handler reads the new state from
  // get_ContainsFullScreenElement, and making the host window itself full screen is left to the
  // host.
  virtual HRESULT STDMETHODCALLTYPE add_ContainsFullScreenElementChanged(
      ICoreWebView2ContainsFullScreenElementChangedEventHandler* handler, EventRegistrationToken* token) = 0;  // 52
  SANVIR_WV2_SLOT(remove_ContainsFullScreenElementChanged);
  virtual HRESULT STDMETHODCALLTYPE get_ContainsFullScreenElement(BOOL* value) = 0;  // 54
  // Registering the handler is not enough: the event is raised only for requests that match a
  // filter added separately.
  virtual HRESULT STDMETHODCALLTYPE add_WebResourceRequested(ICoreWebView2WebResourceRequestedEventHandler* handler,
                                                             EventRegistrationToken* token) = 0;  // 55
  SANVIR_WV2_SLOT(remove_WebResourceRequested);
  // The address may contain the wildcards * and ?, and a request has to match both the pattern and
  // the context. The variant in ICoreWebView2_22 also takes the source of the request into
  // account.
  virtual HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilter(LPCWSTR uri,
                                                                  WebResourceContext context) = 0;  // 57
  SANVIR_WV2_SLOT(RemoveWebResourceRequestedFilter);
  SANVIR_WV2_SLOT(add_WindowCloseRequested);
  SANVIR_WV2_SLOT(remove_WindowCloseRequested);
};

// ICoreWebView2_2 {9E8F0CF8-E670-4B5E-B2BC-73E061E3184C} [MS][TL][IDL]
struct ICoreWebView2_2 : ICoreWebView2 {
  // Derived interfaces continue the numbering of their base. ICoreWebView2 fills slots 3 to 60, so
  // the seven methods here take 61 to 67 and the next interface starts at 68.
  SANVIR_WV2_SLOT(add_WebResourceResponseReceived);
  SANVIR_WV2_SLOT(remove_WebResourceResponseReceived);
  SANVIR_WV2_SLOT(NavigateWithWebResourceRequest);
  SANVIR_WV2_SLOT(add_DOMContentLoaded);
  SANVIR_WV2_SLOT(remove_DOMContentLoaded);
  SANVIR_WV2_SLOT(get_CookieManager);
  SANVIR_WV2_SLOT(get_Environment);
};
// ICoreWebView2_3 {A0D6DF20-3B92-416D-AA0C-437A9C727857} [MS][TL][IDL]
struct ICoreWebView2_3 : ICoreWebView2_2 {
  // The five entries here take 68 to 72, and the two FrameCreated entries that follow in
  // ICoreWebView2_4 take 73 and 74. That is how add_DownloadStarting comes to be number 75.
  SANVIR_WV2_SLOT(TrySuspend);
  SANVIR_WV2_SLOT(Resume);
  SANVIR_WV2_SLOT(get_IsSuspended);
  SANVIR_WV2_SLOT(SetVirtualHostNameToFolderMapping);
  SANVIR_WV2_SLOT(ClearVirtualHostNameToFolderMapping);
};
// ICoreWebView2_4 {20D02D59-6DF2-42DC-BD06-F98A694B1302} [MS][TL]
struct ICoreWebView2_4 : ICoreWebView2_3 {
  SANVIR_WV2_SLOT(add_FrameCreated);
  SANVIR_WV2_SLOT(remove_FrameCreated);
  // Raised before the download begins, while the target path can still be changed through the
  // event arguments.
  virtual HRESULT STDMETHODCALLTYPE add_DownloadStarting(ICoreWebView2DownloadStartingEventHandler* handler,
                                                         EventRegistrationToken* token) = 0;  // 75
  SANVIR_WV2_SLOT(remove_DownloadStarting);
};
// ICoreWebView2_5 {BEDB11B8-D63C-11EB-B8BC-0242AC130003} [MS][TL]
struct ICoreWebView2_5 : ICoreWebView2_4 {
  // From here to ICoreWebView2_12 each interface is only a step in the inheritance chain, declared
  // so that ICoreWebView2_13 gets its right number. Leaving one out would shift everything derived
  // from it.
  SANVIR_WV2_SLOT(add_ClientCertificateRequested);
  SANVIR_WV2_SLOT(remove_ClientCertificateRequested);
};
// ICoreWebView2_6 {499AADAC-D92C-4589-8A75-111BFC167795} [MS][TL]
struct ICoreWebView2_6 : ICoreWebView2_5 {
  SANVIR_WV2_SLOT(OpenTaskManagerWindow);
};
// ICoreWebView2_7 {79C24D83-09A3-45AE-9418-487F32A58740} [MS][TL]
struct ICoreWebView2_7 : ICoreWebView2_6 {
  SANVIR_WV2_SLOT(PrintToPdf);
};
// ICoreWebView2_8 {E9632730-6E1E-43AB-B7B8-7B2C9E62E094} [MS][TL]
struct ICoreWebView2_8 : ICoreWebView2_7 {
  SANVIR_WV2_SLOT(add_IsMutedChanged);
  SANVIR_WV2_SLOT(remove_IsMutedChanged);
  SANVIR_WV2_SLOT(get_IsMuted);
  SANVIR_WV2_SLOT(put_IsMuted);
  SANVIR_WV2_SLOT(add_IsDocumentPlayingAudioChanged);
  SANVIR_WV2_SLOT(remove_IsDocumentPlayingAudioChanged);
  SANVIR_WV2_SLOT(get_IsDocumentPlayingAudio);
};
// ICoreWebView2_9 {4D7B2EAB-9FDC-468D-B998-A9260B5ED651} [MS][TL]
struct ICoreWebView2_9 : ICoreWebView2_8 {
  // Nine entries, 88 to 96: the seven of ICoreWebView2_8 before it end at 87.
  SANVIR_WV2_SLOT(add_IsDefaultDownloadDialogOpenChanged);
  SANVIR_WV2_SLOT(remove_IsDefaultDownloadDialogOpenChanged);
  SANVIR_WV2_SLOT(get_IsDefaultDownloadDialogOpen);
  SANVIR_WV2_SLOT(OpenDefaultDownloadDialog);
  SANVIR_WV2_SLOT(CloseDefaultDownloadDialog);
  SANVIR_WV2_SLOT(get_DefaultDownloadDialogCornerAlignment);
  SANVIR_WV2_SLOT(put_DefaultDownloadDialogCornerAlignment);
  SANVIR_WV2_SLOT(get_DefaultDownloadDialogMargin);
  SANVIR_WV2_SLOT(put_DefaultDownloadDialogMargin);
};
// ICoreWebView2_10 {B1690564-6F5A-4983-8E48-31D1143FECDB} [MS][TL]
struct ICoreWebView2_10 : ICoreWebView2_9 {
  SANVIR_WV2_SLOT(add_BasicAuthenticationRequested);
  SANVIR_WV2_SLOT(remove_BasicAuthenticationRequested);
};
// ICoreWebView2_11 {0BE78E56-C193-4051-B943-23B460C08BDB} [MS][TL]
struct ICoreWebView2_11 : ICoreWebView2_10 {
  SANVIR_WV2_SLOT(CallDevToolsProtocolMethodForSession);
  SANVIR_WV2_SLOT(add_ContextMenuRequested);
  SANVIR_WV2_SLOT(remove_ContextMenuRequested);
};
// ICoreWebView2_12 {35D69927-BCFA-4566-9349-6B3E0D154CAC} [MS][TL]
struct ICoreWebView2_12 : ICoreWebView2_11 {
  SANVIR_WV2_SLOT(add_StatusBarTextChanged);
  SANVIR_WV2_SLOT(remove_StatusBarTextChanged);
  SANVIR_WV2_SLOT(get_StatusBarText);
};
// ICoreWebView2_13 {F75F09A8-667E-4983-88D6-C8773F315E84} [MS][TL]
struct ICoreWebView2_13 : ICoreWebView2_12 {
  // ICoreWebView2_12 ends at 104, which makes this 105. The caller releases the returned profile.
  virtual HRESULT STDMETHODCALLTYPE get_Profile(ICoreWebView2Profile** value) = 0;  // 105
};
// ICoreWebView2_14 {6DAA4F10-4A90-4753-8898-77C5DF534165} [MS]
struct ICoreWebView2_14 : ICoreWebView2_13 {
  // Slot 106. The bare entries from here to ICoreWebView2_21 run to 122, so the only method called
  // beyond them lands on 123.
  SANVIR_WV2_SLOT(add_ServerCertificateErrorDetected);
  SANVIR_WV2_SLOT(remove_ServerCertificateErrorDetected);
  SANVIR_WV2_SLOT(ClearServerCertificateErrorActions);
};
// ICoreWebView2_15 {517B2D1D-7DAE-4A66-A4F4-10352FFB9518} [MS]
struct ICoreWebView2_15 : ICoreWebView2_14 {
  SANVIR_WV2_SLOT(add_FaviconChanged);
  SANVIR_WV2_SLOT(remove_FaviconChanged);
  SANVIR_WV2_SLOT(get_FaviconUri);
  SANVIR_WV2_SLOT(GetFavicon);
};
// ICoreWebView2_16 {0EB34DC9-9F91-41E1-8639-95CD5943906B} [MS]
struct ICoreWebView2_16 : ICoreWebView2_15 {
  SANVIR_WV2_SLOT(Print);
  SANVIR_WV2_SLOT(ShowPrintUI);
  SANVIR_WV2_SLOT(PrintToPdfStream);
};
// ICoreWebView2_17 {702E75D4-FD44-434D-9D70-1A68A6B1192A} [MS]
struct ICoreWebView2_17 : ICoreWebView2_16 {
  SANVIR_WV2_SLOT(PostSharedBufferToScript);
};
// ICoreWebView2_18 {7A626017-28BE-49B2-B865-3BA2B3522D90} [MS]
struct ICoreWebView2_18 : ICoreWebView2_17 {
  SANVIR_WV2_SLOT(add_LaunchingExternalUriScheme);
  SANVIR_WV2_SLOT(remove_LaunchingExternalUriScheme);
};
// ICoreWebView2_19 {6921F954-79B0-437F-A997-C85811897C68} [MS]
struct ICoreWebView2_19 : ICoreWebView2_18 {
  SANVIR_WV2_SLOT(get_MemoryUsageTargetLevel);
  SANVIR_WV2_SLOT(put_MemoryUsageTargetLevel);
};
// ICoreWebView2_20 {B4BC1926-7305-11EE-B962-0242AC120002} [MS]
struct ICoreWebView2_20 : ICoreWebView2_19 {
  SANVIR_WV2_SLOT(get_FrameId);
};
// ICoreWebView2_21 {C4980DEA-587B-43B9-8143-3EF3BF552D95} [MS]
struct ICoreWebView2_21 : ICoreWebView2_20 {
  SANVIR_WV2_SLOT(ExecuteScriptWithResult);
};
// ICoreWebView2_22 {DB75DFC7-A857-4632-A398-6969DDE26C0A} [MS]
// Filters that also cover requests of shared and service workers.
struct ICoreWebView2_22 : ICoreWebView2_21 {
  // A runtime too old for this interface refuses it in QueryInterface;
  // AddWebResourceRequestedFilter from the base interface is then still there, but does not see
  // requests made by workers.
  virtual HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilterWithRequestSourceKinds(
      LPCWSTR uri, WebResourceContext context, WebResourceRequestSourceKinds kinds) = 0;  // 123
  SANVIR_WV2_SLOT(RemoveWebResourceRequestedFilterWithRequestSourceKinds);
};

// ICoreWebView2Profile {79110AD3-CD5D-4373-8BC3-C60658F17A5F} [MS][TL]
struct ICoreWebView2Profile : IUnknown {
  // The five bare slots here are 3 to 7, which puts the colour scheme pair at 8 and 9.
  SANVIR_WV2_SLOT(get_ProfileName);
  SANVIR_WV2_SLOT(get_IsInPrivateModeEnabled);
  SANVIR_WV2_SLOT(get_ProfilePath);
  SANVIR_WV2_SLOT(get_DefaultDownloadFolderPath);
  SANVIR_WV2_SLOT(put_DefaultDownloadFolderPath);
  virtual HRESULT STDMETHODCALLTYPE get_PreferredColorScheme(PreferredColorScheme* value) = 0;  // 8
  // The setting belongs to the profile, so it affects every web view that shares it, not just the
  // one the profile was obtained from. Auto follows the system's choice.
  virtual HRESULT STDMETHODCALLTYPE put_PreferredColorScheme(PreferredColorScheme value) = 0;   // 9
};

// ICoreWebView2Settings {E562E4F0-D7FA-43AC-8D71-C05150499F00} [MS][TL][IDL]
struct ICoreWebView2Settings : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE get_IsScriptEnabled(BOOL* value) = 0;                // 3
  virtual HRESULT STDMETHODCALLTYPE put_IsScriptEnabled(BOOL value) = 0;                 // 4
  SANVIR_WV2_SLOT(get_IsWebMessageEnabled);
  // Controls both directions of messaging. With FALSE, messages from the page raise no event and
  // messages posted by the host do not reach it.
  virtual HRESULT STDMETHODCALLTYPE put_IsWebMessageEnabled(BOOL value) = 0;             // 6
  SANVIR_WV2_SLOT(get_AreDefaultScriptDialogsEnabled);
  SANVIR_WV2_SLOT(put_AreDefaultScriptDialogsEnabled);
  SANVIR_WV2_SLOT(get_IsStatusBarEnabled);
  virtual HRESULT STDMETHODCALLTYPE put_IsStatusBarEnabled(BOOL value) = 0;              // 10
  SANVIR_WV2_SLOT(get_AreDevToolsEnabled);
  virtual HRESULT STDMETHODCALLTYPE put_AreDevToolsEnabled(BOOL value) = 0;              // 12
  SANVIR_WV2_SLOT(get_AreDefaultContextMenusEnabled);
  // Concerns only the engine's own menu; the page still gets its contextmenu event and can show a
  // menu in HTML.
  virtual HRESULT STDMETHODCALLTYPE put_AreDefaultContextMenusEnabled(BOOL value) = 0;   // 14
  SANVIR_WV2_SLOT(get_AreHostObjectsAllowed);
  SANVIR_WV2_SLOT(put_AreHostObjectsAllowed);
  SANVIR_WV2_SLOT(get_IsZoomControlEnabled);
  // Covers zooming with Ctrl and the plus or minus keys or the mouse wheel. Pinch zoom has a
  // switch of its own in ICoreWebView2Settings5, so turning zoom off completely takes both.
  virtual HRESULT STDMETHODCALLTYPE put_IsZoomControlEnabled(BOOL value) = 0;            // 18
  SANVIR_WV2_SLOT(get_IsBuiltInErrorPageEnabled);
  SANVIR_WV2_SLOT(put_IsBuiltInErrorPageEnabled);
};
// ICoreWebView2Settings2 {EE9A0F68-F46C-4E32-AC23-EF8CAC224D2A} [MS][TL]
struct ICoreWebView2Settings2 : ICoreWebView2Settings {
  SANVIR_WV2_SLOT(get_UserAgent);
  // ICoreWebView2Settings ends at slot 20, so this pair is 21 and 22. The numbered settings
  // interfaces also form one inheritance chain, and obtaining a later one gives access to all the
  // earlier setters.
  virtual HRESULT STDMETHODCALLTYPE put_UserAgent(LPCWSTR value) = 0;  // 22
};
// ICoreWebView2Settings3 {FDB5AB74-AF33-4854-84F0-0A631DEB5EBA} [MS][TL]
struct ICoreWebView2Settings3 : ICoreWebView2Settings2 {
  SANVIR_WV2_SLOT(get_AreBrowserAcceleratorKeysEnabled);
  // Affects browser shortcuts such as F5 and Ctrl+F. Editing keys such as Ctrl+C and Ctrl+V keep
  // working when it is off.
  virtual HRESULT STDMETHODCALLTYPE put_AreBrowserAcceleratorKeysEnabled(BOOL value) = 0;  // 24
};
// ICoreWebView2Settings4 {CB56846C-4168-4D53-B04F-03B6D6796FF2} [MS][TL]
struct ICoreWebView2Settings4 : ICoreWebView2Settings3 {
  SANVIR_WV2_SLOT(get_IsPasswordAutosaveEnabled);
  SANVIR_WV2_SLOT(put_IsPasswordAutosaveEnabled);
  SANVIR_WV2_SLOT(get_IsGeneralAutofillEnabled);
  // Covers general form data; password saving is a separate switch, declared above as a bare slot.
  virtual HRESULT STDMETHODCALLTYPE put_IsGeneralAutofillEnabled(BOOL value) = 0;  // 28
};
// ICoreWebView2Settings5 {183E7052-1D03-43A0-AB99-98E043B66B39} [MS][TL]
struct ICoreWebView2Settings5 : ICoreWebView2Settings4 {
  SANVIR_WV2_SLOT(get_IsPinchZoomEnabled);
  virtual HRESULT STDMETHODCALLTYPE put_IsPinchZoomEnabled(BOOL value) = 0;  // 30
};
// ICoreWebView2Settings6 {11CB3ACD-9BC8-43B8-83BF-F40753714F87} [MS][TL]
struct ICoreWebView2Settings6 : ICoreWebView2Settings5 {
  SANVIR_WV2_SLOT(get_IsSwipeNavigationEnabled);
  // Turns on or off the touch gesture that goes back or forward in history by swiping sideways.
  virtual HRESULT STDMETHODCALLTYPE put_IsSwipeNavigationEnabled(BOOL value) = 0;  // 32
};
// ICoreWebView2Settings7 {488DC902-35EF-42D2-BC7D-94B65C4BC49C} [MS][TL]
struct ICoreWebView2Settings7 : ICoreWebView2Settings6 {
  // Two entries here (33 and 34) and two in ICoreWebView2Settings8 (35 and 36) only lead up to the
  // pair at 37 and 38.
  SANVIR_WV2_SLOT(get_HiddenPdfToolbarItems);
  SANVIR_WV2_SLOT(put_HiddenPdfToolbarItems);
};
// ICoreWebView2Settings8 {9E6B0E8F-86AD-4E81-8147-A9B5EDB68650} [MS][TL]
struct ICoreWebView2Settings8 : ICoreWebView2Settings7 {
  SANVIR_WV2_SLOT(get_IsReputationCheckingRequired);
  SANVIR_WV2_SLOT(put_IsReputationCheckingRequired);
};
// ICoreWebView2Settings9 {0528A73B-E92D-49F4-927A-E547DDDAA37D} [MS][TL][USE: get at slot 37]
struct ICoreWebView2Settings9 : ICoreWebView2Settings8 {
  SANVIR_WV2_SLOT(get_IsNonClientRegionSupportEnabled);
  // Lets the page mark areas that act as the window's title bar, through the CSS property
  // app-region, so that a window without a system frame can be dragged by its content.
  virtual HRESULT STDMETHODCALLTYPE put_IsNonClientRegionSupportEnabled(BOOL value) = 0;  // 38
};

// ICoreWebView2NavigationStartingEventArgs {5B495469-E119-438A-9B18-7604F25F2E49} [MS][TL][IDL]
struct ICoreWebView2NavigationStartingEventArgs : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) = 0;  // 3
  // TRUE when the navigation came from a user gesture such as a click, FALSE when script started
  // it by itself.
  virtual HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* value) = 0;  // 4
  SANVIR_WV2_SLOT(get_IsRedirected);
  SANVIR_WV2_SLOT(get_RequestHeaders);
  SANVIR_WV2_SLOT(get_Cancel);
  // Has to be called before Invoke returns. These arguments offer no deferral, so the decision
  // cannot be postponed to a later message.
  virtual HRESULT STDMETHODCALLTYPE put_Cancel(BOOL cancel) = 0;  // 8
  SANVIR_WV2_SLOT(get_NavigationId);
};
// ICoreWebView2NavigationStartingEventHandler {9ADBE429-F36D-432B-9DDC-F8881FBD76E3} [MS][TL][IDL]
struct ICoreWebView2NavigationStartingEventHandler : IUnknown {
  // The engine waits for this call, so slow or modal work does not belong in it. Both pointers are
  // borrowed, and what is needed later must be copied out of args.
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender, ICoreWebView2NavigationStartingEventArgs* args) = 0;
};

// ICoreWebView2ContentLoadingEventArgs {0C8A1275-9B6B-4901-87AD-70DF25BAFA6E} [MS]
struct ICoreWebView2ContentLoadingEventArgs : IUnknown {
  // Neither method is called, so the interface serves only to give the handler's parameter its
  // proper type.
  SANVIR_WV2_SLOT(get_IsErrorPage);
  SANVIR_WV2_SLOT(get_NavigationId);
};
// ICoreWebView2ContentLoadingEventHandler {364471E7-F2BE-4910-BDBA-D72077D51C4B} [MS]
struct ICoreWebView2ContentLoadingEventHandler : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender, ICoreWebView2ContentLoadingEventArgs* args) = 0;
};

// ICoreWebView2NewWindowRequestedEventArgs {34ACB11C-FC37-4418-9132-F9C21D1EAFB9} [MS][TL][IDL]
struct ICoreWebView2NewWindowRequestedEventArgs : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) = 0;  // 3
  SANVIR_WV2_SLOT(put_NewWindow);
  SANVIR_WV2_SLOT(get_NewWindow);
  // With TRUE and no replacement window supplied, no new window loads. The host can then open the
  // address in some other way, for example in the default browser.
  virtual HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) = 0;  // 6
  SANVIR_WV2_SLOT(get_Handled);
  virtual HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* value) = 0;  // 8
  SANVIR_WV2_SLOT(GetDeferral);
  SANVIR_WV2_SLOT(get_WindowFeatures);
};
// ICoreWebView2NewWindowRequestedEventArgs2 {BBC7BAED-74C6-4C92-B63A-7F5AEAE03DE3} [MS]
struct ICoreWebView2NewWindowRequestedEventArgs2 : ICoreWebView2NewWindowRequestedEventArgs {
  SANVIR_WV2_SLOT(get_Name);
};
// ICoreWebView2NewWindowRequestedEventArgs3 {842BED3C-6AD6-4DD9-B938-28C96667AD66} [MS]
struct ICoreWebView2NewWindowRequestedEventArgs3 : ICoreWebView2NewWindowRequestedEventArgs2 {
  // Slot 12, since the base arguments end at 10 and version 2 adds one entry. It describes the
  // frame that asked for the window; an older runtime does not offer this interface, so the host
  // needs an answer for the case where the origin is unknown.
  virtual HRESULT STDMETHODCALLTYPE get_OriginalSourceFrameInfo(ICoreWebView2FrameInfo** info) = 0;  // 12
};
// ICoreWebView2FrameInfo {DA86B8A1-BDF3-4F11-9955-528CEFA59727} [MS]
struct ICoreWebView2FrameInfo : IUnknown {
  SANVIR_WV2_SLOT(get_Name);
  SANVIR_WV2_SLOT(get_Source);
};
// ICoreWebView2FrameInfo2 {56F85CFA-72C4-11EE-B962-0242AC120002} [MS]
struct ICoreWebView2FrameInfo2 : ICoreWebView2FrameInfo {
  SANVIR_WV2_SLOT(get_ParentFrameInfo);
  SANVIR_WV2_SLOT(get_FrameId);
  // Needs two steps: get_OriginalSourceFrameInfo returns the base ICoreWebView2FrameInfo, and
  // QueryInterface on that leads here. Either step can fail on an older runtime.
  virtual HRESULT STDMETHODCALLTYPE get_FrameKind(FrameKind* kind) = 0;  // 7
};
// ICoreWebView2NewWindowRequestedEventHandler {D4C185FE-C81C-4989-97AF-2D3FA7AB5651} [MS][TL][IDL]
struct ICoreWebView2NewWindowRequestedEventHandler : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender, ICoreWebView2NewWindowRequestedEventArgs* args) = 0;
};

// ICoreWebView2WebMessageReceivedEventArgs {0F99A40C-E962-4207-9E92-E3D542EFF849} [MS][TL][IDL]
struct ICoreWebView2WebMessageReceivedEventArgs : IUnknown {
  // The address of the document that posted the message, filled in by the engine and not by the
  // page. It is what a host compares with its own origin before acting on the content.
  virtual HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* source) = 0;                  // 3
  // Works for any message. For a page that posts the string hi, this gives "hi" with the quotation
  // marks, while TryGetWebMessageAsString gives hi without them.
  virtual HRESULT STDMETHODCALLTYPE get_WebMessageAsJson(LPWSTR* json) = 0;          // 4
  // Fails when the page posted something other than a string, such as an object, so the HRESULT
  // has to be checked before the text is used.
  virtual HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR* message) = 0;  // 5
};
// ICoreWebView2WebMessageReceivedEventHandler {57213F19-00E6-49FA-8E07-898EA01ECBD2} [MS][TL][IDL]
struct ICoreWebView2WebMessageReceivedEventHandler : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender, ICoreWebView2WebMessageReceivedEventArgs* args) = 0;
};

// ICoreWebView2WebResourceRequest {97055CD4-512C-4264-8B5F-E3F446CEA6A5} [MS][TL][IDL]
struct ICoreWebView2WebResourceRequest : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) = 0;  // 3
  SANVIR_WV2_SLOT(put_Uri);
  SANVIR_WV2_SLOT(get_Method);
  SANVIR_WV2_SLOT(put_Method);
  SANVIR_WV2_SLOT(get_Content);
  SANVIR_WV2_SLOT(put_Content);
  // The caller owns the returned reference to the header collection.
  virtual HRESULT STDMETHODCALLTYPE get_Headers(ICoreWebView2HttpRequestHeaders** headers) = 0;  // 9
};
// ICoreWebView2HttpRequestHeaders {E86CAC0E-5523-465C-B536-8FB9FC8C8C60} [MS]
struct ICoreWebView2HttpRequestHeaders : IUnknown {
  SANVIR_WV2_SLOT(GetHeader);
  SANVIR_WV2_SLOT(GetHeaders);
  // The answer is in value, not in the HRESULT: a missing header is a successful call that stores
  // FALSE.
  virtual HRESULT STDMETHODCALLTYPE Contains(LPCWSTR name, BOOL* value) = 0;  // 5
  SANVIR_WV2_SLOT(SetHeader);
  SANVIR_WV2_SLOT(RemoveHeader);
  SANVIR_WV2_SLOT(GetIterator);
};
// ICoreWebView2WebResourceResponse {AAFCC94F-FA27-48FD-97DF-830EF75AAEC9} [MS][TL][IDL]
// Made by the environment and handed back unchanged: no method of its own is called.
struct ICoreWebView2WebResourceResponse : IUnknown {};

// ICoreWebView2WebResourceRequestedEventArgs {453E667F-12C7-49D4-BE6D-DDBE7956F57A} [MS][TL][IDL]
struct ICoreWebView2WebResourceRequestedEventArgs : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE get_Request(ICoreWebView2WebResourceRequest** request) = 0;     // 3
  SANVIR_WV2_SLOT(get_Response);
  // Takes a response made by CreateWebResourceResponse. As GetDeferral is a bare slot, the
  // response must be set before the handler returns; if none is set, the request goes on to the
  // network as usual.
  virtual HRESULT STDMETHODCALLTYPE put_Response(ICoreWebView2WebResourceResponse* response) = 0;  // 5
  SANVIR_WV2_SLOT(GetDeferral);
  // Tells what kind of resource is being loaded, which helps a handler whose filter uses All to
  // tell requests apart.
  virtual HRESULT STDMETHODCALLTYPE get_ResourceContext(WebResourceContext* context) = 0;  // 7
};
// ICoreWebView2WebResourceRequestedEventHandler {AB00B74C-15F1-4646-80E8-E76341D25D71} [MS][TL][IDL]
struct ICoreWebView2WebResourceRequestedEventHandler : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender, ICoreWebView2WebResourceRequestedEventArgs* args) = 0;
};

// The operation takes this handler as a parameter and the handler receives the operation, so one
// of the two has to be declared ahead.
struct ICoreWebView2StateChangedEventHandler;
// ICoreWebView2DownloadOperation {3D6B6CF2-AFE1-44C7-A995-C65117714336} [MS][TL]
struct ICoreWebView2DownloadOperation : IUnknown {
  SANVIR_WV2_SLOT(add_BytesReceivedChanged);
  SANVIR_WV2_SLOT(remove_BytesReceivedChanged);
  SANVIR_WV2_SLOT(add_EstimatedEndTimeChanged);
  SANVIR_WV2_SLOT(remove_EstimatedEndTimeChanged);
  // The operation outlives the DownloadStarting event, and this is how its end becomes known. The
  // host needs a reference to it for as long as it wants to follow the download.
  virtual HRESULT STDMETHODCALLTYPE add_StateChanged(ICoreWebView2StateChangedEventHandler* handler,
                                                     EventRegistrationToken* token) = 0;  // 7
  SANVIR_WV2_SLOT(remove_StateChanged);
  SANVIR_WV2_SLOT(get_Uri);
  SANVIR_WV2_SLOT(get_ContentDisposition);
  SANVIR_WV2_SLOT(get_MimeType);
  SANVIR_WV2_SLOT(get_TotalBytesToReceive);
  SANVIR_WV2_SLOT(get_BytesReceived);
  SANVIR_WV2_SLOT(get_EstimatedEndTime);
  SANVIR_WV2_SLOT(get_ResultFilePath);
  virtual HRESULT STDMETHODCALLTYPE get_State(DownloadState* state) = 0;  // 16
  SANVIR_WV2_SLOT(get_InterruptReason);
  SANVIR_WV2_SLOT(Cancel);
  SANVIR_WV2_SLOT(Pause);
  SANVIR_WV2_SLOT(Resume);
  // Only meaningful once the state is Interrupted. It separates a pause or a lost connection,
  // which can continue, from a download that has ended for good.
  virtual HRESULT STDMETHODCALLTYPE get_CanResume(BOOL* can_resume) = 0;  // 21
};
// ICoreWebView2StateChangedEventHandler {81336594-7EDE-4BA9-BF71-ACF0A95B58DD} [MS][TL]
struct ICoreWebView2StateChangedEventHandler : IUnknown {
  // The arguments carry no information, hence the plain IUnknown. The handler asks sender for its
  // state with get_State.
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2DownloadOperation* sender, IUnknown* args) = 0;
};

// ICoreWebView2DownloadStartingEventArgs {E99BBE21-43E9-4544-A732-282764EAFA60} [MS][TL]
struct ICoreWebView2DownloadStartingEventArgs : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE get_DownloadOperation(ICoreWebView2DownloadOperation** operation) = 0;  // 3
  SANVIR_WV2_SLOT(get_Cancel);
  SANVIR_WV2_SLOT(put_Cancel);
  virtual HRESULT STDMETHODCALLTYPE get_ResultFilePath(LPWSTR* path) = 0;   // 6
  // Takes a full path including the file name and counts only while the event is being handled.
  // get_ResultFilePath beforehand gives the engine's own suggestion, from which a file name can be
  // taken.
  virtual HRESULT STDMETHODCALLTYPE put_ResultFilePath(LPCWSTR path) = 0;   // 7
  SANVIR_WV2_SLOT(get_Handled);
  // TRUE hides the engine's default download dialog and does not stop the download, which
  // put_Cancel would do.
  virtual HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) = 0;          // 9
  SANVIR_WV2_SLOT(GetDeferral);
};
// ICoreWebView2DownloadStartingEventHandler {EFEDC989-C396-41CA-83F7-07F845A55724} [MS][TL]
struct ICoreWebView2DownloadStartingEventHandler : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender, ICoreWebView2DownloadStartingEventArgs* args) = 0;
};

// ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler {B99369F3-9B11-47B5-BC6F-8E7895FCEA17} [MS][TL][IDL]
struct ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler : IUnknown {
  // The id identifies the script for a later removal. It is borrowed, so it must be copied if it
  // is to be kept.
  virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT error_code, LPCWSTR id) = 0;
};

// ICoreWebView2ContainsFullScreenElementChangedEventHandler {E45D98B1-AFEF-45BE-8BAF-6C7728867F73} [MS]
struct ICoreWebView2ContainsFullScreenElementChangedEventHandler : IUnknown {
  // args is untyped because it holds nothing to read; the new state comes from sender.
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender, IUnknown* args) = 0;
};
// ICoreWebView2NewBrowserVersionAvailableEventHandler {F9A2976E-D34E-44FC-ADEE-81B6B57CA914} [MS]
struct ICoreWebView2NewBrowserVersionAvailableEventHandler : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2Environment* sender, IUnknown* args) = 0;
};

#undef SANVIR_WV2_SLOT

// The loader's two exports (WebView2Loader.dll) [MS "Globals"], and the runtime's own
// entry point in EmbeddedBrowserWebView.dll that the loader calls (public but
// unofficial: known from public loaders, not documented by Microsoft).
using CreateEnvironmentWithOptionsFn = HRESULT(STDAPICALLTYPE*)(
    PCWSTR browser_executable_folder, PCWSTR user_data_folder, ICoreWebView2EnvironmentOptions* options,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler);
using GetAvailableBrowserVersionStringFn = HRESULT(STDAPICALLTYPE*)(PCWSTR browser_executable_folder,
                                                                    LPWSTR* version);
using CreateWebViewEnvironmentWithOptionsInternalFn = HRESULT(STDAPICALLTYPE*)(
    bool check_running_instance, int runtime_type, PCWSTR user_data_folder, IUnknown* options,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler);

}  // namespace sanvir::wv2

// Attaches an interface identifier to a type so that __uuidof works on it. __CRT_UUID_DECL, from
// the MinGW-w64 headers, specialises a global template, which is why these lines stand outside the
// namespace and the macro adds the qualified name. The arguments follow the GUID's fields:
// {B96D755E-0319-4E92-A296-23436F46A1FC} becomes 0xb96d755e, 0x0319, 0x4e92 and then the eight
// single bytes a2, 96, 23 and so on.
#define SANVIR_WV2_IID(type, l, w1, w2, b1, b2, b3, b4, b5, b6, b7, b8) \
  __CRT_UUID_DECL(sanvir::wv2::type, l, w1, w2, b1, b2, b3, b4, b5, b6, b7, b8)
// Only types whose identifier is needed are listed; steps in a chain such as ICoreWebView2_2 are
// not, and __uuidof needs a new line here before it can be used on them. A mistyped byte still
// compiles, and QueryInterface then answers E_NOINTERFACE, which looks exactly like a runtime too
// old for the interface.
SANVIR_WV2_IID(ICoreWebView2Environment, 0xb96d755e, 0x0319, 0x4e92, 0xa2, 0x96, 0x23, 0x43, 0x6f, 0x46, 0xa1, 0xfc)
SANVIR_WV2_IID(ICoreWebView2EnvironmentOptions, 0x2fde08a8, 0x1e9a, 0x4766, 0x8c, 0x05, 0x95, 0xa9, 0xce, 0xb9, 0xd1, 0xc5)
SANVIR_WV2_IID(ICoreWebView2EnvironmentOptions6, 0x57d29cc3, 0xc84f, 0x42a0, 0xb0, 0xe2, 0xef, 0xfb, 0xd5, 0xe1, 0x79, 0xde)
SANVIR_WV2_IID(ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, 0x4e8a3389, 0xc9d8, 0x4bd2, 0xb6, 0xb5, 0x12, 0x4f, 0xee, 0x6c, 0xc1, 0x4d)
SANVIR_WV2_IID(ICoreWebView2CreateCoreWebView2ControllerCompletedHandler, 0x6c4819f3, 0xc9b7, 0x4260, 0x81, 0x27, 0xc9, 0xf5, 0xbd, 0xe7, 0xf6, 0x8c)
SANVIR_WV2_IID(ICoreWebView2Controller, 0x4d00c0d1, 0x9434, 0x4eb6, 0x80, 0x78, 0x86, 0x97, 0xa5, 0x60, 0x33, 0x4f)
SANVIR_WV2_IID(ICoreWebView2Controller2, 0xc979903e, 0xd4ca, 0x4228, 0x92, 0xeb, 0x47, 0xee, 0x3f, 0xa9, 0x6e, 0xab)
SANVIR_WV2_IID(ICoreWebView2Controller3, 0xf9614724, 0x5d2b, 0x41dc, 0xae, 0xf7, 0x73, 0xd6, 0x2b, 0x51, 0x54, 0x3b)
SANVIR_WV2_IID(ICoreWebView2HttpRequestHeaders, 0xe86cac0e, 0x5523, 0x465c, 0xb5, 0x36, 0x8f, 0xb9, 0xfc, 0x8c, 0x8c, 0x60)
SANVIR_WV2_IID(ICoreWebView2ContainsFullScreenElementChangedEventHandler, 0xe45d98b1, 0xafef, 0x45be, 0x8b, 0xaf, 0x6c, 0x77, 0x28, 0x86, 0x7f, 0x73)
SANVIR_WV2_IID(ICoreWebView2NewBrowserVersionAvailableEventHandler, 0xf9a2976e, 0xd34e, 0x44fc, 0xad, 0xee, 0x81, 0xb6, 0xb5, 0x7c, 0xa9, 0x14)
SANVIR_WV2_IID(ICoreWebView2, 0x76eceacb, 0x0462, 0x4d94, 0xac, 0x83, 0x42, 0x3a, 0x67, 0x93, 0x77, 0x5e)
SANVIR_WV2_IID(ICoreWebView2_4, 0x20d02d59, 0x6df2, 0x42dc, 0xbd, 0x06, 0xf9, 0x8a, 0x69, 0x4b, 0x13, 0x02)
SANVIR_WV2_IID(ICoreWebView2_22, 0xdb75dfc7, 0xa857, 0x4632, 0xa3, 0x98, 0x69, 0x69, 0xdd, 0xe2, 0x6c, 0x0a)
SANVIR_WV2_IID(ICoreWebView2_13, 0xf75f09a8, 0x667e, 0x4983, 0x88, 0xd6, 0xc8, 0x77, 0x3f, 0x31, 0x5e, 0x84)
SANVIR_WV2_IID(ICoreWebView2Profile, 0x79110ad3, 0xcd5d, 0x4373, 0x8b, 0xc3, 0xc6, 0x06, 0x58, 0xf1, 0x7a, 0x5f)
SANVIR_WV2_IID(ICoreWebView2Settings, 0xe562e4f0, 0xd7fa, 0x43ac, 0x8d, 0x71, 0xc0, 0x51, 0x50, 0x49, 0x9f, 0x00)
SANVIR_WV2_IID(ICoreWebView2Settings2, 0xee9a0f68, 0xf46c, 0x4e32, 0xac, 0x23, 0xef, 0x8c, 0xac, 0x22, 0x4d, 0x2a)
SANVIR_WV2_IID(ICoreWebView2Settings3, 0xfdb5ab74, 0xaf33, 0x4854, 0x84, 0xf0, 0x0a, 0x63, 0x1d, 0xeb, 0x5e, 0xba)
SANVIR_WV2_IID(ICoreWebView2Settings4, 0xcb56846c, 0x4168, 0x4d53, 0xb0, 0x4f, 0x03, 0xb6, 0xd6, 0x79, 0x6f, 0xf2)
SANVIR_WV2_IID(ICoreWebView2Settings5, 0x183e7052, 0x1d03, 0x43a0, 0xab, 0x99, 0x98, 0xe0, 0x43, 0xb6, 0x6b, 0x39)
SANVIR_WV2_IID(ICoreWebView2Settings6, 0x11cb3acd, 0x9bc8, 0x43b8, 0x83, 0xbf, 0xf4, 0x07, 0x53, 0x71, 0x4f, 0x87)
SANVIR_WV2_IID(ICoreWebView2Settings9, 0x0528a73b, 0xe92d, 0x49f4, 0x92, 0x7a, 0xe5, 0x47, 0xdd, 0xda, 0xa3, 0x7d)
SANVIR_WV2_IID(ICoreWebView2NavigationStartingEventHandler, 0x9adbe429, 0xf36d, 0x432b, 0x9d, 0xdc, 0xf8, 0x88, 0x1f, 0xbd, 0x76, 0xe3)
SANVIR_WV2_IID(ICoreWebView2ContentLoadingEventHandler, 0x364471e7, 0xf2be, 0x4910, 0xbd, 0xba, 0xd7, 0x20, 0x77, 0xd5, 0x1c, 0x4b)
SANVIR_WV2_IID(ICoreWebView2NewWindowRequestedEventArgs3, 0x842bed3c, 0x6ad6, 0x4dd9, 0xb9, 0x38, 0x28, 0xc9, 0x66, 0x67, 0xad, 0x66)
SANVIR_WV2_IID(ICoreWebView2FrameInfo2, 0x56f85cfa, 0x72c4, 0x11ee, 0xb9, 0x62, 0x02, 0x42, 0xac, 0x12, 0x00, 0x02)
SANVIR_WV2_IID(ICoreWebView2NewWindowRequestedEventHandler, 0xd4c185fe, 0xc81c, 0x4989, 0x97, 0xaf, 0x2d, 0x3f, 0xa7, 0xab, 0x56, 0x51)
SANVIR_WV2_IID(ICoreWebView2WebMessageReceivedEventHandler, 0x57213f19, 0x00e6, 0x49fa, 0x8e, 0x07, 0x89, 0x8e, 0xa0, 0x1e, 0xcb, 0xd2)
SANVIR_WV2_IID(ICoreWebView2WebResourceRequestedEventHandler, 0xab00b74c, 0x15f1, 0x4646, 0x80, 0xe8, 0xe7, 0x63, 0x41, 0xd2, 0x5d, 0x71)
SANVIR_WV2_IID(ICoreWebView2DownloadOperation, 0x3d6b6cf2, 0xafe1, 0x44c7, 0xa9, 0x95, 0xc6, 0x51, 0x17, 0x71, 0x43, 0x36)
SANVIR_WV2_IID(ICoreWebView2StateChangedEventHandler, 0x81336594, 0x7ede, 0x4ba9, 0xbf, 0x71, 0xac, 0xf0, 0xa9, 0x5b, 0x58, 0xdd)
SANVIR_WV2_IID(ICoreWebView2DownloadStartingEventHandler, 0xefedc989, 0xc396, 0x41ca, 0x83, 0xf7, 0x07, 0xf8, 0x45, 0xa5, 0x57, 0x24)
SANVIR_WV2_IID(ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler, 0xb99369f3, 0x9b11, 0x47b5, 0xbc, 0x6f, 0x8e, 0x78, 0x95, 0xfc, 0xea, 0x17)
#undef SANVIR_WV2_IID
