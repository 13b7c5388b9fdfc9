// Window placement arithmetic shared by both hosts: logical to physical sizes,
// centring on the primary monitor's work area, and the minimum outer size.
#pragma once

#include <cstdint>

namespace sanvir {

struct PixelSize {
  std::int32_t width = 0;
  std::int32_t height = 0;
};

struct PixelRect {
  std::int32_t left = 0, top = 0, right = 0, bottom = 0;
  std::int32_t width() const { return right - left; }
  std::int32_t height() const { return bottom - top; }
};

struct PixelPoint {
  std::int32_t x = 0;
  std::int32_t y = 0;
};

// Frame thickness around a client area as the system reports it for a standard
// overlapped window (what AdjustWindowRect adds on each side; zeros on Linux,
// where the window manager owns the frame).
struct FrameInsets {
  std::int32_t left = 0, top = 0, right = 0, bottom = 0;
};

// One logical pixel is one physical pixel at this DPI.
inline constexpr unsigned kBaseDpi = 96;

// The scale factor of a monitor or window at `dpi` (dpi / 96).
double scale_for_dpi(unsigned dpi);

// Rounds logical * scale to the nearest integer (scale = dpi / 96).
std::int32_t to_physical(double logical, double scale);
PixelSize to_physical(double width, double height, double scale);

// Outer size of a window whose client area is `client`, as centring counts it: the
// width gains the left and right frame, the height gains only the part above the
// client area.
PixelSize outer_size(PixelSize client, const FrameInsets& frame);

// The whole window around `client`, the frame on every side: the size a window is
// created with, and the size limits Windows enforces, to give exactly that client area.
PixelSize framed_size(PixelSize client, const FrameInsets& frame);

// Top-left corner that centres `outer` in `work`, dividing toward zero; a window
// larger than the work area ends up above and left of it and is not pulled back.
PixelPoint centre_in(const PixelRect& work, PixelSize outer);

// Smallest window size resizing allows for a minimum client size in logical pixels
// (the minimum client size at `scale`, framed on every side).
PixelSize minimum_outer_size(double min_width, double min_height, double scale,
                             const FrameInsets& frame);

}  // namespace sanvir
