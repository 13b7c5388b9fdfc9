// What Windows reports for placing a window: the primary monitor's work area and
// scale, and the frame of a standard overlapped window. The arithmetic itself is
// the portable one (window/placement.hpp).
#pragma once

#include <windows.h>

#include "window/main_window_spec.hpp"
#include "window/placement.hpp"

namespace sanvir {

struct Placement {
  PixelRect work;     // the primary monitor's work area (its whole area if that cannot be read)
  double scale = 1;   // the monitor's DPI / 96
  FrameInsets frame;  // AdjustWindowRect(WS_OVERLAPPEDWINDOW, no menu) for the client size
  PixelSize client;   // physical client size
  PixelSize outer;
  PixelPoint origin;  // top-left corner that centres the window in `work`
};

Placement place_centred(LogicalSize content);

// The monitor's DPI / 96 for the monitor holding `window` (the system DPI as a fallback).
double window_scale(HWND window);

FrameInsets overlapped_frame(PixelSize client);

}  // namespace sanvir
