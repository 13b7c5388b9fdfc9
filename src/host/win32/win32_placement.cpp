/*
 * Turns a logical content size into a new window's pixel size and position, each step feeding the
 * next: DPI, scale, client, frame, then the centred origin.
 */
#include "host/win32/win32_placement.hpp"

#include <windows.h>

#include "host/win32/win32_dpi.hpp"

namespace sanvir {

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
  p.dpi = monitor_dpi(primary);
  p.scale = scale_for_dpi(p.dpi);
  // At 144 DPI the scale is 1.5, so 800 by 600 logical becomes 1200 by 900 pixels.
  p.client = to_physical(content.width, content.height, p.scale);
  p.frame = overlapped_frame(p.client, p.dpi);
  p.outer = outer_size(p.client, p.frame);
  p.window = framed_size(p.client, p.frame);
  p.origin = centre_in(p.work, p.outer);
  return p;
}

}  // namespace sanvir
