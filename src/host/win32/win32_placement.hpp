// What Windows reports for placing a window: the primary monitor's work area and
// DPI, and the frame of a standard overlapped window at that DPI. The arithmetic
// itself is the portable one (window/placement.hpp).
#pragma once

#include <windows.h>

#include "shell/main_window_spec.hpp"
#include "window/placement.hpp"

namespace sanvir {

struct Placement {
  PixelRect work;     // the primary monitor's work area (its whole area if that cannot be read)
  unsigned dpi = 96;  // the primary monitor's DPI, which the new window is shown at
  double scale = 1;   // dpi / 96
  FrameInsets frame;  // AdjustWindowRectExForDpi(WS_OVERLAPPEDWINDOW, no menu) at that DPI
  PixelSize client;   // physical client size
  PixelSize outer;    // as centring counts it (the frame above the client area only)
  PixelSize window;   // the size the window is created with: the client framed on every side
  PixelPoint origin;  // top-left corner that centres the window in `work`
};

Placement place_centred(LogicalSize content);

}  // namespace sanvir
