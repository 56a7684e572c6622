// The headless window's client area, with its controls, as a PNG file.
#include "host/headless/headless_host.h"
#include "host/headless/print_pdf.h"

namespace arbor {

std::vector<std::uint32_t> HeadlessHost::ScreenPixels() const {
  std::vector<std::uint32_t> pixels = ClientPixels();
  controls_.Paint(pixels, width_, height_);
  return pixels;
}

bool HeadlessHost::WriteScreenshot(const std::string& path, std::string& error) const {
  const std::vector<std::uint32_t> pixels = ScreenPixels();
  return WriteScreenPng(pixels, width_, height_, path, error);
}

}  // namespace arbor
