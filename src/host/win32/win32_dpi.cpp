/*
 * Declares the process's DPI awareness and answers DPI, frame and metric questions on Windows
 * versions that differ in what they export. Newer functions are looked up by name at run time, and
 * where one is missing the code falls back to an older call. DPI queries narrow the same way, from
 * window to monitor to system to kBaseDpi, so they never return 0. Awareness has to be declared
 * before the first window or DPI query, since Windows scales its answers to suit an unaware
 * process. WindowDpi keeps the DPI that its size limits are computed from.
 */
#include "host/win32/win32_dpi.hpp"

#include <windows.h>
#include <shellscalingapi.h>

namespace sanvir {
namespace {

// Gives null for a missing module or export, which callers take as the sign to use their fallback.
// Fn must match the export's real signature, because the cast checks nothing.
template <class Fn>
Fn lookup(HMODULE module, const char* name) {
  return module != nullptr ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name))) : nullptr;
}

HMODULE user32() {
  static const HMODULE module = GetModuleHandleW(L"user32.dll");
  return module;
}

// shcore.dll exists from Windows 8.1 on; it stays loaded for the process.
HMODULE shcore() {
  static const HMODULE module = LoadLibraryExW(L"shcore.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  return module;
}

// The last resort of the DPI queries: the system-wide value, then the screen device context's
// horizontal resolution, then kBaseDpi.
unsigned system_dpi() {
  using GetDpiForSystemFn = UINT(WINAPI*)();
  static const auto get_dpi = lookup<GetDpiForSystemFn>(user32(), "GetDpiForSystem");
  if (get_dpi != nullptr)
    if (const UINT dpi = get_dpi(); dpi > 0) return dpi;
  HDC screen = GetDC(nullptr);
  const int dpi = screen != nullptr ? GetDeviceCaps(screen, LOGPIXELSX) : 0;
  if (screen != nullptr) ReleaseDC(nullptr, screen);
  return dpi > 0 ? static_cast<unsigned>(dpi) : kBaseDpi;
}

}  // namespace

const char* dpi_awareness_name(DpiAwareness awareness) {
  switch (awareness) {
    case DpiAwareness::PerMonitorV2: return "per-monitor-v2";
    case DpiAwareness::PerMonitor: return "per-monitor";
    case DpiAwareness::System: return "system";
    case DpiAwareness::AlreadySet: return "already-set";
    case DpiAwareness::Unaware: return "unaware";
  }
  return "?";
}

// Fills in only the calls this Windows exports; the others stay empty, and declare_dpi_awareness
// skips them.
DpiAwarenessCalls system_dpi_awareness_calls() {
  using SetContextFn = BOOL(WINAPI*)(DPI_AWARENESS_CONTEXT);
  using SetProcessAwarenessFn = HRESULT(WINAPI*)(PROCESS_DPI_AWARENESS);
  using SetAwareFn = BOOL(WINAPI*)();
  DpiAwarenessCalls calls;
  if (auto set_context = lookup<SetContextFn>(user32(), "SetProcessDpiAwarenessContext")) {
    calls.per_monitor_v2 = [set_context]() -> DWORD {
      if (set_context(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2)) return ERROR_SUCCESS;
      const DWORD error = GetLastError();
      // A failure that left no error code must not be returned as ERROR_SUCCESS, which would be
      // read as v2 awareness being set.
      return error != ERROR_SUCCESS ? error : ERROR_GEN_FAILURE;
    };
  }
  if (auto set_awareness = lookup<SetProcessAwarenessFn>(shcore(), "SetProcessDpiAwareness"))
    calls.per_monitor = [set_awareness] { return set_awareness(PROCESS_PER_MONITOR_DPI_AWARE); };
  if (auto set_aware = lookup<SetAwareFn>(user32(), "SetProcessDPIAware")) calls.system = set_aware;
  return calls;
}

// Tries the most capable mode first. Access denied means the awareness was already fixed, for
// instance by a manifest, so weaker calls are not tried; any other failure moves on. If v2 gives
// ERROR_INVALID_PARAMETER and the next call S_OK, the result is PerMonitor.
DpiAwareness declare_dpi_awareness(const DpiAwarenessCalls& calls) {
  if (calls.per_monitor_v2) {
    const DWORD error = calls.per_monitor_v2();
    if (error == ERROR_SUCCESS) return DpiAwareness::PerMonitorV2;
    if (error == ERROR_ACCESS_DENIED) return DpiAwareness::AlreadySet;
    // ERROR_INVALID_PARAMETER: a system that does not know the v2 context.
  }
  if (calls.per_monitor) {
    const HRESULT result = calls.per_monitor();
    if (SUCCEEDED(result)) return DpiAwareness::PerMonitor;
    if (result == E_ACCESSDENIED) return DpiAwareness::AlreadySet;
  }
  if (calls.system && calls.system()) return DpiAwareness::System;
  return DpiAwareness::Unaware;
}

DpiAwareness declare_dpi_awareness() { return declare_dpi_awareness(system_dpi_awareness_calls()); }

unsigned monitor_dpi(HMONITOR monitor) {
  using GetDpiForMonitorFn = HRESULT(WINAPI*)(HMONITOR, MONITOR_DPI_TYPE, UINT*, UINT*);
  static const auto get_dpi = lookup<GetDpiForMonitorFn>(shcore(), "GetDpiForMonitor");
  UINT x = 0, y = 0;
  // Wine answers S_OK with 0 here; that is no DPI either.
  if (monitor != nullptr && get_dpi != nullptr && SUCCEEDED(get_dpi(monitor, MDT_EFFECTIVE_DPI, &x, &y)) && x > 0)
    return x;
  return system_dpi();
}

unsigned window_dpi(HWND window) {
  using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
  static const auto get_dpi = lookup<GetDpiForWindowFn>(user32(), "GetDpiForWindow");
  if (get_dpi != nullptr)
    if (const UINT dpi = get_dpi(window); dpi > 0) return dpi;
  // Reached when the function is missing or gives 0, as it does for an invalid window.
  return monitor_dpi(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST));
}

unsigned primary_monitor_dpi() { return monitor_dpi(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY)); }

// Grows a client rectangle at the origin to its outer rectangle and returns the difference per
// side. A client of 800 by 600 that becomes (-8, -31, 808, 608) gives 8, 31, 8 and 8. Without the
// per-DPI function, `dpi` has no effect on the result.
FrameInsets overlapped_frame(PixelSize client, unsigned dpi) {
  using AdjustForDpiFn = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
  static const auto adjust_for_dpi = lookup<AdjustForDpiFn>(user32(), "AdjustWindowRectExForDpi");
  RECT r{0, 0, client.width, client.height};
  const BOOL adjusted = adjust_for_dpi != nullptr ? adjust_for_dpi(&r, WS_OVERLAPPEDWINDOW, FALSE, 0, dpi)
                                                  : AdjustWindowRect(&r, WS_OVERLAPPEDWINDOW, FALSE);
  if (!adjusted) return {};
  return FrameInsets{-r.left, -r.top, r.right - client.width, r.bottom - client.height};
}

int system_metric_for_dpi(int index, unsigned dpi) {
  using GetMetricForDpiFn = int(WINAPI*)(int, UINT);
  static const auto get_metric = lookup<GetMetricForDpiFn>(user32(), "GetSystemMetricsForDpi");
  return get_metric != nullptr ? get_metric(index, dpi) : GetSystemMetrics(index);
}

// The minimum content size is scaled to pixels at the current DPI before the frame is measured, as
// both must be in the same pixels. Only the minimum tracking size is written; the other limits
// stay as they came.
void WindowDpi::limit(MINMAXINFO& limits) const {
  const double scale = scale_for_dpi(dpi_);
  const PixelSize client = to_physical(min_content_.width, min_content_.height, scale);
  const PixelSize min = minimum_outer_size(min_content_.width, min_content_.height, scale,
                                           overlapped_frame(client, dpi_));
  limits.ptMinTrackSize.x = min.width;
  limits.ptMinTrackSize.y = min.height;
}

double text_scale_factor() {
  DWORD percent = 100, size = sizeof(percent);
  if (RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Accessibility", L"TextScaleFactor", RRF_RT_REG_DWORD,
                   nullptr, &percent, &size) != ERROR_SUCCESS)
    return 1.0;
  // Keeps the factor between 1.0 and 2.25 whatever the registry holds: 150 gives 1.5, 300 gives
  // 2.25.
  if (percent < 100) percent = 100;
  if (percent > 225) percent = 225;
  return percent / 100.0;
}

// Display and text scaling multiply: twice kBaseDpi with a text scale of 1.5 gives 3.0. A DPI of 0
// counts as kBaseDpi.
double rasterization_scale(unsigned dpi, double text_scale) {
  return static_cast<double>(dpi > 0 ? dpi : kBaseDpi) / kBaseDpi * text_scale;
}

void WindowDpi::change(HWND window, WPARAM wparam, LPARAM lparam) {
  // The x and y DPI are the same on Windows. The new DPI is taken first: moving the
  // window asks for its limits, and the old minimum would hold a window moved to a
  // lower DPI at the old, larger size.
  if (const unsigned dpi = LOWORD(wparam); dpi > 0) dpi_ = dpi;
  // The suggested rectangle is the outer window in screen coordinates, so width and height are
  // differences of its edges. With none given, only the stored DPI changes.
  if (const auto* suggested = reinterpret_cast<const RECT*>(lparam)) {
    SetWindowPos(window, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                 suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

}  // namespace sanvir
