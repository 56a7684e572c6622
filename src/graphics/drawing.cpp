#include "graphics/drawing.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "graphics/screen.h"

namespace arbor {
namespace {

ScreenState& Screen() { return g_screen; }

// Nothing draws before the main map has given the screen its buffers.
bool Drawable() { return Screen().HasBuffers(); }

// Row y, columns x1 to x2 (inclusive, any range), clipped; marks its cells.
void FillSpan(std::int64_t y, std::int64_t x1, std::int64_t x2, PaletteIndex colour) {
  ScreenState& s = Screen();
  if (y < 0 || y >= s.BufferHeight) return;
  x1 = std::max<std::int64_t>(x1, 0);
  x2 = std::min<std::int64_t>(x2, s.BufferWidth - 1);
  if (x1 > x2) return;
  std::memset(s.BackgroundAt(x1, y), colour, static_cast<std::size_t>(x2 - x1 + 1));
  MarkDirtyPixels(x1, y, x2, y);
}

// Column x, rows y1 to y2 (inclusive), clipped; marks its cells.
void FillColumn(std::int64_t x, std::int64_t y1, std::int64_t y2, PaletteIndex colour) {
  ScreenState& s = Screen();
  if (x < 0 || x >= s.BufferWidth) return;
  y1 = std::max<std::int64_t>(y1, 0);
  y2 = std::min<std::int64_t>(y2, s.BufferHeight - 1);
  if (y1 > y2) return;
  for (std::int64_t y = y1; y <= y2; ++y) *s.BackgroundAt(x, y) = colour;
  MarkDirtyPixels(x, y1, x, y2);
}

// An inclusive rectangle, corners in order, clipped; marks its cells.
void FillBlock(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2, PaletteIndex colour) {
  ScreenState& s = Screen();
  x1 = std::max<std::int64_t>(x1, 0);
  y1 = std::max<std::int64_t>(y1, 0);
  x2 = std::min<std::int64_t>(x2, s.BufferWidth - 1);
  y2 = std::min<std::int64_t>(y2, s.BufferHeight - 1);
  if (x1 > x2 || y1 > y2) return;
  for (std::int64_t y = y1; y <= y2; ++y)
    std::memset(s.BackgroundAt(x1, y), colour, static_cast<std::size_t>(x2 - x1 + 1));
  MarkDirtyPixels(x1, y1, x2, y2);
}

// The small pen dots: rows dy1 to dy2 covering columns dx1 to dx2.
struct DotRows {
  std::int8_t dy1, dy2, dx1, dx2;
};
struct DotPattern {
  std::int8_t count;
  DotRows rows[5];
};
constexpr std::array<DotPattern, 10> kDotPatterns = {{
    {0, {}},
    {1, {{0, 0, 0, 0}}},
    {1, {{0, 1, 0, 1}}},
    {1, {{-1, 1, -1, 1}}},
    {3, {{-1, -1, 0, 1}, {0, 1, -1, 2}, {2, 2, 0, 1}}},
    {3, {{-2, -2, -1, 1}, {-1, 1, -2, 2}, {2, 2, -1, 1}}},
    {3, {{-2, -2, -1, 2}, {-1, 2, -2, 3}, {3, 3, -1, 2}}},
    {5, {{-3, -3, -1, 1}, {-2, -2, -2, 2}, {-1, 1, -3, 3}, {2, 2, -2, 2}, {3, 3, -1, 1}}},
    {5, {{-3, -3, -1, 2}, {-2, -2, -2, 3}, {-1, 2, -3, 4}, {3, 3, -2, 3}, {4, 4, -1, 2}}},
    {5, {{-4, -4, -2, 2}, {-3, -3, -3, 3}, {-2, 2, -4, 4}, {3, 3, -3, 3}, {4, 4, -2, 2}}},
}};
constexpr std::int32_t kLargestPattern = 9;

// Half the chord of a disc of diameter w at row offset dy, for pixels with
// (2 dx)^2 + (2 dy)^2 <= w^2: the largest such |dx|, or -1 for none.
std::int64_t DiscHalfChord(std::int64_t w, std::int64_t dy) {
  const std::int64_t room = w * w - 4 * dy * dy;
  if (room < 0) return -1;
  std::int64_t dx = static_cast<std::int64_t>(std::sqrt(static_cast<double>(room)) / 2.0);
  while (4 * (dx + 1) * (dx + 1) <= room) ++dx;  // the square root may land one short
  while (dx > 0 && 4 * dx * dx > room) --dx;
  return dx;
}

// Calls row(y, x1, x2) for the clipped rows of a disc of diameter w at
// (x, y) as the pen draws it; returns false when no row is inside.
template <typename RowFunction>
bool ForDiscRows(std::int64_t x, std::int64_t y, std::int64_t w, RowFunction row) {
  const ScreenState& s = Screen();
  const std::int64_t low = x - (w - 1) / 2, high = x + w / 2;
  const std::int64_t y1 = std::max<std::int64_t>(y - (w - 1) / 2, 0);
  const std::int64_t y2 = std::min<std::int64_t>(y + w / 2, s.BufferHeight - 1);
  if (y1 > y2) return false;
  for (std::int64_t py = y1; py <= y2; ++py) {
    const std::int64_t half = DiscHalfChord(w, py - y);
    if (half < 0) continue;
    row(py, std::max(x - half, low), std::min(x + half, high));
  }
  return true;
}

}  // namespace

void DrawPenDot(std::int64_t x, std::int64_t y, std::int32_t width, PaletteIndex colour) {
  if (width <= 0 || !Drawable()) return;
  width = std::min(width, kMaxPenWidth);
  ScreenState& s = Screen();
  if (width <= kLargestPattern) {
    const DotPattern& pattern = kDotPatterns[static_cast<std::size_t>(width)];
    for (int i = 0; i < pattern.count; ++i) {
      const DotRows& r = pattern.rows[i];
      for (std::int64_t dy = r.dy1; dy <= r.dy2; ++dy) FillSpan(y + dy, x + r.dx1, x + r.dx2, colour);
    }
    return;
  }
  const bool any = ForDiscRows(x, y, width, [&](std::int64_t py, std::int64_t x1, std::int64_t x2) {
    x1 = std::max<std::int64_t>(x1, 0);
    x2 = std::min<std::int64_t>(x2, s.BufferWidth - 1);
    if (x1 <= x2) std::memset(s.BackgroundAt(x1, py), colour, static_cast<std::size_t>(x2 - x1 + 1));
  });
  // Discs mark their whole square.
  if (any) MarkDirtyPixels(x - (width - 1) / 2, y - (width - 1) / 2, x + width / 2, y + width / 2);
}

void DrawThickLine(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2, std::int32_t width,
                   PaletteIndex colour) {
  if (width <= 0 || !Drawable()) return;
  width = std::min(width, kMaxPenWidth);
  const ScreenState& s = Screen();
  // The band steps along the major axis; a and b are the major and minor
  // coordinates.
  const bool x_major = std::abs(x2 - x1) >= std::abs(y2 - y1);
  std::int64_t a1 = x_major ? x1 : y1, b1 = x_major ? y1 : x1;
  std::int64_t a2 = x_major ? x2 : y2, b2 = x_major ? y2 : x2;
  if (a1 > a2) {
    std::swap(a1, a2);
    std::swap(b1, b2);
  }
  const double slope = a2 == a1 ? 0.0 : static_cast<double>(b2 - b1) / static_cast<double>(a2 - a1);
  const auto lines = static_cast<std::int64_t>(width * std::sqrt(1.0 + slope * slope) + 0.4);
  const std::int64_t first_offset = -(lines - 1) / 2, last_offset = first_offset + lines - 1;
  const std::int64_t major_extent = x_major ? s.BufferWidth : s.BufferHeight;
  const std::int64_t from = std::max<std::int64_t>(a1, 0), to = std::min<std::int64_t>(a2, major_extent - 1);
  for (std::int64_t a = from; a <= to && lines > 0; ++a) {
    const std::int64_t b = b1 + static_cast<std::int64_t>(std::nearbyint(static_cast<double>(a - a1) * slope));
    if (x_major) FillColumn(a, b + first_offset, b + last_offset, colour);
    else FillSpan(a, b + first_offset, b + last_offset, colour);
  }
  DrawPenDot(x1, y1, width, colour);
  DrawPenDot(x2, y2, width, colour);
}

void DrawRectangleOutline(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2, std::int32_t width,
                          PaletteIndex colour) {
  if (width <= 0 || !Drawable()) return;
  width = std::min(width, kMaxPenWidth);
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  const std::int64_t before = (width - 1) / 2, after = width / 2;
  FillBlock(x1, y1 - before, x2, y1 + after, colour);
  FillBlock(x1, y2 - before, x2, y2 + after, colour);
  FillBlock(x1 - before, y1, x1 + after, y2, colour);
  FillBlock(x2 - before, y1, x2 + after, y2, colour);
  DrawPenDot(x1, y1, width, colour);
  DrawPenDot(x2, y1, width, colour);
  DrawPenDot(x1, y2, width, colour);
  DrawPenDot(x2, y2, width, colour);
}

void FillRectangle(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2, PaletteIndex colour) {
  if (!Drawable()) return;
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  FillBlock(x1, y1, x2 - 1, y2 - 1, colour);
}

void FloodFill(std::int64_t x, std::int64_t y, PaletteIndex colour) {
  ScreenState& s = Screen();
  if (!Drawable() || !s.Inside(x, y)) return;
  const PaletteIndex old_colour = *s.BackgroundAt(x, y);
  if (old_colour == colour) return;
  // Scanlines: each seed grows to its whole run of the old colour, and the
  // rows above and below get one seed per run beside it. The stack lives on
  // the heap, so no area is too large.
  struct Seed {
    std::int64_t x, y;
  };
  std::vector<Seed> stack{{x, y}};
  while (!stack.empty()) {
    const Seed seed = stack.back();
    stack.pop_back();
    if (*s.BackgroundAt(seed.x, seed.y) != old_colour) continue;
    std::int64_t left = seed.x, right = seed.x;
    while (left > 0 && *s.BackgroundAt(left - 1, seed.y) == old_colour) --left;
    while (right < s.BufferWidth - 1 && *s.BackgroundAt(right + 1, seed.y) == old_colour) ++right;
    std::memset(s.BackgroundAt(left, seed.y), colour, static_cast<std::size_t>(right - left + 1));
    MarkDirtyPixels(left, seed.y, right, seed.y);
    for (const std::int64_t ny : {seed.y - 1, seed.y + 1}) {
      if (ny < 0 || ny >= s.BufferHeight) continue;
      const std::uint8_t* row = s.BackgroundAt(0, ny);
      bool in_run = false;
      for (std::int64_t nx = left; nx <= right; ++nx) {
        const bool match = row[nx] == old_colour;
        if (match && !in_run) stack.push_back({nx, ny});
        in_run = match;
      }
    }
  }
}

void DrawCircleOutline(std::int64_t x, std::int64_t y, std::int64_t radius, std::int32_t width,
                       PaletteIndex colour) {
  if (width <= 0 || !Drawable()) return;
  width = std::min(width, kMaxPenWidth);
  const ScreenState& s = Screen();
  radius = std::abs(radius);
  // The ring of pixel centres between the two radii, row by row, so that
  // the cost follows the rows on the screen rather than the circumference.
  const double outer = static_cast<double>(radius) + width / 2.0;
  const double inner = static_cast<double>(radius) - width / 2.0;
  const auto reach = static_cast<std::int64_t>(std::ceil(outer));
  const std::int64_t y1 = std::max<std::int64_t>(y - reach, 0);
  const std::int64_t y2 = std::min<std::int64_t>(y + reach, s.BufferHeight - 1);
  for (std::int64_t py = y1; py <= y2; ++py) {
    const double dy = static_cast<double>(py - y);
    const double outer_room = outer * outer - dy * dy;
    if (outer_room < 0) continue;
    const auto outer_half = static_cast<std::int64_t>(std::floor(std::sqrt(outer_room)));
    // Columns closer than the inner radius stay as they are.
    std::int64_t inner_half = -1;
    const double inner_room = inner > 0 ? inner * inner - dy * dy : -1.0;
    if (inner_room > 0) inner_half = static_cast<std::int64_t>(std::ceil(std::sqrt(inner_room))) - 1;
    if (inner_half < 0) {
      FillSpan(py, x - outer_half, x + outer_half, colour);
    } else if (inner_half < outer_half) {
      FillSpan(py, x - outer_half, x - inner_half - 1, colour);
      FillSpan(py, x + inner_half + 1, x + outer_half, colour);
    }
  }
}

void FillTriangle(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2, std::int64_t x3,
                  std::int64_t y3, PaletteIndex colour) {
  if (!Drawable()) return;
  const ScreenState& s = Screen();
  const std::int64_t xs[3] = {x1, x2, x3}, ys[3] = {y1, y2, y3};
  const std::int64_t low = std::max<std::int64_t>(std::min({y1, y2, y3}), 0);
  const std::int64_t high = std::min<std::int64_t>(std::max({y1, y2, y3}), s.BufferHeight - 1);
  for (std::int64_t y = low; y <= high; ++y) {
    std::int64_t left = INT64_MAX, right = INT64_MIN;
    for (int e = 0; e < 3; ++e) {
      const std::int64_t xa = xs[e], ya = ys[e], xb = xs[(e + 1) % 3], yb = ys[(e + 1) % 3];
      if (y < std::min(ya, yb) || y > std::max(ya, yb)) continue;
      if (ya == yb) {
        left = std::min({left, xa, xb});
        right = std::max({right, xa, xb});
        continue;
      }
      // Coordinates stay within 2^30, so the product fits 64 bits.
      const std::int64_t ex = xa + (y - ya) * (xb - xa) / (yb - ya);
      left = std::min(left, ex);
      right = std::max(right, ex);
    }
    if (left <= right) FillSpan(y, left, right, colour);
  }
}

void DrawShadedBall(std::int64_t x, std::int64_t y, std::int32_t diameter, PaletteIndex colour) {
  if (diameter <= 0 || !Drawable()) return;
  diameter = std::min(diameter, kMaxPenWidth);
  ScreenState& s = Screen();
  // The levels: from the lightest shade of the colour's hue (or white for
  // the greys) down the darker shades, short of black.
  std::vector<PaletteIndex> levels;
  if (colour < 2 || colour >= kPaletteColours) {
    levels.push_back(colour);
  } else {
    PaletteIndex level = colour >= kWhite ? kWhite : static_cast<PaletteIndex>(2 + 6 * ((colour - 2) / 6));
    const std::array<PaletteIndex, 256>& darker = DarkerShade();
    while (level != kBlack && levels.size() < 12) {
      levels.push_back(level);
      level = darker[level];
    }
    if (levels.empty()) levels.push_back(kBlack);
  }
  const double d = diameter;
  const double highlight_x = static_cast<double>(x) - d / 4.0, highlight_y = static_cast<double>(y) + d / 4.0;
  const double reach = d / 2.0 + d / 4.0 * std::sqrt(2.0);  // the highlight to the far edge
  const double steps = static_cast<double>(levels.size() - 1);
  // A 2 x 2 ordered pattern mixes neighbouring levels.
  constexpr double kMix[2][2] = {{0.125, 0.625}, {0.875, 0.375}};
  const bool any = ForDiscRows(x, y, diameter, [&](std::int64_t py, std::int64_t x1, std::int64_t x2) {
    x1 = std::max<std::int64_t>(x1, 0);
    x2 = std::min<std::int64_t>(x2, s.BufferWidth - 1);
    std::uint8_t* row = s.BackgroundAt(0, py);
    const double dy = static_cast<double>(py) - highlight_y;
    for (std::int64_t px = x1; px <= x2; ++px) {
      const double dx = static_cast<double>(px) - highlight_x;
      const double t = std::min(1.0, std::sqrt(dx * dx + dy * dy) / reach);
      const auto k = static_cast<std::size_t>(t * steps + kMix[py & 1][px & 1]);
      row[px] = levels[std::min(k, levels.size() - 1)];
    }
  });
  if (any) MarkDirtyPixels(x - (diameter - 1) / 2, y - (diameter - 1) / 2, x + diameter / 2, y + diameter / 2);
}

void DrawPicturePart(Picture& picture, std::int64_t x, std::int64_t y, std::int64_t source_x,
                     std::int64_t source_y, std::int64_t width, std::int64_t height) {
  if (!Drawable()) return;
  ScreenState& s = Screen();
  const std::uint32_t klass = TransparencyClass(picture);  // decodes the picture first
  const std::int64_t pw = picture->Width, ph = picture->Height;
  const std::span<const std::uint8_t> pixels = PixelsOf(picture);
  if (pw <= 0 || ph <= 0 || pixels.size() < static_cast<std::size_t>(pw * ph)) return;
  // Clip the source to the picture, moving the destination along, then the
  // destination to the buffer, moving the source along.
  auto clip = [](std::int64_t& start, std::int64_t& other, std::int64_t& size, std::int64_t limit) {
    if (start < 0) {
      size += start;
      other -= start;
      start = 0;
    }
    size = std::min(size, limit - start);
  };
  clip(source_x, x, width, pw);
  clip(source_y, y, height, ph);
  clip(x, source_x, width, s.BufferWidth);
  clip(y, source_y, height, s.BufferHeight);
  if (width <= 0 || height <= 0 || klass == kStateInvisible) return;
  DrawByClass(s.BackgroundAt(x, y), s.BufferStride, pixels.data() + source_y * pw + source_x, pw, width, height,
              klass);
  MarkDirtyPixels(x, y, x + width - 1, y + height - 1);
}

PaletteIndex BackgroundPixel(std::int64_t x, std::int64_t y) {
  ScreenState& s = Screen();
  if (!Drawable() || !s.Inside(x, y)) return kTransparent;
  return *s.BackgroundAt(x, y);
}

Picture PictureFromScreen(std::int64_t x, std::int64_t y, std::int64_t width, std::int64_t height) {
  ScreenState& s = Screen();
  constexpr std::int64_t kWholeSide = 100000;  // this size or more: the whole buffer side
  constexpr std::int64_t kLargestSide = 32768;
  if (width >= kWholeSide) width = s.BufferWidth;
  if (height >= kWholeSide) height = s.BufferHeight;
  width = std::clamp<std::int64_t>(width, 1, kLargestSide);
  height = std::clamp<std::int64_t>(height, 1, kLargestSide);
  Picture picture = NewPicture(static_cast<std::int32_t>(width), static_cast<std::int32_t>(height));
  std::span<std::uint8_t> out = WritablePixels(picture);
  std::fill(out.begin(), out.end(), kBlack);  // the part outside the screen
  if (!Drawable()) return picture;
  const std::int64_t x1 = std::max<std::int64_t>(x, 0), x2 = std::min<std::int64_t>(x + width, s.BufferWidth);
  const std::int64_t y1 = std::max<std::int64_t>(y, 0), y2 = std::min<std::int64_t>(y + height, s.BufferHeight);
  for (std::int64_t row = y1; row < y2 && x1 < x2; ++row)
    std::memcpy(out.data() + (row - y) * width + (x1 - x), s.ComposedAt(x1, row), static_cast<std::size_t>(x2 - x1));
  return picture;
}

Icon IconFromScreen(std::int64_t x, std::int64_t y) {
  ScreenState& s = Screen();
  Icon icon = NewIcon();
  std::span<std::uint8_t> out = WritablePixels(icon);
  std::fill(out.begin(), out.end(), kTransparent);
  if (!Drawable()) return icon;
  const std::int64_t x1 = std::max<std::int64_t>(x, 0), x2 = std::min<std::int64_t>(x + kIconSize, s.BufferWidth);
  const std::int64_t y1 = std::max<std::int64_t>(y, 0), y2 = std::min<std::int64_t>(y + kIconSize, s.BufferHeight);
  if (x1 >= x2 || y1 >= y2) return icon;
  // A part cut by the edges sits in the middle of the tile.
  const std::int64_t w = x2 - x1, h = y2 - y1;
  const std::int64_t at_x = (kIconSize - w) / 2, at_y = (kIconSize - h) / 2;
  for (std::int64_t row = 0; row < h; ++row)
    std::memcpy(out.data() + (at_y + row) * kIconSize + at_x, s.ComposedAt(x1, y1 + row), static_cast<std::size_t>(w));
  return icon;
}

}  // namespace arbor
