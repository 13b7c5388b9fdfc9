#include "host/win32/win32_placement.hpp"

#include <windows.h>
#include <shellscalingapi.h>

namespace sanvir {
namespace {

using GetDpiForMonitorFn = HRESULT(WINAPI*)(HMONITOR, MONITOR_DPI_TYPE, UINT*, UINT*);

// shcore.dll exists from Windows 8.1 on; looked up at run time so the exe also
// starts where it does not.
double monitor_scale(HMONITOR monitor) {
  static const GetDpiForMonitorFn get_dpi = [] {
    HMODULE shcore = LoadLibraryExW(L"shcore.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    return shcore ? reinterpret_cast<GetDpiForMonitorFn>(reinterpret_cast<void*>(GetProcAddress(shcore, "GetDpiForMonitor")))
                  : GetDpiForMonitorFn{nullptr};
  }();
  UINT x = 0, y = 0;
  if (monitor != nullptr && get_dpi != nullptr && SUCCEEDED(get_dpi(monitor, MDT_EFFECTIVE_DPI, &x, &y)) && x > 0)
    return x / 96.0;
  HDC screen = GetDC(nullptr);
  const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 96;
  if (screen) ReleaseDC(nullptr, screen);
  return (dpi > 0 ? dpi : 96) / 96.0;
}

}  // namespace

FrameInsets overlapped_frame(PixelSize client) {
  RECT r{0, 0, client.width, client.height};
  if (!AdjustWindowRect(&r, WS_OVERLAPPEDWINDOW, FALSE)) return {};
  return FrameInsets{-r.left, -r.top, r.right - client.width, r.bottom - client.height};
}

double window_scale(HWND window) {
  return monitor_scale(MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY));
}

Placement place_centred(LogicalSize content) {
  Placement p;
  HMONITOR primary = MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
  MONITORINFO info{};
  info.cbSize = sizeof(info);
  if (primary != nullptr && GetMonitorInfoW(primary, &info)) {
    p.work = PixelRect{info.rcWork.left, info.rcWork.top, info.rcWork.right, info.rcWork.bottom};
  } else {
    p.work = PixelRect{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  }
  p.scale = monitor_scale(primary);
  p.client = to_physical(content.width, content.height, p.scale);
  p.frame = overlapped_frame(p.client);
  p.outer = outer_size(p.client, p.frame);
  p.origin = centre_in(p.work, p.outer);
  return p;
}

}  // namespace sanvir
