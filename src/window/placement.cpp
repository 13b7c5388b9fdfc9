#include "window/placement.hpp"

#include <cmath>

namespace sanvir {

double scale_for_dpi(unsigned dpi) { return static_cast<double>(dpi) / kBaseDpi; }

std::int32_t to_physical(double logical, double scale) {
  return static_cast<std::int32_t>(std::lround(logical * scale));
}

PixelSize to_physical(double width, double height, double scale) {
  return {to_physical(width, scale), to_physical(height, scale)};
}

PixelSize outer_size(PixelSize client, const FrameInsets& frame) {
  return {client.width + frame.left + frame.right, client.height + frame.top};
}

PixelSize framed_size(PixelSize client, const FrameInsets& frame) {
  return {client.width + frame.left + frame.right, client.height + frame.top + frame.bottom};
}

PixelPoint centre_in(const PixelRect& work, PixelSize outer) {
  // Integer division in C++ truncates toward zero, which is the rounding wanted here
  // (a negative difference for an oversized window rounds toward the work area).
  return {work.left + (work.width() - outer.width) / 2, work.top + (work.height() - outer.height) / 2};
}

PixelSize minimum_outer_size(double min_width, double min_height, double scale,
                             const FrameInsets& frame) {
  return framed_size(to_physical(min_width, min_height, scale), frame);
}

}  // namespace sanvir
