// The controls' layout in the headless screenshot: a framed face for each.
#include <algorithm>
#include <cstdint>

#include "host/headless/control_model.h"

namespace arbor {
namespace {

constexpr std::uint32_t kFrameRgb = 0x404040;

// The rectangle's part inside the picture, filled; nothing when it is
// wholly outside.
void Fill(std::vector<std::uint32_t>& pixels, int width, int height, std::int64_t x1, std::int64_t y1,
          std::int64_t x2, std::int64_t y2, std::uint32_t rgb) {
  x1 = std::max<std::int64_t>(x1, 0);
  y1 = std::max<std::int64_t>(y1, 0);
  x2 = std::min<std::int64_t>(x2, width);
  y2 = std::min<std::int64_t>(y2, height);
  if (x1 >= x2) return;
  for (std::int64_t y = y1; y < y2; ++y) std::fill_n(pixels.begin() + y * width + x1, x2 - x1, rgb);
}

}  // namespace

void ControlModel::Paint(std::vector<std::uint32_t>& pixels, int width, int height) const {
  if (width <= 0 || height <= 0 || pixels.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height))
    return;
  for (const auto& [handle, w] : widgets_) {
    const ControlSpec& s = w.spec;
    if (s.parent != 0 || !w.visible || s.kind == ControlKind::Dialog || s.width <= 0 || s.height <= 0) continue;
    const std::int64_t x2 = std::int64_t{s.x} + s.width, y2 = std::int64_t{s.y} + s.height;
    Fill(pixels, width, height, s.x, s.y, x2, y2, kFrameRgb);
    Fill(pixels, width, height, std::int64_t{s.x} + 1, std::int64_t{s.y} + 1, x2 - 1, y2 - 1,
         w.coloured ? w.back_rgb : face_rgb_);
  }
}

}  // namespace arbor
