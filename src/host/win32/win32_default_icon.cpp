// The default window icon from the executable's own icon group, read back through
// GDI so that it comes out exactly as Windows renders it at the large-icon size of
// the window's DPI.
#include <windows.h>

#include <optional>
#include <vector>

#include "shell/default_icon.hpp"
#include "host/win32/win32_dpi.hpp"

namespace sanvir {
namespace {

constexpr WORD kIconGroup = 32512;

// Releases the icon and both bitmaps whichever way the function is left.
struct IconHandles {
  HICON icon = nullptr;
  ICONINFO info{};
  ~IconHandles() {
    if (info.hbmColor != nullptr) DeleteObject(info.hbmColor);
    if (info.hbmMask != nullptr) DeleteObject(info.hbmMask);
    if (icon != nullptr) DestroyIcon(icon);
  }
};

struct ScreenDc {
  HDC dc = GetDC(nullptr);
  ~ScreenDc() {
    if (dc != nullptr) ReleaseDC(nullptr, dc);
  }
};

// 32-bit top-down BGRA pixels of a bitmap, or nothing when GDI does not deliver
// exactly `height` lines.
std::optional<std::vector<std::uint8_t>> read_pixels(HDC dc, HBITMAP bitmap, std::uint32_t width,
                                                     std::uint32_t height) {
  BITMAPINFO bmi{};
  bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bmi.bmiHeader.biWidth = static_cast<LONG>(width);
  bmi.bmiHeader.biHeight = -static_cast<LONG>(height);
  bmi.bmiHeader.biPlanes = 1;
  bmi.bmiHeader.biBitCount = 32;
  bmi.bmiHeader.biCompression = BI_RGB;
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
  const int lines = GetDIBits(dc, bitmap, 0, height, pixels.data(), &bmi, DIB_RGB_COLORS);
  if (lines != static_cast<int>(height)) return std::nullopt;
  return pixels;
}

}  // namespace

std::optional<RgbaImage> load_default_icon() {
  // The size wanted at the DPI of the monitor the window opens on.
  const unsigned dpi = primary_monitor_dpi();
  const std::uint32_t width = icon_metric_or_default(system_metric_for_dpi(SM_CXICON, dpi));
  const std::uint32_t height = icon_metric_or_default(system_metric_for_dpi(SM_CYICON, dpi));

  HMODULE module = GetModuleHandleW(nullptr);
  if (module == nullptr) return std::nullopt;
  IconHandles handles;
  handles.icon = static_cast<HICON>(LoadImageW(module, MAKEINTRESOURCEW(kIconGroup), IMAGE_ICON,
                                               static_cast<int>(width), static_cast<int>(height), LR_DEFAULTCOLOR));
  if (handles.icon == nullptr) return std::nullopt;
  if (!GetIconInfo(handles.icon, &handles.info)) {
    handles.info = ICONINFO{};
    return std::nullopt;
  }
  if (handles.info.hbmColor == nullptr) return std::nullopt;  // monochrome icon

  ScreenDc screen;
  if (screen.dc == nullptr) return std::nullopt;
  auto colour = read_pixels(screen.dc, handles.info.hbmColor, width, height);
  if (!colour) return std::nullopt;
  return icon_image_from_bgra(std::move(*colour), width, height, [&]() -> std::optional<std::vector<std::uint8_t>> {
    if (handles.info.hbmMask == nullptr) return std::nullopt;
    return read_pixels(screen.dc, handles.info.hbmMask, width, height);
  });
}

}  // namespace sanvir
