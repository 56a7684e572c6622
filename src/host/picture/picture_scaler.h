// Draws parts of the world's picture into a host's 32-bit client pixels at
// the frame's zoom, for both hosts: the desktop writes straight into its
// window surface, the headless host into its client area when it is read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/picture.h"

namespace arbor {

// Client pixels, 0x00RRGGBB, rows from the top.
struct PixelTarget {
  std::uint32_t* pixels = nullptr;
  int width = 0, height = 0;
  std::ptrdiff_t stride_px = 0;
};

// Client pixels, ends exclusive; empty when x1 >= x2 or y1 >= y2.
struct ClientArea {
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  bool Empty() const { return x1 >= x2 || y1 >= y2; }
};

class PictureScaler {
 public:
  // Draws `rect` of the frame's picture scaled into `target` and returns
  // the client pixels written: the output pixels the rectangle touches,
  // widened to whole pixels, clipped to the target.
  ClientArea Draw(const PictureFrame& frame, const PictureRect& rect, const PixelTarget& target);

 private:
  enum class Mode { kDirect, kWhole, kHalved, kTable };
  struct Layout {
    int width = 0, height = 0, output_width = 0, output_height = 0;
    double zoom = 0;
    bool operator==(const Layout&) const = default;
  };
  void Prepare(const PictureFrame& frame);
  ClientArea OutputOf(const PictureFrame& frame, const PictureRect& rect) const;
  void BuildRow(const PictureFrame& frame, int output_y, int x1, int x2, std::uint32_t* out) const;
  int SourceRow(int output_y) const { return mode_ == Mode::kHalved ? 2 * output_y : rows_[static_cast<std::size_t>(output_y)]; }

  Layout layout_;
  Mode mode_ = Mode::kDirect;
  int whole_zoom_ = 1;                 // kWhole: each picture pixel is whole_zoom_ x whole_zoom_
  std::vector<std::int32_t> columns_;  // output column to picture column
  std::vector<std::int32_t> rows_;     // output row to picture row
};

}  // namespace arbor
