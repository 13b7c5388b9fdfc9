#include "host/win32/win32_shell.hpp"

#include <windows.h>
#include <knownfolders.h>
#include <objbase.h>
#include <shlobj.h>

#include <cstdio>
#include <filesystem>

#include "bridge/shell_bridge.hpp"
#include "host/win32/win32_missing_runtime_dialog.hpp"
#include "host/win32/win32_opener.hpp"
#include "shell/default_icon.hpp"
#include "support/text_win32.hpp"
#include "host/win32/win32_webview2_loader.hpp"
#include "host/win32/win32_window.hpp"
#include "product/main_window.hpp"
#include "support/task_pool.hpp"

namespace sanvir {
namespace {

constexpr UINT kReadyMessage = WM_APP + 100;
constexpr UINT kTaskMessage = WM_APP + 101;  // carries a std::function<void()>* (owned by the receiver)
constexpr const wchar_t* kTaskWindowClass = L"SanvirTasks";

// A window message, unlike a thread message, survives modal loops (a shell
// message box, the engine's creation pump) that run while it waits.
LRESULT CALLBACK task_window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == kTaskMessage) {
    std::unique_ptr<std::function<void()>> task(reinterpret_cast<std::function<void()>*>(lparam));
    if (*task) (*task)();
    return 0;
  }
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

// The hooks' opener: a navigation decision's hand-off (open_url_detached) is
// launched on a thread of its own (ShellOpener::open_url_detached), since
// ShellExecuteExW may block or show a dialog, which neither an engine handler nor
// the UI thread may wait on. The decision is already made and its outcome is
// dropped anyway.
class PostedOpener final : public ExternalOpener {
 public:
  explicit PostedOpener(std::shared_ptr<ExternalOpener> opener) : opener_(std::move(opener)) {}
  OpenResult open_url(std::string_view target, std::optional<std::string_view> program) override {
    return opener_->open_url(target, program);
  }
  OpenResult reveal_item_in_dir(const std::vector<std::string>& paths) override {
    return opener_->reveal_item_in_dir(paths);
  }
  void open_url_detached(std::string_view target) override {
    opener_->open_url_detached(target);
  }

 private:
  std::shared_ptr<ExternalOpener> opener_;
};

// An icon handle from the default window icon's RGBA pixels (kept for the
// process: every window created without an icon of its own shows it).
HICON icon_from_rgba(const RgbaImage& image) {
  if (image.width == 0 || image.height == 0) return nullptr;
  BITMAPV5HEADER header{};
  header.bV5Size = sizeof(header);
  header.bV5Width = static_cast<LONG>(image.width);
  header.bV5Height = -static_cast<LONG>(image.height);
  header.bV5Planes = 1;
  header.bV5BitCount = 32;
  header.bV5Compression = BI_BITFIELDS;
  header.bV5RedMask = 0x00FF0000;
  header.bV5GreenMask = 0x0000FF00;
  header.bV5BlueMask = 0x000000FF;
  header.bV5AlphaMask = 0xFF000000;
  void* bits = nullptr;
  HDC screen = GetDC(nullptr);
  HBITMAP colour = CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS, &bits, nullptr, 0);
  if (screen) ReleaseDC(nullptr, screen);
  if (colour == nullptr) return nullptr;
  auto* out = static_cast<std::uint8_t*>(bits);
  for (std::size_t i = 0; i + 3 < image.rgba.size(); i += 4) {
    out[i] = image.rgba[i + 2];
    out[i + 1] = image.rgba[i + 1];
    out[i + 2] = image.rgba[i];
    out[i + 3] = image.rgba[i + 3];
  }
  HBITMAP mask = CreateBitmap(static_cast<int>(image.width), static_cast<int>(image.height), 1, 1, nullptr);
  ICONINFO info{};
  info.fIcon = TRUE;
  info.hbmColor = colour;
  info.hbmMask = mask;
  HICON icon = mask ? CreateIconIndirect(&info) : nullptr;
  DeleteObject(colour);
  if (mask) DeleteObject(mask);
  return icon;
}

// FOLDERID_LocalAppData\<identifier>; empty when the known folder cannot be had
// (the engine then uses its own default location).
std::wstring profile_folder(const std::string& identifier) {
  PWSTR base = nullptr;
  std::wstring folder;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &base)) && base != nullptr)
    folder = std::wstring(base) + L"\\" + widen(identifier);
  if (base != nullptr) CoTaskMemFree(base);
  return folder;
}

bool is_folder(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// CreateDirectoryW for `path` and, where it reports a missing path, for its
// parents first. The code is Windows' own, so the text names the real cause (the
// C runtime's errno values that std::filesystem reports here are not Windows codes).
DWORD create_folder_tree(const std::wstring& path) {
  if (CreateDirectoryW(path.c_str(), nullptr)) return ERROR_SUCCESS;
  DWORD code = GetLastError();
  if (code == ERROR_PATH_NOT_FOUND || code == ERROR_FILE_NOT_FOUND) {
    const std::wstring parent = std::filesystem::path(path).parent_path().wstring();
    if (parent.empty() || parent == path) return code;
    if (const DWORD up = create_folder_tree(parent); up != ERROR_SUCCESS) return up;
    if (CreateDirectoryW(path.c_str(), nullptr)) return ERROR_SUCCESS;
    code = GetLastError();
  }
  // Made meanwhile by someone else, or a drive root: a folder is all that is asked for.
  return is_folder(path) ? ERROR_SUCCESS : code;
}

}  // namespace

Result<void> create_folder_with_parents(const std::wstring& path) {
  // Only a path that cannot be queried is created; whatever is there is left as it is.
  if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) return {};
  if (const DWORD code = create_folder_tree(path); code != ERROR_SUCCESS) return fail(os_error_text(code));
  return {};
}

Win32Shell::Win32Shell()
    : HostShell(std::make_shared<ShellOpener>()), hooks_opener_(std::make_shared<PostedOpener>(opener())) {}

Win32Shell::~Win32Shell() {
  close_all_windows();
  if (tasks_ != nullptr) DestroyWindow(tasks_);
  if (icon_ != nullptr) DestroyIcon(icon_);
}

Result<void> Win32Shell::build(AppBuilder builder, std::shared_ptr<const AppContext> context) {
  keep(std::move(builder), std::move(context));
  ui_thread_ = GetCurrentThreadId();
  // The engine's callbacks arrive through this thread's message loop, in a
  // single-threaded apartment.
  if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return fail("failed to initialise COM");
  if (this->context().default_window_icon) icon_ = icon_from_rgba(*this->context().default_window_icon);

  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = Win32Window::window_proc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hIcon = icon_;
  wc.hIconSm = icon_;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  // The colour shown before the first page paints.
  wc.hbrBackground = CreateSolidBrush(RGB(kBackground.r, kBackground.g, kBackground.b));
  wc.lpszClassName = kWindowClass;
  if (RegisterClassExW(&wc) == 0) return fail("failed to register the window class: " + os_error_text(GetLastError()));
  WNDCLASSEXW tasks{};
  tasks.cbSize = sizeof(tasks);
  tasks.lpfnWndProc = task_window_proc;
  tasks.hInstance = GetModuleHandleW(nullptr);
  tasks.lpszClassName = kTaskWindowClass;
  if (RegisterClassExW(&tasks) == 0) return fail("failed to register the window class: " + os_error_text(GetLastError()));
  tasks_ = CreateWindowExW(0, kTaskWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr),
                           nullptr);
  if (tasks_ == nullptr) return fail("failed to create window");

  auto bridge = build_page_bridge(this->builder(), this->context());
  if (!bridge) return std::unexpected(bridge.error());
  bridge_ = std::move(*bridge);
  return {};
}

int Win32Shell::run() {
  // The loader is asked once, as the loop starts, whether a runtime is there.
  (void)WebView2Loader::instance();
  runtime_probed_ = true;
  PostThreadMessageW(ui_thread_, kReadyMessage, 0, 0);
  set_running(true);
  MSG msg;
  BOOL got;
  while ((got = GetMessageW(&msg, nullptr, 0, 0)) != 0) {
    if (got == -1) {
      set_running(false);
      return 1;
    }
    if (msg.hwnd == nullptr && msg.message == kReadyMessage) {
      if (!run_setup()) {
        set_running(false);
        return 1;
      }
      continue;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  set_running(false);
  // Hand-offs run on threads of their own, which end with the process.
  if (auto* shell_opener = dynamic_cast<ShellOpener*>(opener().get())) (void)shell_opener->wait_for_hand_offs(10000);
  return static_cast<int>(msg.wParam);
}

Result<std::unique_ptr<HostWindow>> Win32Shell::make_window(const MainWindowSpec& spec) {
  if (!WebView2Loader::instance().available_version()) {
    show_missing_runtime_dialog(*opener());
    return fail("failed to create webview: " + system_message(ERROR_FILE_NOT_FOUND) +
                " (no WebView2 Runtime was found)");
  }
  const std::wstring folder = profile_folder(context().identity.identifier);
  if (!folder.empty()) {
    if (auto made = create_folder_with_parents(folder); !made) return std::unexpected(made.error());
  }
  auto window = Win32Window::create(*this, spec, folder);
  if (!window) return std::unexpected(window.error());
  // Closed by the user while the engine was starting: nothing to keep, and the
  // application ends as it does whenever its last window closes.
  if ((*window)->closed()) return std::unique_ptr<HostWindow>();
  return std::unique_ptr<HostWindow>(std::move(*window));
}

Result<void> Win32Shell::navigate(HostWindow& window, std::string_view url) {
  auto* w = dynamic_cast<Win32Window*>(&window);
  if (w == nullptr) return fail("the window has no web view");
  if (GetCurrentThreadId() == ui_thread_) {
    w->load(url);
    return {};
  }
  // From another thread the load is carried to the window's thread.
  auto* text = new std::string(url);
  if (!PostMessageW(w->hwnd(), kLoadUrlMessage, 0, reinterpret_cast<LPARAM>(text))) {
    delete text;
    return fail("the window has gone");
  }
  return {};
}

void Win32Shell::post_task(std::function<void()> task) {
  auto* posted = new std::function<void()>(std::move(task));
  if (tasks_ == nullptr || !PostMessageW(tasks_, kTaskMessage, 0, reinterpret_cast<LPARAM>(posted))) delete posted;
}

void Win32Shell::end_loop() { PostQuitMessage(0); }

}  // namespace sanvir
