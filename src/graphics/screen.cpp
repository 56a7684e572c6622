#include "graphics/screen.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "graphics/palette.h"
#include "graphics/sprite_world.h"
#include "host/host.h"
#include "interp/value_lists.h"
#include "interp/waits.h"
#include "startup/memory.h"

namespace arbor {

ScreenState g_screen;

namespace {

constexpr std::int32_t kRefreshTicks = 4;
// Buffers of this many pixels (the background and the composed picture,
// 64 MiB each) are the most a main map may take; a larger map is treated
// as memory the player cannot get.
constexpr std::int64_t kMaxBufferPixels = std::int64_t{1} << 26;

Map& MainMap() { return g_values->maps[0]; }

void ResetDirtyRect() {
  ScreenState& s = g_screen;
  s.MinX = s.BufferWidth;
  s.MinY = s.BufferHeight;
  s.MaxX = s.MaxY = 0;
}

void WholeDirtyRect() {
  ScreenState& s = g_screen;
  s.MinX = s.MinY = 0;
  s.MaxX = s.BufferWidth;
  s.MaxY = s.BufferHeight;
}

std::int32_t CellIndex(std::int64_t x, std::int64_t y) {
  return static_cast<std::int32_t>(y * g_screen.CellsWide + x);
}

// ---- Composition ----

PixelRect CellRect(std::int64_t x, std::int64_t y) {
  return {x * kIconSize, y * kIconSize, x * kIconSize + kIconSize - 1, y * kIconSize + kIconSize - 1};
}

bool Overlap(const PixelRect& a, const PixelRect& b) {
  return a.x1 <= b.x2 && b.x1 <= a.x2 && a.y1 <= b.y2 && b.y1 <= a.y2;
}

// DirtyCells: 0 clean, 1 to compose, 2 to compose and already looked at
// for sprites.
constexpr std::uint8_t kDirty = 1;
constexpr std::uint8_t kSeen = 2;

// A sprite over a dirty cell is drawn again, and so is everything under
// it: its cells become dirty and are looked at in turn.
void PropagateFrom(std::int32_t first_cell, std::vector<std::int32_t>& pending) {
  ScreenState& s = g_screen;
  pending.push_back(first_cell);
  while (!pending.empty()) {
    const std::int32_t cell = pending.back();
    pending.pop_back();
    if (s.DirtyCells[static_cast<std::size_t>(cell)] == kSeen) continue;
    s.DirtyCells[static_cast<std::size_t>(cell)] = kSeen;
    const PixelRect rect = CellRect(cell % s.CellsWide, cell / s.CellsWide);
    MergeDirtyRect(rect);
    for (std::int32_t sprite : g_sprite_world.VisibleList) {
      PixelRect area;
      if (!SpriteArea(sprite, area) || !Overlap(area, rect)) continue;
      const std::size_t before = g_sprite_world.DrawList.size();
      AddToDrawList(sprite);
      if (g_sprite_world.DrawList.size() == before) continue;  // already there
      const std::int64_t x1 = std::max<std::int64_t>(area.x1 >> 5, 0);
      const std::int64_t y1 = std::max<std::int64_t>(area.y1 >> 5, 0);
      const std::int64_t x2 = std::min<std::int64_t>(area.x2 >> 5, s.CellsWide - 1);
      const std::int64_t y2 = std::min<std::int64_t>(area.y2 >> 5, s.CellsHigh - 1);
      for (std::int64_t y = y1; y <= y2; ++y)
        for (std::int64_t x = x1; x <= x2; ++x) {
          std::uint8_t& flag = s.DirtyCells[static_cast<std::size_t>(CellIndex(x, y))];
          if (flag == kSeen) continue;
          if (!flag) ++s.DirtyCount;
          flag = kDirty;
          pending.push_back(CellIndex(x, y));
        }
    }
  }
}

void PropagateSprites() {
  std::vector<std::int32_t> pending;
  for (std::int32_t cell = static_cast<std::int32_t>(g_screen.DirtyCells.size()) - 1; cell >= 0; --cell)
    if (g_screen.DirtyCells[static_cast<std::size_t>(cell)] == kDirty) PropagateFrom(cell, pending);
}

void CopyBackground(std::int64_t cell_x, std::int64_t cell_y) {
  ScreenState& s = g_screen;
  const std::int64_t x = cell_x * kIconSize;
  for (std::int64_t row = cell_y * kIconSize; row < (cell_y + 1) * kIconSize; ++row)
    std::memcpy(s.ComposedAt(x, row), s.BackgroundAt(x, row), kIconSize);
}

void ComposeBackgrounds() {
  ScreenState& s = g_screen;
  Map& map = MainMap();
  for (std::int64_t y = 0; y < s.CellsHigh; ++y)
    for (std::int64_t x = 0; x < s.CellsWide; ++x) {
      if (!s.DirtyCells[static_cast<std::size_t>(CellIndex(x, y))]) continue;
      Icon& icon = map->At(static_cast<int>(x), static_cast<int>(y)).icon;
      if (TransparencyClass(icon) != kStateOpaque) CopyBackground(x, y);
    }
}

void ComposeIcons() {
  ScreenState& s = g_screen;
  Map& map = MainMap();
  for (std::int32_t cell = static_cast<std::int32_t>(s.DirtyCells.size()) - 1; cell >= 0; --cell) {
    std::uint8_t& flag = s.DirtyCells[static_cast<std::size_t>(cell)];
    if (!flag) continue;
    flag = 0;
    --s.DirtyCount;
    const int x = cell % s.CellsWide, y = cell / s.CellsWide;
    Icon& icon = map->At(x, y).icon;
    const std::uint32_t klass = TransparencyClass(icon);
    DrawByClass(s.ComposedAt(x * kIconSize, y * kIconSize), s.BufferStride, PixelsOf(icon).data(), kIconSize,
                kIconSize, kIconSize, klass);
  }
}

// Sprites below the icons (negative levels) or above them, from the last
// DrawList entry to the first.
void DrawSprites(bool below_icons) {
  const std::vector<std::int32_t>& list = g_sprite_world.DrawList;
  for (std::size_t i = list.size(); i-- > 0;)
    if ((DrawLevelAt(i) < 0) == below_icons) DrawSprite(list[i]);
}

// ---- Output ----

// The buffer column of each output column, and the buffer row (as a byte
// offset) of each output row from the top. The changed rectangle goes the
// other way by the zoom itself (DirtyOutputRect).
void BuildScaleTables() {
  ScreenState& s = g_screen;
  const double zoom = s.ZoomFactor;
  s.Scaled = s.OutputWidth != s.BufferWidth || s.OutputHeight != s.BufferHeight;
  s.Halved = s.OutputWidth * 2 == s.BufferWidth && s.OutputHeight * 2 == s.BufferHeight;
  s.output_to_column.resize(static_cast<std::size_t>(s.OutputWidth));
  for (std::int32_t j = 0; j < s.OutputWidth; ++j)
    s.output_to_column[static_cast<std::size_t>(j)] =
        std::min(static_cast<std::int32_t>(std::floor(j / zoom)), s.BufferWidth - 1);
  s.output_row_offset.resize(static_cast<std::size_t>(s.OutputHeight));
  for (std::int32_t j = 0; j < s.OutputHeight; ++j) {
    const std::int32_t row = std::min(static_cast<std::int32_t>(std::floor(j / zoom)), s.BufferHeight - 1);
    s.output_row_offset[static_cast<std::size_t>(j)] = (s.BufferHeight - row - 1) * s.BufferStride;
  }
  s.output.assign(static_cast<std::size_t>(s.OutputStride) * static_cast<std::size_t>(s.OutputHeight), 0);
}

struct OutputRect {
  std::int32_t x1, y1, x2, y2;  // output pixels, rows from the top, ends exclusive
};

// The DirtyRect in output pixels, widened to whole pixels.
OutputRect DirtyOutputRect() {
  const ScreenState& s = g_screen;
  if (!s.Scaled) return {s.MinX, s.MinY, s.MaxX, s.MaxY};
  const double zoom = s.ZoomFactor;
  auto start = [&](std::int32_t v, std::int32_t limit) {
    return std::clamp(static_cast<std::int32_t>(std::floor(v * zoom)), 0, limit);
  };
  auto end = [&](std::int32_t v, std::int32_t first, std::int32_t limit) {
    return std::clamp(static_cast<std::int32_t>(std::ceil(v * zoom)), std::min(first + 1, limit), limit);
  };
  OutputRect r;
  r.x1 = start(s.MinX, s.OutputWidth);
  r.y1 = start(s.MinY, s.OutputHeight);
  r.x2 = end(s.MaxX, r.x1, s.OutputWidth);
  r.y2 = end(s.MaxY, r.y1, s.OutputHeight);
  return r;
}

void BuildOutputRow(std::int32_t y, std::int32_t x1, std::int32_t x2) {
  ScreenState& s = g_screen;
  const std::array<PaletteEntry, 256>& palette = StandardPalette();
  std::uint32_t* out = s.output.data() + static_cast<std::size_t>(y) * s.OutputStride;
  if (!s.Scaled) {
    const std::uint8_t* row = s.ComposedAt(0, s.BufferHeight - 1 - y);
    for (std::int32_t x = x1; x < x2; ++x) out[x] = ScreenPixel(palette[row[x]]);
  } else if (s.Halved) {
    // Each output pixel averages the colours of the 2 x 2 it covers.
    const std::uint8_t* upper = s.ComposedAt(0, s.BufferHeight - 1 - 2 * y);
    const std::uint8_t* lower = s.ComposedAt(0, s.BufferHeight - 2 - 2 * y);
    for (std::int32_t x = x1; x < x2; ++x) {
      const PaletteEntry& a = palette[upper[2 * x]];
      const PaletteEntry& b = palette[upper[2 * x + 1]];
      const PaletteEntry& c = palette[lower[2 * x]];
      const PaletteEntry& d = palette[lower[2 * x + 1]];
      out[x] = ScreenPixel((a.red + b.red + c.red + d.red) / 4, (a.green + b.green + c.green + d.green) / 4,
                           (a.blue + b.blue + c.blue + d.blue) / 4);
    }
  } else {
    const std::uint8_t* row = s.ComposedBuffer.data() + s.output_row_offset[static_cast<std::size_t>(y)];
    for (std::int32_t x = x1; x < x2; ++x)
      out[x] = ScreenPixel(palette[row[s.output_to_column[static_cast<std::size_t>(x)]]]);
  }
}

// Builds the changed part of the output and sends it to the window.
void SendDirtyRect() {
  ScreenState& s = g_screen;
  Host* host = CurrentHost();
  if (s.MinX >= s.MaxX || s.MinY >= s.MaxY || s.OutputWidth <= 0 || s.OutputHeight <= 0 || s.world_hidden) return;
  const OutputRect r = DirtyOutputRect();
  if (r.x1 >= r.x2 || r.y1 >= r.y2) return;
  for (std::int32_t y = r.y1; y < r.y2; ++y) BuildOutputRow(y, r.x1, r.x2);
  if (host)
    host->ShowPixels(s.OffsetX + r.x1, s.OffsetY + r.y1, r.x2 - r.x1, r.y2 - r.y1,
                     s.output.data() + static_cast<std::size_t>(r.y1) * s.OutputStride + r.x1, s.OutputStride);
}

void SizeBuffers(std::int32_t cells_wide, std::int32_t cells_high) {
  ScreenState& s = g_screen;
  const std::int64_t width = std::int64_t{cells_wide} * kIconSize;
  const std::int64_t height = std::int64_t{cells_high} * kIconSize;
  if (width * height > kMaxBufferPixels) MemoryExhausted();
  const bool size_changed = width != s.BufferWidth || height != s.BufferHeight;
  s.CellsWide = cells_wide;
  s.CellsHigh = cells_high;
  s.BufferWidth = static_cast<std::int32_t>(width);
  s.BufferHeight = static_cast<std::int32_t>(height);
  s.BufferStride = s.BufferWidth;
  const std::size_t pixels = static_cast<std::size_t>(width * height);
  s.ComposedBuffer.resize(pixels);
  s.DirtyCells.assign(static_cast<std::size_t>(cells_wide) * static_cast<std::size_t>(cells_high), 0);
  s.DirtyCount = 0;
  if (size_changed) s.BackgroundLayer.assign(pixels, kBlack);
}

}  // namespace

void DrawByClass(std::uint8_t* target, std::int64_t target_stride, const std::uint8_t* source,
                 std::int64_t source_stride, std::int64_t w, std::int64_t h, std::uint32_t klass) {
  if (klass == kStateInvisible || w <= 0 || h <= 0) return;
  if (klass == kStateOpaque) {
    for (std::int64_t y = 0; y < h; ++y)
      std::memcpy(target + y * target_stride, source + y * source_stride, static_cast<std::size_t>(w));
    return;
  }
  const std::array<PaletteIndex, 256>& darker = DarkerShade();
  for (std::int64_t y = 0; y < h; ++y) {
    std::uint8_t* out = target + y * target_stride;
    const std::uint8_t* in = source + y * source_stride;
    for (std::int64_t x = 0; x < w; ++x) {
      const std::uint8_t p = in[x];
      if (p > kShadow) out[x] = p;
      else if (p == kShadow) out[x] = darker[out[x]];
    }
  }
}

void MarkDirtyCell(std::int64_t cell_x, std::int64_t cell_y) {
  ScreenState& s = g_screen;
  if (cell_x < 0 || cell_y < 0 || cell_x >= s.CellsWide || cell_y >= s.CellsHigh) return;
  std::uint8_t& flag = s.DirtyCells[static_cast<std::size_t>(CellIndex(cell_x, cell_y))];
  if (!flag) {
    flag = kDirty;
    ++s.DirtyCount;
  }
}

void MarkDirtyPixels(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2) {
  ScreenState& s = g_screen;
  if (!s.HasBuffers()) return;
  const std::int64_t cx1 = std::max<std::int64_t>(x1 >> 5, 0);
  const std::int64_t cy1 = std::max<std::int64_t>(y1 >> 5, 0);
  const std::int64_t cx2 = std::min<std::int64_t>(x2 >> 5, s.CellsWide - 1);
  const std::int64_t cy2 = std::min<std::int64_t>(y2 >> 5, s.CellsHigh - 1);
  for (std::int64_t y = cy1; y <= cy2; ++y)
    for (std::int64_t x = cx1; x <= cx2; ++x) MarkDirtyCell(x, y);
}

void MarkAllDirty() {
  for (std::uint8_t& flag : g_screen.DirtyCells)
    if (!flag) flag = kDirty;
  g_screen.DirtyCount = static_cast<std::int64_t>(g_screen.DirtyCells.size());
}

void MergeDirtyRect(const PixelRect& rect) {
  ScreenState& s = g_screen;
  const std::int64_t x1 = std::max<std::int64_t>(rect.x1, 0);
  const std::int64_t x2 = std::min<std::int64_t>(rect.x2, s.BufferWidth - 1);
  const std::int64_t y1 = std::max<std::int64_t>(rect.y1, 0);
  const std::int64_t y2 = std::min<std::int64_t>(rect.y2, s.BufferHeight - 1);
  if (x1 > x2 || y1 > y2) return;
  s.MinX = std::min(s.MinX, static_cast<std::int32_t>(x1));
  s.MaxX = std::max(s.MaxX, static_cast<std::int32_t>(x2 + 1));
  s.MinY = std::min(s.MinY, static_cast<std::int32_t>(s.BufferHeight - 1 - y2));
  s.MaxY = std::max(s.MaxY, static_cast<std::int32_t>(s.BufferHeight - y1));
}

void SetMainMap() {
  ScreenState& s = g_screen;
  if (!g_values || !g_values->maps.Has(0)) return;
  Map& map = MainMap();
  MakePrivate(map);
  const std::int32_t old_width = s.BufferWidth, old_height = s.BufferHeight;
  SizeBuffers(map->Width, map->Height);
  s.OffsetX = s.OffsetY = 0;
  MarkAllDirty();
  WholeDirtyRect();
  Host* host = CurrentHost();
  if (!host || !s.window_ready) return;
  const bool size_changed = s.BufferWidth != old_width || s.BufferHeight != old_height;
  if (size_changed && !host->FullScreen()) host->SetClientSize(s.BufferWidth, s.BufferHeight);
  LayoutPictureArea();
}

void LayoutPictureArea() {
  ScreenState& s = g_screen;
  Host* host = CurrentHost();
  if (!host || !s.HasBuffers()) return;
  const int client_width = host->ClientWidth(), client_height = host->ClientHeight();
  const bool full_screen = host->FullScreen();
  double zoom = std::min((client_width + 4.0) / s.BufferWidth, (client_height + 4.0) / s.BufferHeight);
  const double steps = full_screen ? 4.0 : 32.0;
  zoom = std::trunc(zoom * steps) / steps;
  if (!(zoom >= 1.0 / 32)) zoom = 1.0 / 32;
  s.ZoomFactor = zoom;
  const std::int32_t width = static_cast<std::int32_t>(std::lround(s.BufferWidth * zoom));
  const std::int32_t height = static_cast<std::int32_t>(std::lround(s.BufferHeight * zoom));
  s.OffsetX = (client_width - width) / 2;
  s.OffsetY = (client_height - height) / 2;
  // The tables follow the zoom and the buffer as well as the output size
  // (a smaller map at a larger zoom keeps the output size): always anew.
  s.OutputWidth = width;
  s.OutputHeight = height;
  s.OutputStride = (width + 3) & ~3;
  BuildScaleTables();
  // The window shows everything again: its margins and the whole picture.
  if (!s.world_hidden) host->ClearClient();
  WholeDirtyRect();
  if (s.window_ready) SendDirtyRect();
}

void Refresh() {
  ScreenState& s = g_screen;
  s.RefreshCountdown = kRefreshTicks;
  if (!s.window_ready || !s.HasBuffers()) return;
  // Every store into map 0 goes through SetMainMap; should one ever not,
  // the cells composed below must still match the buffers.
  if (MainMap()->Width != s.CellsWide || MainMap()->Height != s.CellsHigh) SetMainMap();
  // Most refreshes of a quiet screen find nothing to do.
  if (s.DirtyCount > 0 || !g_sprite_world.DrawList.empty()) {
    PropagateSprites();
    ComposeBackgrounds();
    DrawSprites(true);
    ComposeIcons();
    DrawSprites(false);
    ClearDrawList();
  }
  SendDirtyRect();
  ResetDirtyRect();
}

void RefreshTick() {
  if (--g_screen.RefreshCountdown < 1) Refresh();
}

void LoopRefresh::Moved() {
  if (seen_) Refresh();
  noted_ = g_screen.RefreshCountdown;
  seen_ = true;
}

std::span<const std::uint32_t> OutputPixels() { return g_screen.output; }

}  // namespace arbor
