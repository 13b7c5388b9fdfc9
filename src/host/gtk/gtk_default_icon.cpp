// The window icon on Linux: the embedded artwork, decoded at the large-icon size
// and put through the same pixel conversion as on Windows.
#include <gdk-pixbuf/gdk-pixbuf.h>

#include "shell/default_icon.hpp"
#include "assets/embedded_icon.hpp"

namespace sanvir {

namespace {
// GTK has no system large-icon metric; 128 is what window lists and docks show well.
constexpr int kLargeIconMetric = 128;
}  // namespace

std::optional<RgbaImage> load_default_icon() {
  auto png = embedded_icon_png();
  if (png.empty()) return std::nullopt;
  const std::uint32_t size = icon_metric_or_default(kLargeIconMetric);
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
  if (!loader) return std::nullopt;
  gdk_pixbuf_loader_set_size(loader, static_cast<int>(size), static_cast<int>(size));
  bool ok = gdk_pixbuf_loader_write(loader, png.data(), png.size(), nullptr) &&
            gdk_pixbuf_loader_close(loader, nullptr);
  GdkPixbuf* decoded = ok ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
  std::optional<RgbaImage> image;
  if (decoded && gdk_pixbuf_get_width(decoded) == static_cast<int>(size) &&
      gdk_pixbuf_get_height(decoded) == static_cast<int>(size)) {
    GdkPixbuf* rgba = gdk_pixbuf_add_alpha(decoded, FALSE, 0, 0, 0);
    const guchar* px = gdk_pixbuf_read_pixels(rgba);
    const int stride = gdk_pixbuf_get_rowstride(rgba);
    // Lay the pixels out as the icon bitmaps the conversion reads: BGRA, rows top down.
    std::vector<std::uint8_t> bgra(std::size_t{size} * size * 4);
    for (std::uint32_t y = 0; y < size; ++y)
      for (std::uint32_t x = 0; x < size; ++x) {
        const guchar* s = px + y * stride + x * 4;
        std::uint8_t* d = &bgra[(std::size_t{y} * size + x) * 4];
        d[0] = s[2], d[1] = s[1], d[2] = s[0], d[3] = s[3];
      }
    g_object_unref(rgba);
    image = icon_image_from_bgra(std::move(bgra), size, size, std::optional<std::span<const std::uint8_t>>{});
  }
  g_object_unref(loader);
  return image;
}

}  // namespace sanvir
