// The world's picture as a host gets it: the composed 8-bit pixels at their
// own size with a palette, and where and at what zoom the window shows them.
// Hosts scale it themselves (src/host/picture/picture_scaler.h), so the
// player hands over only the changed pixels, once.
#pragma once

#include <cstddef>
#include <cstdint>

namespace arbor {

// Part of the picture in its own pixels, rows from the top.
struct PictureRect {
  int x = 0, y = 0, width = 0, height = 0;
  friend bool operator==(const PictureRect&, const PictureRect&) = default;
};

struct PictureFrame {
  const std::uint8_t* top_row = nullptr;  // the first pixel of the top row
  std::ptrdiff_t row_step = 0;            // bytes from a row to the one below it (negative: stored bottom up)
  int width = 0, height = 0;              // picture pixels
  const std::uint32_t* palette = nullptr;  // 256 colours, 0x00RRGGBB
  // The picture area: output_width x output_height client pixels from
  // (offset_x, offset_y), which may reach outside the client area. Output
  // column j shows picture column floor(j / zoom) (rows alike); an output
  // of exactly half the size in both directions averages each 2 x 2 block
  // channel by channel instead.
  double zoom = 1;
  int output_width = 0, output_height = 0;
  int offset_x = 0, offset_y = 0;

  const std::uint8_t* Row(int y) const { return top_row + static_cast<std::ptrdiff_t>(y) * row_step; }
};

}  // namespace arbor
