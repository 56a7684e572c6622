// The headless window's client area, with its controls, as a PNG file.
#include <cairo.h>

#include <cstring>

#include "host/headless/headless_host.h"

namespace arbor {

std::vector<std::uint32_t> HeadlessHost::ScreenPixels() const {
  ScalePending();
  std::vector<std::uint32_t> pixels = client_;
  controls_.Paint(pixels, width_, height_);
  return pixels;
}

bool HeadlessHost::WriteScreenshot(const std::string& path, std::string& error) const {
  const std::vector<std::uint32_t> pixels = ScreenPixels();
  cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width_, height_);
  if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) {
    error = cairo_status_to_string(cairo_surface_status(image));
    cairo_surface_destroy(image);
    return false;
  }
  cairo_surface_flush(image);
  unsigned char* data = cairo_image_surface_get_data(image);
  const int stride = cairo_image_surface_get_stride(image);
  for (int y = 0; y < height_; ++y)
    std::memcpy(data + static_cast<std::ptrdiff_t>(y) * stride, pixels.data() + static_cast<std::ptrdiff_t>(y) * width_,
                static_cast<std::size_t>(width_) * 4);
  cairo_surface_mark_dirty(image);
  const cairo_status_t status = cairo_surface_write_to_png(image, path.c_str());
  cairo_surface_destroy(image);
  if (status != CAIRO_STATUS_SUCCESS) {
    error = status == CAIRO_STATUS_WRITE_ERROR ? "the file cannot be written" : cairo_status_to_string(status);
    return false;
  }
  return true;
}

}  // namespace arbor
