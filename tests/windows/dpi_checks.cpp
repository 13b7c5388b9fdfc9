// DPI checks of the Windows host, run under Wine by tests/windows/run at the
// prefix's DPI (96 and 144): the awareness declaration and its fallbacks, a window
// placed, limited and moved by the main window's own code, and the default icon.
// Prints "PASS <name>" / "FAIL <name>: <why>", and "FACT <name> <values>" for the
// runner, which compares them with the DPI and the X server. With "dpi-change
// <dpi>" it instead moves the running application's window to that DPI.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "shell/default_icon.hpp"
#include "host/win32/win32_placement.hpp"
#include "host/win32/win32_dpi.hpp"
#include "host/win32/win32_window.hpp"

namespace {

using sanvir::DpiAwareness;

int failures = 0;

void report(bool ok, const std::string& name, const std::string& why = {}) {
  if (ok) {
    std::printf("PASS %s\n", name.c_str());
  } else {
    ++failures;
    std::printf("FAIL %s: %s\n", name.c_str(), why.c_str());
  }
  std::fflush(stdout);
}

std::string size_text(long w, long h) { return std::to_string(w) + "x" + std::to_string(h); }
std::string rect_text(const RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + " " + size_text(r.right - r.left, r.bottom - r.top);
}

// The declaration against stand-ins of the three system calls: which are tried, in
// which order, and where it stops.
void check_awareness_fallbacks() {
  constexpr long kMissing = 0x7fffffff;
  struct Case {
    const char* name;
    long v2, per_monitor, system;  // each call's result, or kMissing when the system lacks it
    DpiAwareness want;
    const char* tried;
  };
  const Case cases[] = {
      {"v2_accepted", ERROR_SUCCESS, S_OK, TRUE, DpiAwareness::PerMonitorV2, "v2"},
      // Wine, and Windows 10 before 1703: the v2 context is refused as unknown.
      {"v2_refused_then_per_monitor", ERROR_INVALID_PARAMETER, S_OK, TRUE, DpiAwareness::PerMonitor, "v2 pm"},
      {"v2_missing_then_per_monitor", kMissing, S_OK, TRUE, DpiAwareness::PerMonitor, "pm"},
      {"v2_finds_it_already_set", ERROR_ACCESS_DENIED, S_OK, TRUE, DpiAwareness::AlreadySet, "v2"},
      {"per_monitor_finds_it_already_set", ERROR_INVALID_PARAMETER, E_ACCESSDENIED, TRUE, DpiAwareness::AlreadySet,
       "v2 pm"},
      {"per_monitor_fails_then_system", ERROR_INVALID_PARAMETER, E_INVALIDARG, TRUE, DpiAwareness::System,
       "v2 pm sys"},
      {"windows_7_gets_system_awareness", kMissing, kMissing, TRUE, DpiAwareness::System, "sys"},
      {"nothing_succeeds", kMissing, kMissing, FALSE, DpiAwareness::Unaware, "sys"},
      {"nothing_there", kMissing, kMissing, kMissing, DpiAwareness::Unaware, ""},
  };
  std::string wrong;
  for (const Case& c : cases) {
    std::string tried;
    auto note = [&tried](const char* call) { tried += tried.empty() ? call : std::string(" ") + call; };
    sanvir::DpiAwarenessCalls calls;
    if (c.v2 != kMissing) calls.per_monitor_v2 = [&, r = c.v2] { note("v2"); return static_cast<DWORD>(r); };
    if (c.per_monitor != kMissing)
      calls.per_monitor = [&, r = c.per_monitor] { note("pm"); return static_cast<HRESULT>(r); };
    if (c.system != kMissing) calls.system = [&, r = c.system] { note("sys"); return static_cast<BOOL>(r); };
    const DpiAwareness got = sanvir::declare_dpi_awareness(calls);
    if (got != c.want || tried != c.tried)
      wrong += std::string(c.name) + ": " + sanvir::dpi_awareness_name(got) + " after [" + tried + "]; ";
  }
  report(wrong.empty(), "dpi_awareness_fallbacks", wrong);
}

// The main window's minimum and DPI handling on a plain window of the same style.
sanvir::WindowDpi* window_dpi_state = nullptr;

LRESULT CALLBACK check_window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (window_dpi_state != nullptr) {
    if (message == WM_GETMINMAXINFO) {
      window_dpi_state->limit(*reinterpret_cast<MINMAXINFO*>(lparam));
      return 0;
    }
    if (message == WM_DPICHANGED) {
      window_dpi_state->change(hwnd, wparam, lparam);
      return 0;
    }
  }
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

SIZE client_size(HWND hwnd) {
  RECT r{};
  GetClientRect(hwnd, &r);
  return SIZE{r.right - r.left, r.bottom - r.top};
}

SIZE window_size(HWND hwnd) {
  RECT r{};
  GetWindowRect(hwnd, &r);
  return SIZE{r.right - r.left, r.bottom - r.top};
}

// Shrinks the window far below any minimum; what is left is the enforced minimum.
void shrink(HWND hwnd) { SetWindowPos(hwnd, nullptr, 0, 0, 50, 50, SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE); }

// The window size the minimum client area gives at `dpi`, framed at that DPI.
sanvir::PixelSize minimum_window_at(unsigned dpi) {
  const auto client = sanvir::to_physical(400.0, 600.0, sanvir::scale_for_dpi(dpi));
  return sanvir::framed_size(client, sanvir::overlapped_frame(client, dpi));
}

// The rectangle Windows suggests for the window at `dpi`: `width` x `height`
// logical pixels framed at that DPI, with its top-left corner at `at`.
RECT suggested_rect(POINT at, double width, double height, unsigned dpi) {
  const auto client = sanvir::to_physical(width, height, sanvir::scale_for_dpi(dpi));
  const auto size = sanvir::framed_size(client, sanvir::overlapped_frame(client, dpi));
  return RECT{at.x, at.y, at.x + size.width, at.y + size.height};
}

void check_window(const sanvir::Placement& place) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = check_window_proc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = CreateSolidBrush(RGB(15, 53, 58));
  wc.lpszClassName = L"SanvirDpiCheck";
  RegisterClassExW(&wc);
  sanvir::WindowDpi dpi(place.dpi, sanvir::LogicalSize{400.0, 600.0});
  window_dpi_state = &dpi;
  // Created as the main window is: at the centred origin, with the framed size.
  HWND hwnd = CreateWindowExW(0, wc.lpszClassName, L"DPI check", WS_OVERLAPPEDWINDOW | WS_VISIBLE, place.origin.x,
                              place.origin.y, place.window.width, place.window.height, nullptr, nullptr,
                              wc.hInstance, nullptr);
  if (hwnd == nullptr) return report(false, "dpi_check_window_created");
  std::printf("FACT window_dpi %u\n", sanvir::window_dpi(hwnd));
  const SIZE client = client_size(hwnd);
  RECT outer{};
  GetWindowRect(hwnd, &outer);
  std::printf("FACT window_client %ld %ld\n", client.cx, client.cy);
  std::printf("FACT window_origin %ld %ld\n", outer.left, outer.top);

  shrink(hwnd);
  const SIZE smallest = client_size(hwnd);
  std::printf("FACT min_client %ld %ld\n", smallest.cx, smallest.cy);

  // A move to a monitor of another DPI: the window takes the suggested rectangle,
  // down to a lower DPI at the minimum size (which the old, larger minimum would
  // refuse) and up to a higher one, after which the minimum is the higher DPI's.
  const unsigned lower = place.dpi > 96 ? 96 : 72, higher = place.dpi * 5 / 4;
  struct Move {
    const char* name;
    unsigned dpi;
    RECT suggested;
  };
  const Move moves[] = {
      {"dpi_change_down_takes_the_suggested_rectangle", lower, suggested_rect({40, 30}, 400.0, 600.0, lower)},
      {"dpi_change_up_takes_the_suggested_rectangle", higher, suggested_rect({10, 20}, 560.0, 700.0, higher)},
  };
  for (const Move& move : moves) {
    RECT suggested = move.suggested;
    SendMessageW(hwnd, WM_DPICHANGED, MAKEWPARAM(move.dpi, move.dpi), reinterpret_cast<LPARAM>(&suggested));
    RECT now{};
    GetWindowRect(hwnd, &now);
    report(EqualRect(&now, &move.suggested) != FALSE, move.name,
           rect_text(now) + " (suggested " + rect_text(move.suggested) + ")");
  }
  shrink(hwnd);
  const SIZE min_after = window_size(hwnd);
  const auto want = minimum_window_at(higher);
  report(min_after.cx == want.width && min_after.cy == want.height, "minimum_follows_the_new_dpi",
         size_text(min_after.cx, min_after.cy) + " not " + size_text(want.width, want.height));
  window_dpi_state = nullptr;
  DestroyWindow(hwnd);
}

void check_icon(const char* dump_path) {
  auto icon = sanvir::load_default_icon();
  if (!icon) return report(false, "default_icon_loads", "no icon from the embedded group");
  if (FILE* f = std::fopen(dump_path, "wb")) {
    std::fwrite(icon->rgba.data(), 1, icon->rgba.size(), f);
    std::fclose(f);
  }
  std::printf("FACT icon %u %u\n", icon->width, icon->height);
}

// Moves the running application's window as Windows does when it reaches a
// monitor of `dpi`: WM_DPICHANGED with its content framed at that DPI, where it is.
int change_running_window(unsigned dpi) {
  HWND running = FindWindowW(sanvir::kWindowClass, nullptr);
  if (running == nullptr) {
    report(false, "real_window_found");
    return 1;
  }
  RECT before{};
  GetWindowRect(running, &before);
  const RECT wanted = suggested_rect({before.left, before.top}, 1280.0, 820.0, dpi);
  // The rectangle lives in the window's process, as it does when Windows sends it.
  DWORD pid = 0;
  GetWindowThreadProcessId(running, &pid);
  HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_WRITE, FALSE, pid);
  void* remote = process != nullptr ? VirtualAllocEx(process, nullptr, sizeof(RECT), MEM_COMMIT, PAGE_READWRITE) : nullptr;
  if (remote == nullptr || !WriteProcessMemory(process, remote, &wanted, sizeof(wanted), nullptr)) {
    report(false, "real_window_takes_the_suggested_rectangle", "cannot place the rectangle in its process");
    return 1;
  }
  SendMessageW(running, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(remote));
  VirtualFreeEx(process, remote, 0, MEM_RELEASE);
  CloseHandle(process);
  RECT now{};
  GetWindowRect(running, &now);
  report(EqualRect(&now, &wanted) != FALSE, "real_window_takes_the_suggested_rectangle",
         rect_text(now) + " (suggested " + rect_text(wanted) + ")");
  const SIZE client = client_size(running);
  std::printf("FACT client %ld %ld\n", client.cx, client.cy);
  return failures == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  // First, as in the application: before this process has any window.
  const DpiAwareness declared = sanvir::declare_dpi_awareness();
  if (argc > 2 && std::strcmp(argv[1], "dpi-change") == 0) return change_running_window(std::atoi(argv[2]));
  std::printf("FACT awareness %s\n", sanvir::dpi_awareness_name(declared));
  const DPI_AWARENESS now = GetAwarenessFromDpiAwarenessContext(GetThreadDpiAwarenessContext());
  report(now == DPI_AWARENESS_PER_MONITOR_AWARE, "process_is_per_monitor_dpi_aware",
         std::string(sanvir::dpi_awareness_name(declared)) + ", awareness " + std::to_string(static_cast<int>(now)));

  check_awareness_fallbacks();

  const auto place = sanvir::place_centred({1280.0, 820.0});
  std::printf("FACT dpi %u\n", place.dpi);
  std::printf("FACT frame %d %d %d %d\n", place.frame.left, place.frame.top, place.frame.right, place.frame.bottom);
  RECT framed{0, 0, place.client.width, place.client.height};
  AdjustWindowRectExForDpi(&framed, WS_OVERLAPPEDWINDOW, FALSE, 0, place.dpi);
  report(place.frame.left == -framed.left && place.frame.top == -framed.top &&
             place.outer.width == framed.right - framed.left && place.outer.height == place.client.height - framed.top,
         "placement_frame_is_the_one_at_the_monitor_dpi",
         "frame " + std::to_string(place.frame.left) + " " + std::to_string(place.frame.top) + " outer " +
             size_text(place.outer.width, place.outer.height));
  check_window(place);
  check_icon(argc > 1 ? argv[1] : "icon.rgba");
  return failures == 0 ? 0 : 1;
}
