/*
 * Draws a rectangle of an 8-bit paletted picture into 32-bit client pixels, scaled by the frame's
 * zoom. Draw checks frame and target, lets Prepare choose a mode for the frame's sizes and zoom,
 * clips the rectangle to the picture, maps it to output pixels with OutputOf, shifts and clips
 * that to the target, and fills each row through BuildRow. Prepare keeps its mode and lookup
 * tables until the picture size, output size or zoom changes, so repeated draws of one layout
 * reuse them. A row that shows the same picture row as the row above it is copied instead of
 * rebuilt.
 */
#include "host/picture/picture_scaler.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace arbor {

namespace {

bool Usable(const PictureFrame& frame) {
  return frame.top_row && frame.palette && frame.width > 0 && frame.height > 0 && frame.output_width > 0 &&
         frame.output_height > 0 && frame.zoom > 0;
}

bool Usable(const PixelTarget& target) {
  // A stride shorter than the width would make rows overlap.
  return target.pixels && target.width > 0 && target.height > 0 && target.stride_px >= target.width;
}

// The rectangle clipped to the picture; empty (width 0) when nothing is left.
PictureRect Clipped(const PictureFrame& frame, const PictureRect& rect) {
  const int x1 = std::max(rect.x, 0), y1 = std::max(rect.y, 0);
  // The ends are summed in 64 bits so that a rectangle reaching past INT_MAX cannot wrap; {-5, 10,
  // 20, 5} on a 320-wide picture becomes {0, 10, 15, 5}.
  const int x2 = static_cast<int>(std::min<std::int64_t>(std::int64_t{rect.x} + rect.width, frame.width));
  const int y2 = static_cast<int>(std::min<std::int64_t>(std::int64_t{rect.y} + rect.height, frame.height));
  if (x1 >= x2 || y1 >= y2) return {};
  return {x1, y1, x2 - x1, y2 - y1};
}

// The four colours' channels averaged one by one (truncated): red and blue
// are summed side by side in one word, green in another, neither spills
// into its neighbour.
std::uint32_t Average(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
  constexpr std::uint32_t kRedBlue = 0x00FF00FF, kGreen = 0x0000FF00;
  // Each channel sums to at most 4 x 255 = 1020, ten bits, so blue stays below bit 16 where red
  // starts; the masks after the shift drop bits shifted in from a neighbour. Blues of 1, 2, 3 and
  // 4 give 10 >> 2 = 2.
  const std::uint32_t red_blue = (a & kRedBlue) + (b & kRedBlue) + (c & kRedBlue) + (d & kRedBlue);
  const std::uint32_t green = (a & kGreen) + (b & kGreen) + (c & kGreen) + (d & kGreen);
  return (red_blue >> 2 & kRedBlue) | (green >> 2 & kGreen);
}

void DirectRow(const std::uint8_t* src, const std::uint32_t* palette, int x1, int x2, std::uint32_t* out) {
  for (int x = x1; x < x2; ++x) *out++ = palette[src[x]];
}

// Each picture pixel covers `zoom` output pixels.
void WholeRow(const std::uint8_t* src, const std::uint32_t* palette, int zoom, int x1, int x2, std::uint32_t* out) {
  // Zoom 2 from an even start fills output pairs: for x1 = 4 and x2 = 9, picture columns 2 and 3
  // fill outputs 4 to 7, and the odd end writes column 4 into output 8 alone.
  if (zoom == 2 && x1 % 2 == 0) {
    for (int x = x1 / 2; x < x2 / 2; ++x) out[0] = out[1] = palette[src[x]], out += 2;
    if (x2 % 2) *out = palette[src[x2 / 2]];
    return;
  }
  for (int x = x1; x < x2;) {
    // Each run ends at the next column's boundary or at x2: with zoom 3 and x1 = 4, column 1 fills
    // outputs 4 and 5, and column 2 starts at 6.
    const int column = x / zoom;
    const std::uint32_t colour = palette[src[column]];
    for (const int end = std::min((column + 1) * zoom, x2); x < end; ++x) *out++ = colour;
  }
}

void HalvedRow(const std::uint8_t* upper, const std::uint8_t* lower, const std::uint32_t* palette, int x1, int x2,
               std::uint32_t* out) {
  // Output column x averages picture columns 2x and 2x+1 of both rows; BuildRow passes picture
  // rows 2y and 2y+1 for output row y.
  for (int x = x1; x < x2; ++x)
    *out++ = Average(palette[upper[2 * x]], palette[upper[2 * x + 1]], palette[lower[2 * x]], palette[lower[2 * x + 1]]);
}

void TableRow(const std::uint8_t* src, const std::uint32_t* palette, const std::int32_t* columns, int x1, int x2,
              std::uint32_t* out) {
  for (int x = x1; x < x2; ++x) *out++ = palette[src[columns[x]]];
}

// The picture column (or row) that output column `j` shows.
std::int32_t SourceOf(int j, double zoom, int size) {
  // The clamp keeps rounding from reaching past the last picture column: with zoom 1.5 and size
  // 100, j = 149 gives floor(99.33) = 99.
  return static_cast<std::int32_t>(std::min(std::floor(j / zoom), size - 1.0));
}

}  // namespace

void PictureScaler::Prepare(const PictureFrame& frame) {
  const Layout layout{frame.width, frame.height, frame.output_width, frame.output_height, frame.zoom};
  // Nothing is recomputed when sizes and zoom match the last call.
  if (layout == layout_) return;
  layout_ = layout;
  columns_.clear();
  rows_.clear();
  const bool scaled = frame.output_width != frame.width || frame.output_height != frame.height;
  const double whole = std::floor(frame.zoom);
  // Equal sizes copy pixel for pixel whatever zoom holds. An output of exactly half averages 2 x 2
  // blocks; an integral zoom up to 64 whose output is exactly the picture times it repeats pixels,
  // as 320 x 200 at zoom 2 into 640 x 400; anything else, as 320 x 200 at 2.5 into 800 x 500, goes
  // through tables.
  if (!scaled) {
    mode_ = Mode::kDirect;
  } else if (std::int64_t{frame.output_width} * 2 == frame.width && std::int64_t{frame.output_height} * 2 == frame.height) {
    mode_ = Mode::kHalved;
  } else if (whole == frame.zoom && whole <= 64 && frame.output_width == frame.width * whole &&
             frame.output_height == frame.height * whole) {
    mode_ = Mode::kWhole;
    whole_zoom_ = static_cast<int>(whole);
  } else {
    mode_ = Mode::kTable;
  }
  // kDirect and kHalved work out their rows by arithmetic and need no table; columns are tabled
  // only for kTable, as WholeRow divides instead.
  if (mode_ == Mode::kHalved || mode_ == Mode::kDirect) return;
  // Rows are looked up for every mode that scales, so that equal rows are copied.
  rows_.resize(static_cast<std::size_t>(frame.output_height));
  for (int j = 0; j < frame.output_height; ++j)
    rows_[static_cast<std::size_t>(j)] = SourceOf(j, frame.zoom, frame.height);
  if (mode_ != Mode::kTable) return;
  columns_.resize(static_cast<std::size_t>(frame.output_width));
  for (int j = 0; j < frame.output_width; ++j)
    columns_[static_cast<std::size_t>(j)] = SourceOf(j, frame.zoom, frame.width);
}

// The rectangle in output pixels, widened to whole pixels.
ClientArea PictureScaler::OutputOf(const PictureFrame& frame, const PictureRect& rect) const {
  // Output pixels equal picture pixels here, and the rectangle is already clipped.
  if (mode_ == Mode::kDirect) return {rect.x, rect.y, rect.x + rect.width, rect.y + rect.height};
  const double zoom = frame.zoom;
  // Clamped as doubles: only values inside the output become ints.
  auto start = [&](int v, int limit) { return static_cast<int>(std::clamp(std::floor(v * zoom), 0.0, double(limit))); };
  // The start floors and the end ceils, and the end is at least one past the start unless the
  // start sits at the limit: with zoom 1.5, x = 3 and width 2 cover outputs 4 to 8 (floor 4.5,
  // ceil 7.5).
  auto end = [&](int v, int first, int limit) {
    return static_cast<int>(std::clamp(std::ceil(v * zoom), double(std::min(first + 1, limit)), double(limit)));
  };
  ClientArea r;
  r.x1 = start(rect.x, frame.output_width);
  r.y1 = start(rect.y, frame.output_height);
  r.x2 = end(rect.x + rect.width, r.x1, frame.output_width);
  r.y2 = end(rect.y + rect.height, r.y1, frame.output_height);
  return r;
}

void PictureScaler::BuildRow(const PictureFrame& frame, int output_y, int x1, int x2, std::uint32_t* out) const {
  switch (mode_) {
    case Mode::kDirect: return DirectRow(frame.Row(output_y), frame.palette, x1, x2, out);
    // kWhole and kTable find their picture row in rows_; kDirect uses the output row as the
    // picture row.
    case Mode::kWhole: return WholeRow(frame.Row(SourceRow(output_y)), frame.palette, whole_zoom_, x1, x2, out);
    case Mode::kHalved:
      return HalvedRow(frame.Row(2 * output_y), frame.Row(2 * output_y + 1), frame.palette, x1, x2, out);
    case Mode::kTable: return TableRow(frame.Row(SourceRow(output_y)), frame.palette, columns_.data(), x1, x2, out);
  }
}

ClientArea PictureScaler::Draw(const PictureFrame& frame, const PictureRect& rect, const PixelTarget& target) {
  if (!Usable(frame) || !Usable(target)) return {};
  Prepare(frame);
  const PictureRect part = Clipped(frame, rect);
  if (part.width == 0) return {};
  const ClientArea out = OutputOf(frame, part);
  ClientArea client;
  // Adding the offset turns output pixels into client pixels; the clip then keeps only what lies
  // inside the target.
  client.x1 = std::max(out.x1 + frame.offset_x, 0);
  client.y1 = std::max(out.y1 + frame.offset_y, 0);
  client.x2 = std::min(out.x2 + frame.offset_x, target.width);
  client.y2 = std::min(out.y2 + frame.offset_y, target.height);
  if (client.Empty()) return {};
  // x1 and x2 are the clipped span back in output columns, which the row builders take.
  const int x1 = client.x1 - frame.offset_x, x2 = client.x2 - frame.offset_x;
  const std::size_t bytes = static_cast<std::size_t>(x2 - x1) * sizeof(std::uint32_t);
  const bool copies = mode_ == Mode::kWhole || mode_ == Mode::kTable;
  const std::uint32_t* previous = nullptr;
  for (int y = client.y1; y < client.y2; ++y) {
    std::uint32_t* row = target.pixels + static_cast<std::ptrdiff_t>(y) * target.stride_px + client.x1;
    // previous is null for the first row of each call, so that row is always built; from the
    // second on, output_y - 1 is an output row that rows_ holds.
    const int output_y = y - frame.offset_y;
    // A row that shows the same picture row as the one above is a copy.
    if (copies && previous && SourceRow(output_y) == SourceRow(output_y - 1))
      std::memcpy(row, previous, bytes);
    else
      BuildRow(frame, output_y, x1, x2, row);
    previous = row;
  }
  // The area returned is exactly what was written.
  return client;
}

}  // namespace arbor
