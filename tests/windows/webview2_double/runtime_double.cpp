// A stand-in for the WebView2 runtime's EmbeddedBrowserWebView.dll, for checks of
// the real sanvir.exe under Wine. Built from Microsoft's WebView2.h in its C form,
// so every call the host makes lands in the slot Microsoft's header gives it and
// every callback the double makes goes through Microsoft's layout of the host's
// handler: a wrong identifier, slot or parameter type in the host's own
// declarations shows up here as a wrong or missing call.
//
// It implements what the host uses (environment, controller, web view, settings,
// profile, event arguments, resource responses), following the documented
// behaviour: completion handlers run later on the caller's thread, Cancel and
// Handled are read after the handler returns, out-strings are CoTaskMemAlloc'd.
// Every call is written, with its values, to the file named by SANVIR_DOUBLE_LOG;
// once the host's first navigation has been decided it plays the steps of the
// file named by SANVIR_DOUBLE_SCRIPT (see run_step). SANVIR_DOUBLE_MODE may hold
// fail-environment, hold-controller, fail-script, old-runtime, fail-controller=N
// (the first N controller creations fail as a passing fault would) and
// invalid-state-controller (every one fails with ERROR_INVALID_STATE).
//
// It holds the host to part of COM's contract: the references the host takes on
// environments, controllers and web views are counted and audited at the end of
// the process ("audit exit"); Close lets go of the host's handlers, audits them
// ("audit close") and no event follows; a call from another thread than the
// environment's, or after Close, is recorded as "wrong-thread" or "after-close".
// A new engine the host starts after Close is audited at its start ("audit
// restart"): nothing of the closed one may still be held.
// The module pins itself, as the runtime's client library does, so Microsoft's
// loader can free its own reference after the entry returns.
//
// It plays the runtime's order of events too: a main-frame navigation has one
// NavigationId from its NavigationStarting through its redirects (IsRedirected)
// to its NavigationCompleted, with SourceChanged, ContentLoading and
// HistoryChanged between, and the view's address changes only there; a request
// reaches the host only through a filter that takes it (the IDL's wildcards,
// over the normalised URI), and one no filter or response takes is recorded as
// sent to the network ("network uri=…"); a message posted as another value than
// a string fails TryGetWebMessageAsString with E_INVALIDARG.
#define CINTERFACE
#define COBJMACROS
#include <windows.h>
#include <objbase.h>
#include <shobjidl.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cwctype>
#include <functional>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "WebView2.h"

namespace {

// ---- the record -------------------------------------------------------------

std::mutex g_log_mutex;
std::vector<std::string> g_lines;
std::string g_log_path;
int g_bodies = 0;

std::string utf8(const wchar_t* w) {
  if (w == nullptr) return "(null)";
  const int n = WideCharToMultiByte(CP_UTF8, 0, w, -1, nullptr, 0, nullptr, nullptr);
  std::string out(n > 0 ? n - 1 : 0, '\0');
  if (n > 1) WideCharToMultiByte(CP_UTF8, 0, w, -1, out.data(), n, nullptr, nullptr);
  return out;
}

std::wstring wide(const std::string& s) {
  const int n = MultiByteToWideChar(CP_UTF8, 0, s.c_str(), -1, nullptr, 0);
  std::wstring out(n > 0 ? n - 1 : 0, L'\0');
  if (n > 1) MultiByteToWideChar(CP_UTF8, 0, s.c_str(), -1, out.data(), n);
  return out;
}

// Control characters and backslashes escaped, so a value stays on its line.
std::string esc(const std::string& s) {
  std::string out;
  for (unsigned char c : s) {
    if (c == '\\') out += "\\\\";
    else if (c == '\r') out += "\\r";
    else if (c == '\n') out += "\\n";
    else if (c < 0x20) { char b[8]; std::snprintf(b, sizeof b, "\\x%02x", c); out += b; }
    else out += static_cast<char>(c);
  }
  return out;
}
std::string esc(const wchar_t* w) { return esc(utf8(w)); }

std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

bool mode(const char* flag) { return env("SANVIR_DOUBLE_MODE").find(flag) != std::string::npos; }

DWORD g_ui_thread = 0;      // the thread that created the environment
// The host closed the controller it drives; cleared when it starts a new engine
// (see the entry point).
std::atomic<bool> g_closed{false};

void write_line(const std::string& line);

// Every call of the host is recorded; one from another thread than the one that
// created the environment, or one after Close, is recorded as such as well.
void record(const std::string& line) {
  const bool host_call = line.rfind("call ", 0) == 0 || line.rfind("set ", 0) == 0;
  if (host_call && g_ui_thread != 0 && GetCurrentThreadId() != g_ui_thread) write_line("wrong-thread " + line);
  if (host_call && g_closed && line != "call Close") write_line("after-close " + line);
  write_line(line);
}

void write_line(const std::string& line) {
  std::lock_guard<std::mutex> lock(g_log_mutex);
  g_lines.push_back(line);
  if (g_log_path.empty()) return;
  if (FILE* f = std::fopen(g_log_path.c_str(), "ab")) {
    std::fprintf(f, "%s\n", line.c_str());
    std::fclose(f);
  }
}

bool recorded(const std::string& text) {
  std::lock_guard<std::mutex> lock(g_log_mutex);
  for (const std::string& line : g_lines)
    if (line.find(text) != std::string::npos) return true;
  return false;
}

LPWSTR engine_string(const std::wstring& s) {
  auto* out = static_cast<LPWSTR>(CoTaskMemAlloc((s.size() + 1) * sizeof(wchar_t)));
  if (out != nullptr) std::copy(s.c_str(), s.c_str() + s.size() + 1, out);
  return out;
}

// ---- the UI thread's task queue ------------------------------------------------

constexpr UINT kTask = WM_APP + 77;
HWND g_tasks = nullptr;

LRESULT CALLBACK task_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == kTask) {
    std::unique_ptr<std::function<void()>> task(reinterpret_cast<std::function<void()>*>(lparam));
    (*task)();
    return 0;
  }
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

// Runs `task` later on the thread that created the environment, as the engine
// runs its completions and events.
void later(std::function<void()> task) {
  if (g_tasks == nullptr) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = task_proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"RuntimeDoubleTasks";
    RegisterClassW(&wc);
    g_tasks = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
  }
  PostMessageW(g_tasks, kTask, 0, reinterpret_cast<LPARAM>(new std::function<void()>(std::move(task))));
}

// ---- vtables: Microsoft's layout, every slot filled ---------------------------

// A slot the double does not implement says so in the record.
template <int Table, int Slot>
HRESULT STDMETHODCALLTYPE unimplemented() {
  record("unimplemented table=" + std::to_string(Table) + " slot=" + std::to_string(Slot));
  return E_NOTIMPL;
}
template <int Table, std::size_t... Slot>
void fill_slots(void** slots, std::index_sequence<Slot...>) {
  ((slots[Slot] = reinterpret_cast<void*>(&unimplemented<Table, static_cast<int>(Slot)>)), ...);
}
template <int Table, class Vtbl>
void fill(Vtbl& vtbl) {
  fill_slots<Table>(reinterpret_cast<void**>(&vtbl), std::make_index_sequence<sizeof(Vtbl) / sizeof(void*)>{});
}

// The references the host holds on the environments, controllers and web views,
// counted for real: the double keeps its own objects alive regardless, and audits
// the counts when the process ends (audit_references). Other objects answer with
// constants.
struct Counted {
  std::string name;
  long host = 0;
};
std::mutex g_count_mutex;
std::vector<std::pair<const void*, Counted>> g_counted;

void count_references(const void* object, const std::string& name) {
  std::lock_guard<std::mutex> lock(g_count_mutex);
  g_counted.push_back({object, Counted{name}});
}

Counted* counted(const void* object) {
  for (auto& entry : g_counted)
    if (entry.first == object) return &entry.second;
  return nullptr;
}

template <class I>
ULONG STDMETHODCALLTYPE add_ref(I* self) {
  std::lock_guard<std::mutex> lock(g_count_mutex);
  Counted* c = counted(self);
  return c ? static_cast<ULONG>(++c->host + 1) : 2;
}
template <class I>
ULONG STDMETHODCALLTYPE release(I* self) {
  std::lock_guard<std::mutex> lock(g_count_mutex);
  Counted* c = counted(self);
  if (c == nullptr) return 1;  // the double's objects live as long as the process
  if (--c->host < 0) write_line("audit over-release " + c->name);
  return static_cast<ULONG>(c->host + 1);
}

// "held_by_host=<sum> <name>=<count> ...": what the host still holds.
std::string reference_text() {
  std::lock_guard<std::mutex> lock(g_count_mutex);
  long sum = 0;
  std::string each;
  for (const auto& entry : g_counted) {
    sum += entry.second.host;
    each += " " + entry.second.name + "=" + std::to_string(entry.second.host);
  }
  return "held_by_host=" + std::to_string(sum) + each;
}

// QueryInterface over a list of identifiers the object answers to; an answer
// carries a reference, as COM has it.
template <class I>
HRESULT query(I* self, REFIID riid, void** out, std::initializer_list<const IID*> iids) {
  if (out == nullptr) return E_POINTER;
  bool found = IsEqualIID(riid, IID_IUnknown);
  for (const IID* iid : iids) found = found || IsEqualIID(riid, *iid);
  if (!found) {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  *out = self;
  self->lpVtbl->AddRef(self);
  return S_OK;
}

template <class I>
void set_unknown(I& vtbl) {
  vtbl.AddRef = add_ref;
  vtbl.Release = release;
}

bool newer() { return !mode("old-runtime"); }

// ---- objects ----------------------------------------------------------------

struct Settings { ICoreWebView2Settings9 iface; };
struct Profile { ICoreWebView2Profile iface; };
struct WebView;
struct Controller { ICoreWebView2Controller3 iface; WebView* view; HWND parent; bool closed = false; };
struct Environment {
  ICoreWebView2Environment iface;
  ICoreWebView2NewBrowserVersionAvailableEventHandler* on_new_version = nullptr;
};
struct Response {
  ICoreWebView2WebResourceResponse iface;
  IStream* content;
  int status;
  std::wstring reason, headers;
};

// A WebResourceRequested filter as the host added it.
struct ResourceFilter {
  std::wstring uri;
  COREWEBVIEW2_WEB_RESOURCE_CONTEXT context;
  COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS kinds;
};

struct WebView {
  ICoreWebView2_22 iface;
  std::vector<ResourceFilter> filters;
  Settings* settings;
  Profile* profile;
  Controller* controller;
  std::wstring source = L"about:blank";
  std::vector<std::wstring> scripts;
  ICoreWebView2NavigationStartingEventHandler* on_navigation = nullptr;
  ICoreWebView2NavigationStartingEventHandler* on_frame_navigation = nullptr;
  ICoreWebView2ContentLoadingEventHandler* on_content = nullptr;
  ICoreWebView2SourceChangedEventHandler* on_source = nullptr;
  ICoreWebView2HistoryChangedEventHandler* on_history = nullptr;
  ICoreWebView2NavigationCompletedEventHandler* on_completed = nullptr;
  ICoreWebView2DOMContentLoadedEventHandler* on_dom_loaded = nullptr;
  ICoreWebView2NewWindowRequestedEventHandler* on_new_window = nullptr;
  ICoreWebView2WebMessageReceivedEventHandler* on_message = nullptr;
  ICoreWebView2WebResourceRequestedEventHandler* on_resource = nullptr;
  ICoreWebView2DownloadStartingEventHandler* on_download = nullptr;
  ICoreWebView2ProcessFailedEventHandler* on_process_failed = nullptr;
  ICoreWebView2ContainsFullScreenElementChangedEventHandler* on_full_screen = nullptr;
  BOOL full_screen = FALSE;
};
// The script plays once per process, whichever web view (a new one after the
// browser process ended) made the first navigation.
bool g_script_started = false;

Environment* g_environment = nullptr;
WebView* g_view = nullptr;

#define SETTING(iface_type, name)                                            \
  vtbl.put_##name = [](iface_type*, BOOL v) -> HRESULT {                    \
    record(std::string("set " #name " ") + (v ? "1" : "0"));                 \
    return S_OK;                                                            \
  }

Settings* make_settings() {
  static ICoreWebView2Settings9Vtbl vtbl;
  fill<1>(vtbl);
  set_unknown(vtbl);
  vtbl.QueryInterface = [](ICoreWebView2Settings9* self, REFIID riid, void** out) -> HRESULT {
    if (IsEqualIID(riid, IID_ICoreWebView2Settings)) { *out = self; return S_OK; }
    if (!newer()) return query(self, riid, out, {});
    return query(self, riid, out, {&IID_ICoreWebView2Settings2, &IID_ICoreWebView2Settings3, &IID_ICoreWebView2Settings4,
                                   &IID_ICoreWebView2Settings5, &IID_ICoreWebView2Settings6, &IID_ICoreWebView2Settings7,
                                   &IID_ICoreWebView2Settings8, &IID_ICoreWebView2Settings9});
  };
  SETTING(ICoreWebView2Settings9, IsScriptEnabled);
  SETTING(ICoreWebView2Settings9, IsWebMessageEnabled);
  SETTING(ICoreWebView2Settings9, AreDefaultScriptDialogsEnabled);
  SETTING(ICoreWebView2Settings9, IsStatusBarEnabled);
  SETTING(ICoreWebView2Settings9, AreDevToolsEnabled);
  SETTING(ICoreWebView2Settings9, AreDefaultContextMenusEnabled);
  SETTING(ICoreWebView2Settings9, AreHostObjectsAllowed);
  SETTING(ICoreWebView2Settings9, IsZoomControlEnabled);
  SETTING(ICoreWebView2Settings9, IsBuiltInErrorPageEnabled);
  SETTING(ICoreWebView2Settings9, AreBrowserAcceleratorKeysEnabled);
  SETTING(ICoreWebView2Settings9, IsPasswordAutosaveEnabled);
  SETTING(ICoreWebView2Settings9, IsGeneralAutofillEnabled);
  SETTING(ICoreWebView2Settings9, IsPinchZoomEnabled);
  SETTING(ICoreWebView2Settings9, IsSwipeNavigationEnabled);
  SETTING(ICoreWebView2Settings9, IsReputationCheckingRequired);
  SETTING(ICoreWebView2Settings9, IsNonClientRegionSupportEnabled);
  vtbl.put_UserAgent = [](ICoreWebView2Settings9*, LPCWSTR v) -> HRESULT {
    record("set UserAgent " + esc(v));
    return S_OK;
  };
  auto* s = new Settings{};
  s->iface.lpVtbl = &vtbl;
  return s;
}

Profile* make_profile() {
  static ICoreWebView2ProfileVtbl vtbl;
  fill<2>(vtbl);
  set_unknown(vtbl);
  vtbl.QueryInterface = [](ICoreWebView2Profile* self, REFIID riid, void** out) -> HRESULT {
    return query(self, riid, out, {&IID_ICoreWebView2Profile});
  };
  vtbl.put_PreferredColorScheme = [](ICoreWebView2Profile*, COREWEBVIEW2_PREFERRED_COLOR_SCHEME v) -> HRESULT {
    record("set PreferredColorScheme " + std::to_string(static_cast<int>(v)));
    return S_OK;
  };
  auto* p = new Profile{};
  p->iface.lpVtbl = &vtbl;
  return p;
}

// ---- event arguments ---------------------------------------------------------

struct NavigationArgs {
  ICoreWebView2NavigationStartingEventArgs iface;
  std::wstring uri;
  BOOL user = FALSE, redirected = FALSE, cancel = FALSE;
  UINT64 id = 0;
};

// Every navigation has one id, from its first NavigationStarting through its
// redirects to its NavigationCompleted; sub-frames' navigations count apart.
UINT64 g_navigations = 0;

NavigationArgs* make_navigation_args(const std::wstring& uri, bool user, bool redirected, UINT64 id) {
  static ICoreWebView2NavigationStartingEventArgsVtbl vtbl;
  static bool ready = false;
  if (!ready) {
    ready = true;
    fill<3>(vtbl);
    set_unknown(vtbl);
    vtbl.QueryInterface = [](ICoreWebView2NavigationStartingEventArgs* self, REFIID riid, void** out) -> HRESULT {
      return query(self, riid, out, {&IID_ICoreWebView2NavigationStartingEventArgs});
    };
    vtbl.get_Uri = [](ICoreWebView2NavigationStartingEventArgs* self, LPWSTR* out) -> HRESULT {
      *out = engine_string(reinterpret_cast<NavigationArgs*>(self)->uri);
      return S_OK;
    };
    vtbl.get_IsUserInitiated = [](ICoreWebView2NavigationStartingEventArgs* self, BOOL* out) -> HRESULT {
      *out = reinterpret_cast<NavigationArgs*>(self)->user;
      return S_OK;
    };
    vtbl.get_IsRedirected = [](ICoreWebView2NavigationStartingEventArgs* self, BOOL* out) -> HRESULT {
      *out = reinterpret_cast<NavigationArgs*>(self)->redirected;
      return S_OK;
    };
    vtbl.get_Cancel = [](ICoreWebView2NavigationStartingEventArgs* self, BOOL* out) -> HRESULT {
      *out = reinterpret_cast<NavigationArgs*>(self)->cancel;
      return S_OK;
    };
    vtbl.put_Cancel = [](ICoreWebView2NavigationStartingEventArgs* self, BOOL v) -> HRESULT {
      reinterpret_cast<NavigationArgs*>(self)->cancel = v;
      return S_OK;
    };
    vtbl.get_NavigationId = [](ICoreWebView2NavigationStartingEventArgs* self, UINT64* out) -> HRESULT {
      *out = reinterpret_cast<NavigationArgs*>(self)->id;
      return S_OK;
    };
  }
  auto* a = new NavigationArgs{};
  a->iface.lpVtbl = &vtbl;
  a->uri = uri;
  a->user = user;
  a->redirected = redirected;
  a->id = id;
  return a;
}

struct ContentArgs {
  ICoreWebView2ContentLoadingEventArgs iface;
  BOOL error_page = FALSE;
  UINT64 navigation = 0;
};

ContentArgs* make_content_args(bool error_page, UINT64 navigation) {
  static ICoreWebView2ContentLoadingEventArgsVtbl vtbl;
  static bool ready = false;
  if (!ready) {
    ready = true;
    fill<14>(vtbl);
    set_unknown(vtbl);
    vtbl.QueryInterface = [](ICoreWebView2ContentLoadingEventArgs* self, REFIID riid, void** out) -> HRESULT {
      return query(self, riid, out, {&IID_ICoreWebView2ContentLoadingEventArgs});
    };
    vtbl.get_IsErrorPage = [](ICoreWebView2ContentLoadingEventArgs* self, BOOL* out) -> HRESULT {
      *out = reinterpret_cast<ContentArgs*>(self)->error_page;
      return S_OK;
    };
    vtbl.get_NavigationId = [](ICoreWebView2ContentLoadingEventArgs* self, UINT64* out) -> HRESULT {
      *out = reinterpret_cast<ContentArgs*>(self)->navigation;
      return S_OK;
    };
  }
  auto* a = new ContentArgs{};
  a->iface.lpVtbl = &vtbl;
  a->error_page = error_page;
  a->navigation = navigation;
  return a;
}

struct SourceArgs {
  ICoreWebView2SourceChangedEventArgs iface;
  BOOL new_document = TRUE;
};

SourceArgs* make_source_args(bool new_document) {
  static ICoreWebView2SourceChangedEventArgsVtbl vtbl;
  static bool ready = false;
  if (!ready) {
    ready = true;
    fill<16>(vtbl);
    set_unknown(vtbl);
    vtbl.QueryInterface = [](ICoreWebView2SourceChangedEventArgs* self, REFIID riid, void** out) -> HRESULT {
      return query(self, riid, out, {&IID_ICoreWebView2SourceChangedEventArgs});
    };
    vtbl.get_IsNewDocument = [](ICoreWebView2SourceChangedEventArgs* self, BOOL* out) -> HRESULT {
      *out = reinterpret_cast<SourceArgs*>(self)->new_document;
      return S_OK;
    };
  }
  auto* a = new SourceArgs{};
  a->iface.lpVtbl = &vtbl;
  a->new_document = new_document;
  return a;
}

struct DomLoadedArgs {
  ICoreWebView2DOMContentLoadedEventArgs iface;
  UINT64 navigation = 0;
};

DomLoadedArgs* make_dom_loaded_args(UINT64 navigation) {
  static ICoreWebView2DOMContentLoadedEventArgsVtbl vtbl;
  static bool ready = false;
  if (!ready) {
    ready = true;
    fill<18>(vtbl);
    set_unknown(vtbl);
    vtbl.QueryInterface = [](ICoreWebView2DOMContentLoadedEventArgs* self, REFIID riid, void** out) -> HRESULT {
      return query(self, riid, out, {&IID_ICoreWebView2DOMContentLoadedEventArgs});
    };
    vtbl.get_NavigationId = [](ICoreWebView2DOMContentLoadedEventArgs* self, UINT64* out) -> HRESULT {
      *out = reinterpret_cast<DomLoadedArgs*>(self)->navigation;
      return S_OK;
    };
  }
  auto* a = new DomLoadedArgs{};
  a->iface.lpVtbl = &vtbl;
  a->navigation = navigation;
  return a;
}

struct CompletedArgs {
  ICoreWebView2NavigationCompletedEventArgs iface;
  BOOL success = TRUE;
  COREWEBVIEW2_WEB_ERROR_STATUS status = COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN;
  UINT64 navigation = 0;
};

CompletedArgs* make_completed_args(bool success, COREWEBVIEW2_WEB_ERROR_STATUS status, UINT64 navigation) {
  static ICoreWebView2NavigationCompletedEventArgsVtbl vtbl;
  static bool ready = false;
  if (!ready) {
    ready = true;
    fill<17>(vtbl);
    set_unknown(vtbl);
    vtbl.QueryInterface = [](ICoreWebView2NavigationCompletedEventArgs* self, REFIID riid, void** out) -> HRESULT {
      return query(self, riid, out, {&IID_ICoreWebView2NavigationCompletedEventArgs});
    };
    vtbl.get_IsSuccess = [](ICoreWebView2NavigationCompletedEventArgs* self, BOOL* out) -> HRESULT {
      *out = reinterpret_cast<CompletedArgs*>(self)->success;
      return S_OK;
    };
    vtbl.get_WebErrorStatus = [](ICoreWebView2NavigationCompletedEventArgs* self,
                                 COREWEBVIEW2_WEB_ERROR_STATUS* out) -> HRESULT {
      *out = reinterpret_cast<CompletedArgs*>(self)->status;
      return S_OK;
    };
    vtbl.get_NavigationId = [](ICoreWebView2NavigationCompletedEventArgs* self, UINT64* out) -> HRESULT {
      *out = reinterpret_cast<CompletedArgs*>(self)->navigation;
      return S_OK;
    };
  }
  auto* a = new CompletedArgs{};
  a->iface.lpVtbl = &vtbl;
  a->success = success;
  a->status = status;
  a->navigation = navigation;
  return a;
}

struct FrameInfo {
  ICoreWebView2FrameInfo2 iface;
  COREWEBVIEW2_FRAME_KIND kind;
};

FrameInfo* make_frame_info(COREWEBVIEW2_FRAME_KIND kind) {
  static ICoreWebView2FrameInfo2Vtbl vtbl;
  static bool ready = false;
  if (!ready) {
    ready = true;
    fill<13>(vtbl);
    set_unknown(vtbl);
    vtbl.QueryInterface = [](ICoreWebView2FrameInfo2* self, REFIID riid, void** out) -> HRESULT {
      return query(self, riid, out, {&IID_ICoreWebView2FrameInfo, &IID_ICoreWebView2FrameInfo2});
    };
    vtbl.get_FrameKind = [](ICoreWebView2FrameInfo2* self, COREWEBVIEW2_FRAME_KIND* out) -> HRESULT {
      *out = reinterpret_cast<FrameInfo*>(self)->kind;
      return S_OK;
    };
  }
  auto* f = new FrameInfo{};
  f->iface.lpVtbl = &vtbl;
  f->kind = kind;
  return f;
}

struct NewWindowArgs {
  ICoreWebView2NewWindowRequestedEventArgs3 iface;
  std::wstring uri;
  BOOL user = FALSE, handled = FALSE;
  ICoreWebView2* new_window = nullptr;
  FrameInfo* frame = nullptr;
};

// `frame`: the asking frame's kind as the runtime reports it; "none" for no record.
NewWindowArgs* make_new_window_args(const std::wstring& uri, bool user, const std::string& frame) {
  using Args = ICoreWebView2NewWindowRequestedEventArgs3;
  static ICoreWebView2NewWindowRequestedEventArgs3Vtbl vtbl;
  static bool ready = false;
  if (!ready) {
    ready = true;
    fill<4>(vtbl);
    set_unknown(vtbl);
    vtbl.QueryInterface = [](Args* self, REFIID riid, void** out) -> HRESULT {
      if (IsEqualIID(riid, IID_ICoreWebView2NewWindowRequestedEventArgs)) { *out = self; return S_OK; }
      if (!newer()) return query(self, riid, out, {});
      return query(self, riid, out, {&IID_ICoreWebView2NewWindowRequestedEventArgs2,
                                     &IID_ICoreWebView2NewWindowRequestedEventArgs3});
    };
    vtbl.get_Uri = [](Args* self, LPWSTR* out) -> HRESULT {
      *out = engine_string(reinterpret_cast<NewWindowArgs*>(self)->uri);
      return S_OK;
    };
    vtbl.put_NewWindow = [](Args* self, ICoreWebView2* v) -> HRESULT {
      reinterpret_cast<NewWindowArgs*>(self)->new_window = v;
      return S_OK;
    };
    vtbl.put_Handled = [](Args* self, BOOL v) -> HRESULT {
      reinterpret_cast<NewWindowArgs*>(self)->handled = v;
      return S_OK;
    };
    vtbl.get_Handled = [](Args* self, BOOL* out) -> HRESULT {
      *out = reinterpret_cast<NewWindowArgs*>(self)->handled;
      return S_OK;
    };
    vtbl.get_IsUserInitiated = [](Args* self, BOOL* out) -> HRESULT {
      *out = reinterpret_cast<NewWindowArgs*>(self)->user;
      return S_OK;
    };
    vtbl.get_OriginalSourceFrameInfo = [](Args* self, ICoreWebView2FrameInfo** out) -> HRESULT {
      FrameInfo* frame = reinterpret_cast<NewWindowArgs*>(self)->frame;
      *out = frame ? reinterpret_cast<ICoreWebView2FrameInfo*>(&frame->iface) : nullptr;
      return S_OK;
    };
  }
  auto* a = new NewWindowArgs{};
  a->iface.lpVtbl = &vtbl;
  a->uri = uri;
  a->user = user;
  if (frame == "iframe") a->frame = make_frame_info(COREWEBVIEW2_FRAME_KIND_IFRAME);
  else if (frame == "unknown") a->frame = make_frame_info(COREWEBVIEW2_FRAME_KIND_UNKNOWN);
  else if (frame != "none") a->frame = make_frame_info(COREWEBVIEW2_FRAME_KIND_MAIN_FRAME);
  return a;
}

// A message the page posted: a string (postMessage('…')), or any other value,
// which the runtime carries as its JSON text only.
struct MessageArgs {
  ICoreWebView2WebMessageReceivedEventArgs iface;
  std::wstring source, text;
  bool is_string = true;
};

MessageArgs* make_message_args(const std::wstring& source, const std::wstring& text, bool is_string) {
  static ICoreWebView2WebMessageReceivedEventArgsVtbl vtbl;
  static bool ready = false;
  if (!ready) {
    ready = true;
    fill<5>(vtbl);
    set_unknown(vtbl);
    vtbl.QueryInterface = [](ICoreWebView2WebMessageReceivedEventArgs* self, REFIID riid, void** out) -> HRESULT {
      return query(self, riid, out, {&IID_ICoreWebView2WebMessageReceivedEventArgs});
    };
    // Each read is logged, so the order in which the host reads a message shows.
    vtbl.get_Source = [](ICoreWebView2WebMessageReceivedEventArgs* self, LPWSTR* out) -> HRESULT {
      record("call WebMessage.get_Source");
      *out = engine_string(reinterpret_cast<MessageArgs*>(self)->source);
      return S_OK;
    };
    // A message posted as another value than a string fails, as the IDL has it.
    vtbl.TryGetWebMessageAsString = [](ICoreWebView2WebMessageReceivedEventArgs* self, LPWSTR* out) -> HRESULT {
      auto* message = reinterpret_cast<MessageArgs*>(self);
      if (!message->is_string) {
        record("call WebMessage.TryGetWebMessageAsString not-a-string hr=E_INVALIDARG");
        *out = nullptr;
        return E_INVALIDARG;
      }
      record("call WebMessage.TryGetWebMessageAsString length=" + std::to_string(message->text.size()));
      *out = engine_string(message->text);
      return S_OK;
    };
    vtbl.get_WebMessageAsJson = [](ICoreWebView2WebMessageReceivedEventArgs* self, LPWSTR* out) -> HRESULT {
      auto* message = reinterpret_cast<MessageArgs*>(self);
      record("call WebMessage.get_WebMessageAsJson");
      // A string's JSON is the string quoted; the double's strings need no escapes.
      *out = engine_string(message->is_string ? L"\"" + message->text + L"\"" : message->text);
      return S_OK;
    };
  }
  auto* a = new MessageArgs{};
  a->iface.lpVtbl = &vtbl;
  a->source = source;
  a->text = text;
  a->is_string = is_string;
  return a;
}

struct Headers {
  ICoreWebView2HttpRequestHeaders iface;
  std::vector<std::pair<std::wstring, std::wstring>> fields;
};
struct Request {
  ICoreWebView2WebResourceRequest iface;
  std::wstring uri;
  Headers* headers;
};

// Header names compare without regard to case, as HTTP has them.
bool same_name(const std::wstring& a, const wchar_t* b) { return b != nullptr && _wcsicmp(a.c_str(), b) == 0; }

Headers* make_headers(const std::vector<std::pair<std::wstring, std::wstring>>& fields) {
  static ICoreWebView2HttpRequestHeadersVtbl vtbl;
  static bool ready = false;
  if (!ready) {
    ready = true;
    fill<15>(vtbl);
    set_unknown(vtbl);
    vtbl.QueryInterface = [](ICoreWebView2HttpRequestHeaders* self, REFIID riid, void** out) -> HRESULT {
      return query(self, riid, out, {&IID_ICoreWebView2HttpRequestHeaders});
    };
    vtbl.Contains = [](ICoreWebView2HttpRequestHeaders* self, LPCWSTR name, BOOL* out) -> HRESULT {
      *out = FALSE;
      for (const auto& field : reinterpret_cast<Headers*>(self)->fields)
        if (same_name(field.first, name)) *out = TRUE;
      return S_OK;
    };
    vtbl.GetHeader = [](ICoreWebView2HttpRequestHeaders* self, LPCWSTR name, LPWSTR* out) -> HRESULT {
      for (const auto& field : reinterpret_cast<Headers*>(self)->fields)
        if (same_name(field.first, name)) {
          *out = engine_string(field.second);
          return S_OK;
        }
      *out = nullptr;
      return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
    };
  }
  auto* h = new Headers{};
  h->iface.lpVtbl = &vtbl;
  h->fields = fields;
  return h;
}
struct ResourceArgs {
  ICoreWebView2WebResourceRequestedEventArgs iface;
  Request* request;
  COREWEBVIEW2_WEB_RESOURCE_CONTEXT context;
  ICoreWebView2WebResourceResponse* response = nullptr;
};

ResourceArgs* make_resource_args(const std::wstring& uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context,
                                 const std::vector<std::pair<std::wstring, std::wstring>>& headers) {
  static ICoreWebView2WebResourceRequestVtbl request_vtbl;
  static ICoreWebView2WebResourceRequestedEventArgsVtbl vtbl;
  static bool ready = false;
  if (!ready) {
    ready = true;
    fill<6>(request_vtbl);
    set_unknown(request_vtbl);
    request_vtbl.QueryInterface = [](ICoreWebView2WebResourceRequest* self, REFIID riid, void** out) -> HRESULT {
      return query(self, riid, out, {&IID_ICoreWebView2WebResourceRequest});
    };
    request_vtbl.get_Uri = [](ICoreWebView2WebResourceRequest* self, LPWSTR* out) -> HRESULT {
      *out = engine_string(reinterpret_cast<Request*>(self)->uri);
      return S_OK;
    };
    request_vtbl.get_Method = [](ICoreWebView2WebResourceRequest*, LPWSTR* out) -> HRESULT {
      *out = engine_string(L"GET");
      return S_OK;
    };
    request_vtbl.get_Headers = [](ICoreWebView2WebResourceRequest* self, ICoreWebView2HttpRequestHeaders** out) -> HRESULT {
      *out = &reinterpret_cast<Request*>(self)->headers->iface;
      return S_OK;
    };
    fill<7>(vtbl);
    set_unknown(vtbl);
    vtbl.QueryInterface = [](ICoreWebView2WebResourceRequestedEventArgs* self, REFIID riid, void** out) -> HRESULT {
      return query(self, riid, out, {&IID_ICoreWebView2WebResourceRequestedEventArgs});
    };
    vtbl.get_Request = [](ICoreWebView2WebResourceRequestedEventArgs* self, ICoreWebView2WebResourceRequest** out) -> HRESULT {
      *out = &reinterpret_cast<ResourceArgs*>(self)->request->iface;
      return S_OK;
    };
    vtbl.put_Response = [](ICoreWebView2WebResourceRequestedEventArgs* self, ICoreWebView2WebResourceResponse* v) -> HRESULT {
      reinterpret_cast<ResourceArgs*>(self)->response = v;
      return S_OK;
    };
    vtbl.get_ResourceContext = [](ICoreWebView2WebResourceRequestedEventArgs* self,
                                  COREWEBVIEW2_WEB_RESOURCE_CONTEXT* out) -> HRESULT {
      *out = reinterpret_cast<ResourceArgs*>(self)->context;
      return S_OK;
    };
  }
  auto* r = new Request{};
  r->iface.lpVtbl = &request_vtbl;
  r->uri = uri;
  r->headers = make_headers(headers);
  auto* a = new ResourceArgs{};
  a->iface.lpVtbl = &vtbl;
  a->request = r;
  a->context = context;
  return a;
}

// A download the double has started: its state and the host's StateChanged
// handler, if it asked for one.
struct DownloadOperation {
  ICoreWebView2DownloadOperation iface;
  COREWEBVIEW2_DOWNLOAD_STATE state = COREWEBVIEW2_DOWNLOAD_STATE_IN_PROGRESS;
  BOOL can_resume = FALSE;
  ICoreWebView2StateChangedEventHandler* on_state = nullptr;
};
std::vector<DownloadOperation*> g_downloads;

DownloadOperation* make_download_operation() {
  static ICoreWebView2DownloadOperationVtbl vtbl;
  static bool ready = false;
  if (!ready) {
    ready = true;
    fill<15>(vtbl);
    set_unknown(vtbl);
    vtbl.QueryInterface = [](ICoreWebView2DownloadOperation* self, REFIID riid, void** out) -> HRESULT {
      return query(self, riid, out, {&IID_ICoreWebView2DownloadOperation});
    };
    vtbl.add_StateChanged = [](ICoreWebView2DownloadOperation* self, ICoreWebView2StateChangedEventHandler* handler,
                               EventRegistrationToken* token) -> HRESULT {
      handler->lpVtbl->AddRef(handler);
      reinterpret_cast<DownloadOperation*>(self)->on_state = handler;
      token->value = 1;
      return S_OK;
    };
    vtbl.get_State = [](ICoreWebView2DownloadOperation* self, COREWEBVIEW2_DOWNLOAD_STATE* out) -> HRESULT {
      *out = reinterpret_cast<DownloadOperation*>(self)->state;
      return S_OK;
    };
    vtbl.get_CanResume = [](ICoreWebView2DownloadOperation* self, BOOL* out) -> HRESULT {
      *out = reinterpret_cast<DownloadOperation*>(self)->can_resume;
      return S_OK;
    };
  }
  auto* d = new DownloadOperation{};
  d->iface.lpVtbl = &vtbl;
  return d;
}

struct DownloadArgs {
  ICoreWebView2DownloadStartingEventArgs iface;
  std::wstring path;
  BOOL handled = FALSE, cancel = FALSE;
  DownloadOperation* operation;
};

DownloadArgs* make_download_args(const std::wstring& path) {
  static ICoreWebView2DownloadStartingEventArgsVtbl vtbl;
  static bool ready = false;
  if (!ready) {
    ready = true;
    fill<8>(vtbl);
    set_unknown(vtbl);
    vtbl.QueryInterface = [](ICoreWebView2DownloadStartingEventArgs* self, REFIID riid, void** out) -> HRESULT {
      return query(self, riid, out, {&IID_ICoreWebView2DownloadStartingEventArgs});
    };
    vtbl.get_DownloadOperation = [](ICoreWebView2DownloadStartingEventArgs* self,
                                    ICoreWebView2DownloadOperation** out) -> HRESULT {
      *out = &reinterpret_cast<DownloadArgs*>(self)->operation->iface;
      return S_OK;
    };
    vtbl.get_ResultFilePath = [](ICoreWebView2DownloadStartingEventArgs* self, LPWSTR* out) -> HRESULT {
      *out = engine_string(reinterpret_cast<DownloadArgs*>(self)->path);
      return S_OK;
    };
    vtbl.put_ResultFilePath = [](ICoreWebView2DownloadStartingEventArgs* self, LPCWSTR v) -> HRESULT {
      reinterpret_cast<DownloadArgs*>(self)->path = v ? v : L"";
      return S_OK;
    };
    vtbl.put_Handled = [](ICoreWebView2DownloadStartingEventArgs* self, BOOL v) -> HRESULT {
      reinterpret_cast<DownloadArgs*>(self)->handled = v;
      return S_OK;
    };
    vtbl.put_Cancel = [](ICoreWebView2DownloadStartingEventArgs* self, BOOL v) -> HRESULT {
      reinterpret_cast<DownloadArgs*>(self)->cancel = v;
      return S_OK;
    };
  }
  auto* a = new DownloadArgs{};
  a->iface.lpVtbl = &vtbl;
  a->path = path;
  a->operation = make_download_operation();
  g_downloads.push_back(a->operation);
  return a;
}

struct ProcessFailedArgs {
  ICoreWebView2ProcessFailedEventArgs2 iface;
  COREWEBVIEW2_PROCESS_FAILED_KIND kind;
  COREWEBVIEW2_PROCESS_FAILED_REASON reason;
};

ProcessFailedArgs* make_process_failed_args(COREWEBVIEW2_PROCESS_FAILED_KIND kind,
                                            COREWEBVIEW2_PROCESS_FAILED_REASON reason) {
  using Args = ICoreWebView2ProcessFailedEventArgs2;
  static ICoreWebView2ProcessFailedEventArgs2Vtbl vtbl;
  static bool ready = false;
  if (!ready) {
    ready = true;
    fill<15>(vtbl);
    set_unknown(vtbl);
    vtbl.QueryInterface = [](Args* self, REFIID riid, void** out) -> HRESULT {
      if (IsEqualIID(riid, IID_ICoreWebView2ProcessFailedEventArgs)) { *out = self; return S_OK; }
      if (!newer()) return query(self, riid, out, {});
      return query(self, riid, out, {&IID_ICoreWebView2ProcessFailedEventArgs2});
    };
    vtbl.get_ProcessFailedKind = [](Args* self, COREWEBVIEW2_PROCESS_FAILED_KIND* out) -> HRESULT {
      *out = reinterpret_cast<ProcessFailedArgs*>(self)->kind;
      return S_OK;
    };
    vtbl.get_Reason = [](Args* self, COREWEBVIEW2_PROCESS_FAILED_REASON* out) -> HRESULT {
      *out = reinterpret_cast<ProcessFailedArgs*>(self)->reason;
      return S_OK;
    };
    vtbl.get_ExitCode = [](Args* self, int* out) -> HRESULT {
      *out = reinterpret_cast<ProcessFailedArgs*>(self)->kind == COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE
                 ? STILL_ACTIVE : 1;
      return S_OK;
    };
  }
  auto* a = new ProcessFailedArgs{};
  a->iface.lpVtbl = &vtbl;
  a->kind = kind;
  a->reason = reason;
  return a;
}

// The kinds and reasons by the names the script uses.
bool process_failed_kind(const std::string& name, COREWEBVIEW2_PROCESS_FAILED_KIND* kind) {
  static const std::pair<const char*, COREWEBVIEW2_PROCESS_FAILED_KIND> kinds[] = {
      {"browser", COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED},
      {"render", COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED},
      {"unresponsive", COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE},
      {"framerender", COREWEBVIEW2_PROCESS_FAILED_KIND_FRAME_RENDER_PROCESS_EXITED},
      {"utility", COREWEBVIEW2_PROCESS_FAILED_KIND_UTILITY_PROCESS_EXITED},
      {"sandbox", COREWEBVIEW2_PROCESS_FAILED_KIND_SANDBOX_HELPER_PROCESS_EXITED},
      {"gpu", COREWEBVIEW2_PROCESS_FAILED_KIND_GPU_PROCESS_EXITED},
      {"plugin", COREWEBVIEW2_PROCESS_FAILED_KIND_PPAPI_PLUGIN_PROCESS_EXITED},
      {"broker", COREWEBVIEW2_PROCESS_FAILED_KIND_PPAPI_BROKER_PROCESS_EXITED},
      {"unknown", COREWEBVIEW2_PROCESS_FAILED_KIND_UNKNOWN_PROCESS_EXITED},
  };
  for (const auto& [n, k] : kinds)
    if (name == n) { *kind = k; return true; }
  return false;
}

COREWEBVIEW2_PROCESS_FAILED_REASON process_failed_reason(const std::string& name,
                                                         COREWEBVIEW2_PROCESS_FAILED_KIND kind) {
  if (kind == COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE) return COREWEBVIEW2_PROCESS_FAILED_REASON_UNRESPONSIVE;
  if (name == "terminated") return COREWEBVIEW2_PROCESS_FAILED_REASON_TERMINATED;
  if (name == "crashed") return COREWEBVIEW2_PROCESS_FAILED_REASON_CRASHED;
  if (name == "oom") return COREWEBVIEW2_PROCESS_FAILED_REASON_OUT_OF_MEMORY;
  if (name == "launch") return COREWEBVIEW2_PROCESS_FAILED_REASON_LAUNCH_FAILED;
  return COREWEBVIEW2_PROCESS_FAILED_REASON_UNEXPECTED;
}

// A dialog of this thread's (a task dialog the host shows), with the texts of
// its parts.
struct FoundTaskDialog {
  HWND hwnd = nullptr;
  std::string texts;
};

std::string caption_of(HWND hwnd) {
  wchar_t text[512] = {};
  GetWindowTextW(hwnd, text, 512);
  return utf8(text);
}

FoundTaskDialog find_task_dialog() {
  FoundTaskDialog found;
  EnumThreadWindows(GetCurrentThreadId(), [](HWND hwnd, LPARAM data) -> BOOL {
    wchar_t cls[64] = {};
    GetClassNameW(hwnd, cls, 64);
    if (!IsWindowVisible(hwnd) || std::wstring(cls) != L"#32770") return TRUE;
    reinterpret_cast<FoundTaskDialog*>(data)->hwnd = hwnd;
    return FALSE;
  }, reinterpret_cast<LPARAM>(&found));
  if (found.hwnd == nullptr) return found;
  found.texts = "title=" + caption_of(found.hwnd);
  EnumChildWindows(found.hwnd, [](HWND child, LPARAM data) -> BOOL {
    const std::string text = caption_of(child);
    if (!text.empty()) reinterpret_cast<FoundTaskDialog*>(data)->texts += "|" + text;
    return TRUE;
  }, reinterpret_cast<LPARAM>(&found));
  return found;
}

// Clicks the dialog's button whose text is one of the names in `labels` ("a|b").
bool click_button(HWND dialog, const std::string& labels) {
  struct Search { std::string labels; HWND button = nullptr; } search{"|" + labels + "|"};
  EnumChildWindows(dialog, [](HWND child, LPARAM data) -> BOOL {
    auto* s = reinterpret_cast<Search*>(data);
    wchar_t cls[32] = {};
    GetClassNameW(child, cls, 32);
    const std::string text = caption_of(child);
    if (lstrcmpiW(cls, L"Button") == 0 && !text.empty() && s->labels.find("|" + text + "|") != std::string::npos) {
      s->button = child;
      return FALSE;
    }
    return TRUE;
  }, reinterpret_cast<LPARAM>(&search));
  if (search.button == nullptr) return false;
  PostMessageW(search.button, BM_CLICK, 0, 0);
  return true;
}

// ---- events -----------------------------------------------------------------

ICoreWebView2* sender() { return reinterpret_cast<ICoreWebView2*>(&g_view->iface); }

// The documents the top frame has shown, each by the name its relay gives it
// on the wire (the double plays the relays: see "$DOC" in run_step).
std::vector<std::string> g_documents;
std::string document_name(std::size_t back) {
  return back < g_documents.size() ? g_documents[g_documents.size() - 1 - back] : std::string("none");
}

// One main-frame navigation, raised as the runtime raises it: NavigationStarting
// (Cancel read once the handlers returned), again for each redirect with the
// same NavigationId and IsRedirected; then, if nothing cancelled it,
// SourceChanged (for another address), ContentLoading of the new document,
// HistoryChanged, DOMContentLoaded (not for an error page) and
// NavigationCompleted; a cancelled one ends with a failed
// NavigationCompleted and the old document stays. The view's address changes
// here only. `force` commits the navigation even where the host cancelled it:
// what the host would see if it let that document in (see run_step).
bool fire_navigation(const std::wstring& first, bool user, const char* from,
                     const std::vector<std::wstring>& redirects = {}, bool force = false, bool error_page = false) {
  const UINT64 id = ++g_navigations;
  std::wstring uri = first;
  bool cancelled = false;
  for (std::size_t hop = 0; hop <= redirects.size() && !cancelled; ++hop) {
    if (hop > 0) uri = redirects[hop - 1];
    NavigationArgs* args = make_navigation_args(uri, user, hop > 0, id);
    if (g_view->on_navigation != nullptr) g_view->on_navigation->lpVtbl->Invoke(g_view->on_navigation, sender(), &args->iface);
    record("event NavigationStarting uri=" + esc(uri.c_str()) + " user=" + (user ? "1" : "0") + " from=" + from +
           " cancel=" + (args->cancel ? "1" : "0") + " navigation=" + std::to_string(id) +
           " redirected=" + (hop > 0 ? "1" : "0") + (force && args->cancel ? " forced=1" : ""));
    cancelled = args->cancel && !force;
  }
  if (cancelled) {
    CompletedArgs* done = make_completed_args(false, COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED, id);
    if (g_view->on_completed != nullptr) g_view->on_completed->lpVtbl->Invoke(g_view->on_completed, sender(), &done->iface);
    record("event NavigationCompleted navigation=" + std::to_string(id) + " success=0 status=cancelled");
    return false;
  }
  if (uri != g_view->source) {
    g_view->source = uri;
    SourceArgs* changed = make_source_args(true);
    if (g_view->on_source != nullptr) g_view->on_source->lpVtbl->Invoke(g_view->on_source, sender(), &changed->iface);
    record("event SourceChanged uri=" + esc(uri.c_str()) + " navigation=" + std::to_string(id));
  }
  g_documents.push_back("d" + std::to_string(g_documents.size() + 1));
  ContentArgs* content = make_content_args(error_page, id);
  if (g_view->on_content != nullptr) g_view->on_content->lpVtbl->Invoke(g_view->on_content, sender(), &content->iface);
  record("event ContentLoading uri=" + esc(g_view->source.c_str()) + " error=" + (error_page ? "1" : "0") +
         " navigation=" + std::to_string(id) + " document=" + g_documents.back());
  if (g_view->on_history != nullptr) g_view->on_history->lpVtbl->Invoke(g_view->on_history, sender(), nullptr);
  record("event HistoryChanged navigation=" + std::to_string(id));
  if (!error_page) {
    DomLoadedArgs* loaded = make_dom_loaded_args(id);
    if (g_view->on_dom_loaded != nullptr)
      g_view->on_dom_loaded->lpVtbl->Invoke(g_view->on_dom_loaded, sender(), &loaded->iface);
    record("event DOMContentLoaded navigation=" + std::to_string(id));
  }
  CompletedArgs* done = make_completed_args(!error_page, error_page ? COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_ABORTED
                                                                    : COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN, id);
  if (g_view->on_completed != nullptr) g_view->on_completed->lpVtbl->Invoke(g_view->on_completed, sender(), &done->iface);
  record("event NavigationCompleted navigation=" + std::to_string(id) + " success=" + (error_page ? "0" : "1"));
  return true;
}

std::string invoke_key() {
  for (const std::wstring& script : g_view->scripts) {
    const std::string text = utf8(script.c_str());
    const std::string marker = "var key = \"";
    const std::size_t at = text.find(marker);
    if (at == std::string::npos) continue;
    const std::size_t end = text.find('"', at + marker.size());
    if (end != std::string::npos) return text.substr(at + marker.size(), end - at - marker.size());
  }
  return "";
}

std::string replace_all(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// The IDL's wildcards over the whole text: "*" any run of characters, "?" one,
// a backslash before either makes it literal.
bool wildcard_match(const std::wstring& pattern, std::size_t p, const std::wstring& text, std::size_t t) {
  while (p < pattern.size()) {
    wchar_t c = pattern[p];
    if (c == L'\\' && p + 1 < pattern.size() && (pattern[p + 1] == L'*' || pattern[p + 1] == L'?')) {
      if (t >= text.size() || text[t] != pattern[p + 1]) return false;
      p += 2, ++t;
    } else if (c == L'*') {
      for (std::size_t rest = t; rest <= text.size(); ++rest)
        if (wildcard_match(pattern, p + 1, text, rest)) return true;
      return false;
    } else if (c == L'?') {
      if (t >= text.size()) return false;
      ++p, ++t;
    } else {
      if (t >= text.size() || text[t] != c) return false;
      ++p, ++t;
    }
  }
  return t == text.size();
}

// A request's URI as filters see it: no fragment, scheme and host in lower
// case, a path of at least "/".
std::wstring normalized_uri(std::wstring uri) {
  if (const std::size_t hash = uri.find(L'#'); hash != std::wstring::npos) uri.erase(hash);
  const std::size_t scheme_end = uri.find(L"://");
  if (scheme_end == std::wstring::npos) return uri;
  std::size_t host_end = uri.find_first_of(L"/?", scheme_end + 3);
  if (host_end == std::wstring::npos) host_end = uri.size();
  for (std::size_t i = 0; i < host_end; ++i) uri[i] = static_cast<wchar_t>(towlower(uri[i]));
  if (host_end == uri.size() || uri[host_end] != L'/') uri.insert(host_end, L"/");
  return uri;
}

bool filter_takes(const WebView& view, const std::wstring& uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) {
  const std::wstring normal = normalized_uri(uri);
  for (const ResourceFilter& f : view.filters) {
    if (f.context != COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL && f.context != context) continue;
    if ((f.kinds & COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_DOCUMENT) == 0) continue;
    if (wildcard_match(f.uri, 0, normal, 0)) return true;
  }
  return false;
}

void fire_resource(const std::wstring& uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context,
                   const std::vector<std::pair<std::wstring, std::wstring>>& headers) {
  const std::string network = "network uri=" + esc(normalized_uri(uri).c_str()) + " context=" + std::to_string(context);
  // Only a filter the host added brings a request to it.
  if (!filter_takes(*g_view, uri, context)) return record(network + " filtered=0");
  // The host is given the URI as the runtime requests it: normalised, with no fragment.
  const std::wstring normal = normalized_uri(uri);
  const std::string asked = normal == uri ? std::string() : " asked=" + esc(uri.c_str());
  ResourceArgs* args = make_resource_args(normal, context, headers);
  if (g_view->on_resource != nullptr) g_view->on_resource->lpVtbl->Invoke(g_view->on_resource, sender(), &args->iface);
  std::string line = "event WebResourceRequested uri=" + esc(normal.c_str()) + " context=" + std::to_string(context);
  if (args->response == nullptr) {
    record(line + " response=none" + asked);
    return record(network + " filtered=1");
  }
  auto* response = reinterpret_cast<Response*>(args->response);
  std::string body;
  if (response->content != nullptr) {
    LARGE_INTEGER zero{};
    IStream_Seek(response->content, zero, STREAM_SEEK_SET, nullptr);
    char buffer[4096];
    ULONG got = 0;
    while (SUCCEEDED(IStream_Read(response->content, buffer, sizeof buffer, &got)) && got > 0) body.append(buffer, got);
  }
  const std::string file = g_log_path + ".body" + std::to_string(++g_bodies);
  if (FILE* f = std::fopen(file.c_str(), "wb")) {
    std::fwrite(body.data(), 1, body.size(), f);
    std::fclose(f);
  }
  record(line + " status=" + std::to_string(response->status) + " reason=" + esc(response->reason.c_str()) +
         " length=" + std::to_string(body.size()) + " body=body" + std::to_string(g_bodies) +
         " headers=" + esc(response->headers.c_str()) + asked);
}

// ---- the script --------------------------------------------------------------

// "style_caption=<0|1> rect=<l> <t> <r> <b> monitor=<l> <t> <r> <b>" of a window.
std::string window_text(HWND window) {
  RECT r{};
  GetWindowRect(window, &r);
  MONITORINFO monitor{};
  monitor.cbSize = sizeof(monitor);
  GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor);
  auto rect = [](const RECT& x) {
    return std::to_string(x.left) + " " + std::to_string(x.top) + " " + std::to_string(x.right) + " " +
           std::to_string(x.bottom);
  };
  const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
  return std::string("style_caption=") + ((style & WS_CAPTION) == WS_CAPTION ? "1" : "0") + " rect=" + rect(r) +
         " monitor=" + rect(monitor.rcMonitor);
}

// The dialog boxes already dismissed: one may still be on screen for a moment.
std::vector<HWND> g_dismissed;

// A visible dialog box (class #32770) of this process not yet dismissed, if there is one.
HWND find_dialog() {
  HWND found = nullptr;
  EnumWindows(
      [](HWND window, LPARAM out) -> BOOL {
        DWORD pid = 0;
        GetWindowThreadProcessId(window, &pid);
        wchar_t name[16] = {};
        GetClassNameW(window, name, 16);
        if (pid == GetCurrentProcessId() && IsWindowVisible(window) && wcscmp(name, L"#32770") == 0 &&
            std::find(g_dismissed.begin(), g_dismissed.end(), window) == g_dismissed.end()) {
          *reinterpret_cast<HWND*>(out) = window;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

// A key press (Shift) or a left click in the middle of the main window, sent
// through the system's input like a device's; waits (half a second at most)
// until the raw input the host registered for is in this thread's queue.
void send_person_input(bool click) {
  std::vector<INPUT> inputs(2);
  if (click) {
    RECT client{};
    HWND parent = g_view->controller->parent;
    GetClientRect(parent, &client);
    POINT centre{(client.left + client.right) / 2, (client.top + client.bottom) / 2};
    ClientToScreen(parent, &centre);
    SetCursorPos(centre.x, centre.y);
    inputs[0].type = inputs[1].type = INPUT_MOUSE;
    inputs[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    inputs[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
  } else {
    inputs[0].type = inputs[1].type = INPUT_KEYBOARD;
    inputs[0].ki.wVk = inputs[1].ki.wVk = VK_SHIFT;
    inputs[0].ki.wScan = inputs[1].ki.wScan = static_cast<WORD>(MapVirtualKeyW(VK_SHIFT, MAPVK_VK_TO_VSC));
    inputs[1].ki.dwFlags = KEYEVENTF_KEYUP;
  }
  const UINT sent = SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
  bool queued = false;
  for (DWORD start = GetTickCount(); !queued && GetTickCount() - start < 500; Sleep(1))
    queued = (HIWORD(GetQueueStatus(QS_RAWINPUT)) & QS_RAWINPUT) != 0;
  record(std::string("input ") + (click ? "click" : "key") + " sent=" + std::to_string(sent) +
         " queued=" + (queued ? "1" : "0") + " foreground=" +
         (GetForegroundWindow() == g_view->controller->parent ? "1" : "0"));
}

std::vector<std::string> g_steps;
std::size_t g_next = 0;
DWORD g_wait_started = 0;

void run_next();

// One step; returns false to be asked again (a wait not yet satisfied).
//   navigate <uri> [user] [redirect=<uri>...] [error] [force]
//                                      a navigation of the main frame (see
//                                      fire_navigation): redirected to each
//                                      redirect= target in turn, ending in an
//                                      error page; force: committed even where the
//                                      host cancels it, for a local document at
//                                      the top, which the host never lets in (the
//                                      one departure from the runtime, marked
//                                      forced=1 in the record)
//   reload [force]                     the page reloads itself: a navigation to
//                                      the view's address
//   framenavigate <uri> [user]         FrameNavigationStarting of a sub-frame
//   newwindow <uri> [user] [frame|unknown|noframe]
//                                      NewWindowRequested (from a sub-frame, from a
//                                      frame of unknown kind, with no frame record)
//   input key|click                    a person's key press or click, through the
//                                      system's input (SendInput); the step ends
//                                      with its raw input queued, unhandled, for
//                                      the window, so the next event overtakes it;
//                                      it waits (5 s at most) for the window to
//                                      be the active one
//   clock <name>                       a line in the record with the tick count
//   message <source> <text>            WebMessageReceived of a string ($KEY: the bridge's
//                                      key; $PAD: 1,100,000 x; $DOC: the name the relay
//                                      of the view's document gives it, $PREVDOC: that of
//                                      the document before it)
//   jsonmessage <source> <json>        WebMessageReceived of another value than a string
//   resource <uri> [ping|script] [Name=value ...]
//                                      a request of the document, its script or a
//                                      link's ping; it reaches the host only through
//                                      a filter that takes it (the IDL's wildcards),
//                                      and goes to the network ("network <uri>")
//                                      when no filter or no response takes it
//   download <path>                    DownloadStarting with a proposed path
//   downloadstate <n> <state>          StateChanged of the n-th download (from 1):
//                                      completed, interrupted (for good) or resumable
//   wait <text>                        until the record holds <text> (5 s at most)
//   move                               the parent window moves
//   close                              the user closes the window
//   mark <text>                        a line in the record
//   processfailed <kind> [reason]      ProcessFailed: browser, render, unresponsive,
//                                      framerender, utility, sandbox, gpu, plugin,
//                                      broker, unknown; reason terminated, crashed,
//                                      oom, launch (else unexpected)
//   taskdialog <label>[|<label>...]    until a task dialog of the host's is up (5 s
//                                      at most): records its texts, clicks the button
//                                      with one of the labels
//   notaskdialog                       records whether a task dialog of the host's is up
//   pause <ms>                         lets that much time pass
//   minimize, restore                  the user minimises the window, restores it
//   logoff                             the session ends (WM_QUERYENDSESSION, WM_ENDSESSION)
//   fullscreen <1|0>                   an element of the page enters or leaves full screen
//   window                             a line with the parent window's style and rectangle
//   newversion                         a runtime update is ready (NewBrowserVersionAvailable)
//   dpi <n>                            the window moves to a monitor of n DPI (WM_DPICHANGED)
//   textscale <percent>                the user picks another Text size (WM_SETTINGCHANGE)
//   dialog                             until a dialog box of this process shows (30 s at
//                                      most): records its owner and thread, dismisses it
// A step written "& <step>" runs in the same turn as the one before it: nothing
// the host posted to its own window in between is handled first (not for wait).
bool run_step(const std::string& step) {
  std::istringstream in(step.rfind("& ", 0) == 0 ? step.substr(2) : step);
  std::string verb, a;
  in >> verb >> a;
  std::string rest;
  std::getline(in, rest);
  if (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
  std::vector<std::string> words;
  {
    std::istringstream split(rest);
    for (std::string w; split >> w;) words.push_back(w);
  }
  auto flag = [&](const char* w) { return std::find(words.begin(), words.end(), w) != words.end(); };
  const bool user = flag("user");
  if (verb == "navigate") {
    std::vector<std::wstring> redirects;
    for (const std::string& w : words)
      if (w.rfind("redirect=", 0) == 0) redirects.push_back(wide(w.substr(9)));
    fire_navigation(wide(a), user, "page", redirects, flag("force"), flag("error"));
  } else if (verb == "reload") {
    fire_navigation(g_view->source, false, "page", {}, a == "force");
  } else if (verb == "framenavigate") {
    NavigationArgs* args = make_navigation_args(wide(a), user, false, ++g_navigations);
    if (g_view->on_frame_navigation != nullptr)
      g_view->on_frame_navigation->lpVtbl->Invoke(g_view->on_frame_navigation, sender(), &args->iface);
    record("event FrameNavigationStarting uri=" + esc(a) + " user=" + (user ? "1" : "0") +
           " cancel=" + (args->cancel ? "1" : "0"));
  } else if (verb == "newwindow") {
    const std::string frame = flag("frame") ? "iframe" : flag("unknown") ? "unknown" : flag("noframe") ? "none" : "main";
    NewWindowArgs* args = make_new_window_args(wide(a), user, frame);
    if (g_view->on_new_window != nullptr)
      g_view->on_new_window->lpVtbl->Invoke(g_view->on_new_window, sender(),
                                            reinterpret_cast<ICoreWebView2NewWindowRequestedEventArgs*>(&args->iface));
    record("event NewWindowRequested uri=" + esc(a) + " user=" + (user ? "1" : "0") + " frame=" + frame +
           " handled=" + (args->handled ? "1" : "0") +
           " newwindow=" + (args->new_window ? "1" : "0"));
  } else if (verb == "message" || verb == "jsonmessage") {
    // $PAD: text past the bridge's limit of a call (1 MiB).
    std::string text = replace_all(rest, "$KEY", invoke_key());
    text = replace_all(replace_all(text, "$PREVDOC", document_name(1)), "$DOC", document_name(0));
    MessageArgs* args =
        make_message_args(wide(a), wide(replace_all(text, "$PAD", std::string(1100000, 'x'))), verb == "message");
    if (g_view->on_message != nullptr) g_view->on_message->lpVtbl->Invoke(g_view->on_message, sender(), &args->iface);
    record("event WebMessageReceived source=" + esc(a) + " view=" + esc(g_view->source.c_str()) +
           (verb == "message" ? "" : " json=1"));
  } else if (verb == "resource") {
    // resource <uri> [ping] [Name=value ...]: the request's context and headers.
    COREWEBVIEW2_WEB_RESOURCE_CONTEXT context = COREWEBVIEW2_WEB_RESOURCE_CONTEXT_DOCUMENT;
    std::vector<std::pair<std::wstring, std::wstring>> headers;
    for (const std::string& word : words) {
      if (word == "ping") context = COREWEBVIEW2_WEB_RESOURCE_CONTEXT_PING;
      else if (word == "script") context = COREWEBVIEW2_WEB_RESOURCE_CONTEXT_SCRIPT;
      else if (const std::size_t eq = word.find('='); eq != std::string::npos)
        headers.emplace_back(wide(word.substr(0, eq)), wide(word.substr(eq + 1)));
    }
    fire_resource(wide(a), context, headers);
  } else if (verb == "download") {
    DownloadArgs* args = make_download_args(wide(a));
    if (g_view->on_download != nullptr) g_view->on_download->lpVtbl->Invoke(g_view->on_download, sender(), &args->iface);
    record("event DownloadStarting path=" + esc(args->path.c_str()) + " handled=" + (args->handled ? "1" : "0") +
           " cancel=" + (args->cancel ? "1" : "0"));
  } else if (verb == "downloadstate") {
    const std::size_t n = std::strtoul(a.c_str(), nullptr, 10);
    if (n == 0 || n > g_downloads.size()) {
      record("bad-step " + esc(step));
      return true;
    }
    DownloadOperation* d = g_downloads[n - 1];
    d->state = rest == "completed" ? COREWEBVIEW2_DOWNLOAD_STATE_COMPLETED : COREWEBVIEW2_DOWNLOAD_STATE_INTERRUPTED;
    d->can_resume = rest == "resumable";
    if (d->on_state != nullptr) d->on_state->lpVtbl->Invoke(d->on_state, &d->iface, nullptr);
    record("event DownloadStateChanged n=" + a + " state=" + rest + " handler=" + (d->on_state ? "1" : "0"));
  } else if (verb == "wait") {
    const std::string text = rest.empty() ? a : a + " " + rest;
    if (g_wait_started == 0) g_wait_started = GetTickCount();
    if (!recorded(text)) {
      if (GetTickCount() - g_wait_started < 5000) return false;
      record("timeout " + text);
    }
    g_wait_started = 0;
  } else if (verb == "move") {
    RECT r{};
    GetWindowRect(g_view->controller->parent, &r);
    SetWindowPos(g_view->controller->parent, nullptr, r.left + 16, r.top + 16, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  } else if (verb == "close") {
    PostMessageW(g_view->controller->parent, WM_CLOSE, 0, 0);
  } else if (verb == "processfailed") {
    COREWEBVIEW2_PROCESS_FAILED_KIND kind;
    if (!process_failed_kind(a, &kind)) {
      record("bad-step " + esc(step));
      return true;
    }
    ProcessFailedArgs* args = make_process_failed_args(kind, process_failed_reason(rest, kind));
    record("event ProcessFailed kind=" + a + " reason=" + std::to_string(static_cast<int>(args->reason)));
    if (g_view->on_process_failed != nullptr)
      g_view->on_process_failed->lpVtbl->Invoke(g_view->on_process_failed, sender(),
                                                reinterpret_cast<ICoreWebView2ProcessFailedEventArgs*>(&args->iface));
  } else if (verb == "taskdialog") {
    if (g_wait_started == 0) g_wait_started = GetTickCount();
    const FoundTaskDialog dialog = find_task_dialog();
    if (dialog.hwnd == nullptr) {
      if (GetTickCount() - g_wait_started < 5000) return false;
      record("timeout taskdialog");
    } else {
      const std::string labels = rest.empty() ? a : a + " " + rest;
      const bool clicked = click_button(dialog.hwnd, labels);
      record("taskdialog " + esc(dialog.texts) + " clicked=" + (clicked ? labels : std::string("none")));
    }
    g_wait_started = 0;
  } else if (verb == "notaskdialog") {
    const FoundTaskDialog dialog = find_task_dialog();
    record(dialog.hwnd == nullptr ? "no taskdialog" : "taskdialog up " + esc(dialog.texts));
  } else if (verb == "pause") {
    if (g_wait_started == 0) g_wait_started = GetTickCount();
    if (GetTickCount() - g_wait_started < static_cast<DWORD>(std::stoul(a))) return false;
    g_wait_started = 0;
  } else if (verb == "minimize" || verb == "restore") {
    record("mark " + verb);
    ShowWindow(g_view->controller->parent, verb == "minimize" ? SW_MINIMIZE : SW_RESTORE);
    record("mark " + verb + " done iconic=" + (IsIconic(g_view->controller->parent) ? "1" : "0"));
  } else if (verb == "logoff") {
    // As Windows ends a session: asked first, then told it ends.
    HWND parent = g_view->controller->parent;
    const LRESULT agreed = SendMessageW(parent, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF);
    record(std::string("mark logoff agreed=") + (agreed ? "1" : "0"));
    SendMessageW(parent, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
    record("mark survived logoff");
  } else if (verb == "fullscreen") {
    g_view->full_screen = a == "1" ? TRUE : FALSE;
    if (g_view->on_full_screen != nullptr)
      g_view->on_full_screen->lpVtbl->Invoke(g_view->on_full_screen, sender(), nullptr);
    record("event ContainsFullScreenElementChanged value=" + a + " " + window_text(g_view->controller->parent));
  } else if (verb == "window") {
    record("window " + window_text(g_view->controller->parent));
  } else if (verb == "newversion") {
    if (g_environment->on_new_version != nullptr)
      g_environment->on_new_version->lpVtbl->Invoke(g_environment->on_new_version, &g_environment->iface, nullptr);
    record("event NewBrowserVersionAvailable");
  } else if (verb == "dpi") {
    // The window moved to a monitor of this DPI: the system's suggested rectangle
    // keeps its top left corner and scales its size.
    HWND parent = g_view->controller->parent;
    RECT r{};
    GetWindowRect(parent, &r);
    const int dpi = std::atoi(a.c_str());
    const int old_dpi = static_cast<int>(GetDpiForWindow(parent));
    RECT suggested{r.left, r.top, r.left + MulDiv(r.right - r.left, dpi, old_dpi), r.top + MulDiv(r.bottom - r.top, dpi, old_dpi)};
    SendMessageW(parent, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
    record("mark dpi " + a);
  } else if (verb == "textscale") {
    // The user picks another Text size: Windows writes the percentage and tells
    // every top-level window that a setting changed.
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Accessibility", 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                        &key, nullptr) == ERROR_SUCCESS) {
      const DWORD percent = static_cast<DWORD>(std::atoi(a.c_str()));
      RegSetValueExW(key, L"TextScaleFactor", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&percent), sizeof percent);
      RegCloseKey(key);
    }
    SendMessageW(g_view->controller->parent, WM_SETTINGCHANGE, 0, 0);
    record("mark textscale " + a);
  } else if (verb == "dialog") {
    // Waits for a dialog box of this process (the shell's, for a hand-off with
    // no program), records who made it and whose it is, and dismisses it.
    if (g_wait_started == 0) g_wait_started = GetTickCount();
    HWND dialog = find_dialog();
    if (dialog == nullptr) {
      if (GetTickCount() - g_wait_started < 30000) return false;
      g_wait_started = 0;
      record("timeout dialog");
      return true;
    }
    g_wait_started = 0;
    const bool ui_thread = GetWindowThreadProcessId(dialog, nullptr) == GetCurrentThreadId();
    record(std::string("dialog owner_is_window=") + (GetWindow(dialog, GW_OWNER) == g_view->controller->parent ? "1" : "0") +
           " ui_thread=" + (ui_thread ? "1" : "0"));
    g_dismissed.push_back(dialog);
    PostMessageW(dialog, WM_COMMAND, IDOK, 0);
    PostMessageW(dialog, WM_CLOSE, 0, 0);
  } else if (verb == "input") {
    // The person acts once the window is on screen and in front (under Wine a
    // window not yet activated gets no raw input).
    if (GetForegroundWindow() != g_view->controller->parent) {
      if (g_wait_started == 0) g_wait_started = GetTickCount();
      if (GetTickCount() - g_wait_started < 5000) return false;
    }
    g_wait_started = 0;
    send_person_input(a == "click");
  } else if (verb == "clock") {
    record("clock " + a + " " + std::to_string(GetTickCount()));
  } else if (verb == "mark") {
    record("mark " + a + (rest.empty() ? "" : " " + rest));
  } else if (!verb.empty()) {
    record("bad-step " + esc(step));
  }
  return true;
}

void run_next() {
  if (g_next >= g_steps.size()) return;
  while (g_next < g_steps.size()) {
    if (!run_step(g_steps[g_next])) {
      Sleep(5);
      break;
    }
    ++g_next;
    if (g_next >= g_steps.size() || g_steps[g_next].rfind("& ", 0) != 0) break;
  }
  later(run_next);
}

void start_script() {
  if (g_script_started) return;
  g_script_started = true;
  std::ifstream in(env("SANVIR_DOUBLE_SCRIPT"));
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line[0] != '#') g_steps.push_back(line);
  }
  later(run_next);
}

// ---- web view, controller, environment -----------------------------------------

WebView* make_web_view(Controller* controller) {
  static ICoreWebView2_22Vtbl vtbl;
  fill<9>(vtbl);
  set_unknown(vtbl);
  vtbl.QueryInterface = [](ICoreWebView2_22* self, REFIID riid, void** out) -> HRESULT {
    if (IsEqualIID(riid, IID_ICoreWebView2)) return query(self, riid, out, {&IID_ICoreWebView2});
    if (!newer()) return query(self, riid, out, {});
    return query(self, riid, out,
                 {&IID_ICoreWebView2_2, &IID_ICoreWebView2_3, &IID_ICoreWebView2_4, &IID_ICoreWebView2_5,
                  &IID_ICoreWebView2_6, &IID_ICoreWebView2_7, &IID_ICoreWebView2_8, &IID_ICoreWebView2_9,
                  &IID_ICoreWebView2_10, &IID_ICoreWebView2_11, &IID_ICoreWebView2_12, &IID_ICoreWebView2_13,
                  &IID_ICoreWebView2_14, &IID_ICoreWebView2_15, &IID_ICoreWebView2_16, &IID_ICoreWebView2_17,
                  &IID_ICoreWebView2_18, &IID_ICoreWebView2_19, &IID_ICoreWebView2_20, &IID_ICoreWebView2_21,
                  &IID_ICoreWebView2_22});
  };
  vtbl.get_Settings = [](ICoreWebView2_22* self, ICoreWebView2Settings** out) -> HRESULT {
    *out = reinterpret_cast<ICoreWebView2Settings*>(&reinterpret_cast<WebView*>(self)->settings->iface);
    return S_OK;
  };
  vtbl.get_Source = [](ICoreWebView2_22* self, LPWSTR* out) -> HRESULT {
    *out = engine_string(reinterpret_cast<WebView*>(self)->source);
    return S_OK;
  };
  vtbl.Navigate = [](ICoreWebView2_22*, LPCWSTR uri) -> HRESULT {
    record("call Navigate " + esc(uri));
    std::wstring target = uri ? uri : L"";
    later([target] {
      // A navigation the host asks for through the API counts as user-initiated.
      fire_navigation(target, true, "Navigate");
      start_script();
    });
    return S_OK;
  };
#define ADD_HANDLER(event, field, type)                                                             \
  vtbl.add_##event = [](ICoreWebView2_22* self, type* handler, EventRegistrationToken* token) -> HRESULT { \
    record("call add_" #event);                                                                     \
    handler->lpVtbl->AddRef(handler);                                                               \
    reinterpret_cast<WebView*>(self)->field = handler;                                              \
    token->value = 1;                                                                               \
    return S_OK;                                                                                    \
  }
  ADD_HANDLER(NavigationStarting, on_navigation, ICoreWebView2NavigationStartingEventHandler);
  ADD_HANDLER(FrameNavigationStarting, on_frame_navigation, ICoreWebView2NavigationStartingEventHandler);
  ADD_HANDLER(ContentLoading, on_content, ICoreWebView2ContentLoadingEventHandler);
  ADD_HANDLER(SourceChanged, on_source, ICoreWebView2SourceChangedEventHandler);
  ADD_HANDLER(HistoryChanged, on_history, ICoreWebView2HistoryChangedEventHandler);
  ADD_HANDLER(NavigationCompleted, on_completed, ICoreWebView2NavigationCompletedEventHandler);
  ADD_HANDLER(DOMContentLoaded, on_dom_loaded, ICoreWebView2DOMContentLoadedEventHandler);
  ADD_HANDLER(NewWindowRequested, on_new_window, ICoreWebView2NewWindowRequestedEventHandler);
  ADD_HANDLER(WebMessageReceived, on_message, ICoreWebView2WebMessageReceivedEventHandler);
  ADD_HANDLER(WebResourceRequested, on_resource, ICoreWebView2WebResourceRequestedEventHandler);
  ADD_HANDLER(DownloadStarting, on_download, ICoreWebView2DownloadStartingEventHandler);
  ADD_HANDLER(ProcessFailed, on_process_failed, ICoreWebView2ProcessFailedEventHandler);
  ADD_HANDLER(ContainsFullScreenElementChanged, on_full_screen, ICoreWebView2ContainsFullScreenElementChangedEventHandler);
#undef ADD_HANDLER
  vtbl.AddScriptToExecuteOnDocumentCreated = [](ICoreWebView2_22* self, LPCWSTR script,
                                                ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) -> HRESULT {
    auto* view = reinterpret_cast<WebView*>(self);
    view->scripts.emplace_back(script ? script : L"");
    const std::size_t id = view->scripts.size();
    record("call AddScriptToExecuteOnDocumentCreated id=" + std::to_string(id) +
           " length=" + std::to_string(view->scripts.back().size()));
    if (handler == nullptr) return S_OK;
    handler->lpVtbl->AddRef(handler);
    later([handler, id] {
      const HRESULT hr = mode("fail-script") ? E_INVALIDARG : S_OK;
      record("done AddScriptToExecuteOnDocumentCreated id=" + std::to_string(id) + " hr=" + std::to_string(hr));
      const std::wstring name = std::to_wstring(id);
      handler->lpVtbl->Invoke(handler, hr, SUCCEEDED(hr) ? name.c_str() : nullptr);
      handler->lpVtbl->Release(handler);
    });
    return S_OK;
  };
  vtbl.Reload = [](ICoreWebView2_22* self) -> HRESULT {
    record("call Reload");
    std::wstring target = reinterpret_cast<WebView*>(self)->source;
    later([target] { fire_navigation(target, true, "Reload"); });
    return S_OK;
  };
  vtbl.PostWebMessageAsJson = [](ICoreWebView2_22*, LPCWSTR json) -> HRESULT {
    record("call PostWebMessageAsJson " + esc(json));
    return S_OK;
  };
  vtbl.PostWebMessageAsString = [](ICoreWebView2_22* self, LPCWSTR text) -> HRESULT {
    record("call PostWebMessageAsString " + esc(text));
    // The message reaches the view's document, whichever that is now; the
    // document it names (the relay's "doc") is that one, another, or none.
    const std::string body = utf8(text);
    const std::string marker = "\"doc\":\"";
    std::string names = "none";
    if (const std::size_t at = body.find(marker); at != std::string::npos) {
      const std::size_t end = body.find('"', at + marker.size());
      names = body.substr(at + marker.size(), end - at - marker.size()) == document_name(0) ? "own" : "other";
    }
    record("delivered view=" + esc(reinterpret_cast<WebView*>(self)->source.c_str()) + " document=" + document_name(0) +
           " names=" + names);
    return S_OK;
  };
  vtbl.AddWebResourceRequestedFilter = [](ICoreWebView2_22* self, LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT c) -> HRESULT {
    record("call AddWebResourceRequestedFilter " + esc(uri) + " context=" + std::to_string(c));
    // This older form covers the document's own requests only.
    reinterpret_cast<WebView*>(self)->filters.push_back(
        {uri ? uri : L"", c, COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_DOCUMENT});
    return S_OK;
  };
  vtbl.AddWebResourceRequestedFilterWithRequestSourceKinds =
      [](ICoreWebView2_22* self, LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT c,
         COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS kinds) -> HRESULT {
    if (kinds == 0) return E_INVALIDARG;
    reinterpret_cast<WebView*>(self)->filters.push_back({uri ? uri : L"", c, kinds});
    record("call AddWebResourceRequestedFilterWithRequestSourceKinds " + esc(uri) + " context=" + std::to_string(c) +
           " kinds=" + std::to_string(static_cast<unsigned>(kinds)));
    return S_OK;
  };
  vtbl.get_ContainsFullScreenElement = [](ICoreWebView2_22* self, BOOL* out) -> HRESULT {
    *out = reinterpret_cast<WebView*>(self)->full_screen;
    return S_OK;
  };
  vtbl.get_Profile = [](ICoreWebView2_22* self, ICoreWebView2Profile** out) -> HRESULT {
    *out = &reinterpret_cast<WebView*>(self)->profile->iface;
    return S_OK;
  };
  auto* v = new WebView{};
  v->iface.lpVtbl = &vtbl;
  v->settings = make_settings();
  v->profile = make_profile();
  v->controller = controller;
  return v;
}

Controller* make_controller(HWND parent) {
  static ICoreWebView2Controller3Vtbl vtbl;
  fill<10>(vtbl);
  set_unknown(vtbl);
  vtbl.QueryInterface = [](ICoreWebView2Controller3* self, REFIID riid, void** out) -> HRESULT {
    if (IsEqualIID(riid, IID_ICoreWebView2Controller)) return query(self, riid, out, {&IID_ICoreWebView2Controller});
    return query(self, riid, out, newer() ? std::initializer_list<const IID*>{&IID_ICoreWebView2Controller2,
                                                                              &IID_ICoreWebView2Controller3}
                                          : std::initializer_list<const IID*>{});
  };
  vtbl.put_IsVisible = [](ICoreWebView2Controller3*, BOOL v) -> HRESULT {
    record(std::string("call put_IsVisible ") + (v ? "1" : "0"));
    return S_OK;
  };
  vtbl.put_Bounds = [](ICoreWebView2Controller3* self, RECT r) -> HRESULT {
    RECT client{};
    GetClientRect(reinterpret_cast<Controller*>(self)->parent, &client);
    const bool whole = EqualRect(&r, &client);
    record("call put_Bounds " + std::to_string(r.left) + " " + std::to_string(r.top) + " " + std::to_string(r.right) +
           " " + std::to_string(r.bottom) + " client=" + (whole ? "1" : "0"));
    return S_OK;
  };
  vtbl.MoveFocus = [](ICoreWebView2Controller3*, COREWEBVIEW2_MOVE_FOCUS_REASON reason) -> HRESULT {
    record("call MoveFocus " + std::to_string(reason));
    return S_OK;
  };
  vtbl.NotifyParentWindowPositionChanged = [](ICoreWebView2Controller3*) -> HRESULT {
    record("call NotifyParentWindowPositionChanged");
    return S_OK;
  };
  vtbl.Close = [](ICoreWebView2Controller3* self) -> HRESULT {
    record("call Close");
    auto* closing = reinterpret_cast<Controller*>(self);
    if (closing->closed) return S_OK;
    closing->closed = true;
    g_closed = true;
    // The web view lets go of the host's handlers and raises no event after
    // this; a handler the host still holds a reference to shows in the audit.
    WebView* view = reinterpret_cast<Controller*>(self)->view;
    int released = 0, held = 0;
    auto let_go = [&](auto*& handler) {
      if (handler == nullptr) return;
      ++released;
      if (handler->lpVtbl->Release(handler) != 0) ++held;
      handler = nullptr;
    };
    let_go(view->on_navigation);
    let_go(view->on_frame_navigation);
    let_go(view->on_content);
    let_go(view->on_source);
    let_go(view->on_history);
    let_go(view->on_completed);
    let_go(view->on_dom_loaded);
    let_go(view->on_new_window);
    let_go(view->on_message);
    let_go(view->on_resource);
    let_go(view->on_download);
    let_go(view->on_full_screen);
    let_go(view->on_process_failed);
    record("audit close handlers_released=" + std::to_string(released) + " held_by_host=" + std::to_string(held));
    return S_OK;
  };
  vtbl.get_CoreWebView2 = [](ICoreWebView2Controller3* self, ICoreWebView2** out) -> HRESULT {
    *out = reinterpret_cast<ICoreWebView2*>(&reinterpret_cast<Controller*>(self)->view->iface);
    (*out)->lpVtbl->AddRef(*out);
    return S_OK;
  };
  vtbl.get_ParentWindow = [](ICoreWebView2Controller3* self, HWND* out) -> HRESULT {
    *out = reinterpret_cast<Controller*>(self)->parent;
    return S_OK;
  };
  vtbl.put_ShouldDetectMonitorScaleChanges = [](ICoreWebView2Controller3*, BOOL v) -> HRESULT {
    record(std::string("set ShouldDetectMonitorScaleChanges ") + (v ? "1" : "0"));
    return S_OK;
  };
  vtbl.put_RasterizationScale = [](ICoreWebView2Controller3*, double scale) -> HRESULT {
    char text[32];
    std::snprintf(text, sizeof text, "%.4f", scale);
    record(std::string("set RasterizationScale ") + text);
    return S_OK;
  };
  vtbl.put_DefaultBackgroundColor = [](ICoreWebView2Controller3*, COREWEBVIEW2_COLOR c) -> HRESULT {
    record("set DefaultBackgroundColor a=" + std::to_string(c.A) + " r=" + std::to_string(c.R) + " g=" +
           std::to_string(c.G) + " b=" + std::to_string(c.B));
    return S_OK;
  };
  auto* c = new Controller{};
  c->iface.lpVtbl = &vtbl;
  c->parent = parent;
  c->view = make_web_view(c);
  static int controllers = 0;
  const std::string n = std::to_string(++controllers);
  count_references(&c->iface, "controller" + n);
  count_references(&c->view->iface, "webview" + n);
  return c;
}

Environment* make_environment() {
  static ICoreWebView2EnvironmentVtbl vtbl;
  fill<11>(vtbl);
  set_unknown(vtbl);
  vtbl.QueryInterface = [](ICoreWebView2Environment* self, REFIID riid, void** out) -> HRESULT {
    return query(self, riid, out, {&IID_ICoreWebView2Environment});
  };
  vtbl.CreateCoreWebView2Controller = [](ICoreWebView2Environment*, HWND parent,
                                         ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) -> HRESULT {
    record(std::string("call CreateCoreWebView2Controller parent_is_window=") + (IsWindow(parent) ? "1" : "0") +
           " parent_visible=" + (IsWindowVisible(parent) ? "1" : "0"));
    if (mode("hold-controller")) {
      // Creation never completes; the user closes the window meanwhile.
      record("controller held");
      PostMessageW(parent, WM_CLOSE, 0, 0);
      return S_OK;
    }
    // fail-controller=N: the first N creations complete with a passing failure;
    // invalid-state-controller: every one with ERROR_INVALID_STATE (another
    // instance holds the profile with other options).
    static int attempts = 0;
    ++attempts;
    HRESULT failure = S_OK;
    if (mode("invalid-state-controller")) failure = HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
    const std::string modes = env("SANVIR_DOUBLE_MODE");
    if (const std::size_t at = modes.find("fail-controller="); at != std::string::npos &&
        attempts <= std::atoi(modes.c_str() + at + 16))
      failure = E_FAIL;
    handler->lpVtbl->AddRef(handler);
    if (FAILED(failure)) {
      later([handler, failure] {
        record("failed CreateCoreWebView2Controller hr=" + std::to_string(failure));
        handler->lpVtbl->Invoke(handler, failure, nullptr);
        handler->lpVtbl->Release(handler);
      });
      return S_OK;
    }
    later([handler, parent] {
      Controller* controller = make_controller(parent);
      g_view = controller->view;
      record("done CreateCoreWebView2Controller");
      handler->lpVtbl->Invoke(handler, S_OK, reinterpret_cast<ICoreWebView2Controller*>(&controller->iface));
      handler->lpVtbl->Release(handler);
    });
    return S_OK;
  };
  vtbl.CreateWebResourceResponse = [](ICoreWebView2Environment*, IStream* content, int status, LPCWSTR reason,
                                      LPCWSTR headers, ICoreWebView2WebResourceResponse** out) -> HRESULT {
    static ICoreWebView2WebResourceResponseVtbl response_vtbl;
    static bool ready = false;
    if (!ready) {
      ready = true;
      fill<12>(response_vtbl);
      set_unknown(response_vtbl);
      response_vtbl.QueryInterface = [](ICoreWebView2WebResourceResponse* self, REFIID riid, void** o) -> HRESULT {
        return query(self, riid, o, {&IID_ICoreWebView2WebResourceResponse});
      };
    }
    auto* r = new Response{};
    r->iface.lpVtbl = &response_vtbl;
    r->content = content;
    if (content != nullptr) IStream_AddRef(content);
    r->status = status;
    r->reason = reason ? reason : L"";
    r->headers = headers ? headers : L"";
    *out = &r->iface;
    return S_OK;
  };
  vtbl.add_NewBrowserVersionAvailable = [](ICoreWebView2Environment* self,
                                           ICoreWebView2NewBrowserVersionAvailableEventHandler* handler,
                                           EventRegistrationToken* token) -> HRESULT {
    record("call add_NewBrowserVersionAvailable");
    handler->lpVtbl->AddRef(handler);
    reinterpret_cast<Environment*>(self)->on_new_version = handler;
    token->value = 1;
    return S_OK;
  };
  vtbl.get_BrowserVersionString = [](ICoreWebView2Environment*, LPWSTR* out) -> HRESULT {
    *out = engine_string(L"131.0.2903.112");
    return S_OK;
  };
  auto* e = new Environment{};
  e->iface.lpVtbl = &vtbl;
  static int environments = 0;
  count_references(&e->iface, "environment" + std::to_string(++environments));
  return e;
}

std::string options_text(IUnknown* options) {
  if (options == nullptr) return "options=none";
  std::string out;
  ICoreWebView2EnvironmentOptions* base = nullptr;
  if (SUCCEEDED(options->lpVtbl->QueryInterface(options, IID_ICoreWebView2EnvironmentOptions,
                                                reinterpret_cast<void**>(&base))) && base != nullptr) {
    LPWSTR arguments = nullptr, language = nullptr, target = nullptr;
    base->lpVtbl->get_AdditionalBrowserArguments(base, &arguments);
    base->lpVtbl->get_Language(base, &language);
    base->lpVtbl->get_TargetCompatibleBrowserVersion(base, &target);
    out += "arguments=" + esc(arguments) + "|language=" + esc(language) + "|target=" + esc(target);
    for (LPWSTR s : {arguments, language, target}) CoTaskMemFree(s);
    base->lpVtbl->Release(base);
  }
  ICoreWebView2EnvironmentOptions6* six = nullptr;
  if (SUCCEEDED(options->lpVtbl->QueryInterface(options, IID_ICoreWebView2EnvironmentOptions6,
                                                reinterpret_cast<void**>(&six))) && six != nullptr) {
    BOOL extensions = TRUE;
    six->lpVtbl->get_AreBrowserExtensionsEnabled(six, &extensions);
    out += std::string("|extensions=") + (extensions ? "1" : "0");
    six->lpVtbl->Release(six);
  } else {
    out += "|extensions=unknown";
  }
  return out;
}

std::string module_path() {
  HMODULE self = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&module_path), &self);
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(self, path, MAX_PATH);
  return esc(path);
}

}  // namespace

// The runtime's entry point, as Microsoft's loader calls it.
extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE CreateWebViewEnvironmentWithOptionsInternal(
    bool check_running_instance, int runtime_type, PCWSTR user_data_folder, IUnknown* options,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
  g_log_path = env("SANVIR_DOUBLE_LOG");
  g_ui_thread = GetCurrentThreadId();
  // Completions and events run from this module after the entry has returned;
  // Microsoft's loader frees the module it loaded once the entry returns, so the
  // module keeps itself loaded, as the runtime's client library does.
  HMODULE self = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                     reinterpret_cast<LPCWSTR>(&CreateWebViewEnvironmentWithOptionsInternal), &self);
  PWSTR aumid = nullptr;
  record("process aumid=" + (SUCCEEDED(GetCurrentProcessExplicitAppUserModelID(&aumid)) ? esc(aumid) : std::string("none")));
  CoTaskMemFree(aumid);
  const DWORD attributes = user_data_folder ? GetFileAttributesW(user_data_folder) : INVALID_FILE_ATTRIBUTES;
  record("entry dll=" + module_path() + " check=" + (check_running_instance ? "1" : "0") +
         " runtime_type=" + std::to_string(runtime_type) + " udf=" + esc(user_data_folder) +
         " udf_is_folder=" + ((attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) ? "1" : "0"));
  record("options " + options_text(options));
  if (g_closed.exchange(false)) {
    // A new engine after the host closed its controller (its browser process
    // ended): the host may only go on with none of the closed engine's objects
    // held, so no call can reach them; calls on the new one count afresh.
    write_line("audit restart " + reference_text());
  }
  if (handler == nullptr) return E_POINTER;
  handler->lpVtbl->AddRef(handler);
  auto complete = [handler] {
    const HRESULT hr = mode("fail-environment") ? E_FAIL : S_OK;
    // A new environment for each creation, as the runtime makes one.
    if (SUCCEEDED(hr)) g_environment = make_environment();
    record("done environment hr=" + std::to_string(hr));
    handler->lpVtbl->Invoke(handler, hr, SUCCEEDED(hr) ? &g_environment->iface : nullptr);
    handler->lpVtbl->Release(handler);
  };
  later(complete);
  return S_OK;
}

extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE DllCanUnloadNow() { return S_FALSE; }

// At the end of the process: every reference the host took on the engine's
// objects has been given back.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_DETACH && !g_counted.empty()) write_line("audit exit " + reference_text());
  return TRUE;
}
