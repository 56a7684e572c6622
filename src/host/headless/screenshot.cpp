// The headless window's client area, with its controls, as a PNG file.
#include "host/headless/headless_host.h"
#include "host/headless/print_pdf.h"

namespace arbor {

std::vector<std::uint32_t> HeadlessHost::ScreenPixels() const {
  ScalePending();
  MakeClient();
  std::vector<std::uint32_t> pixels = client_;
  controls_.Paint(pixels, width_, height_);
  return pixels;
}

bool HeadlessHost::WriteScreenshot(const std::string& path, std::string& error) const {
  const std::vector<std::uint32_t> pixels = ScreenPixels();
  return WriteScreenPng(pixels, width_, height_, path, error);
}

}  // namespace arbor
