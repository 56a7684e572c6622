#include "graphics/screen.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <span>
#include <vector>

#include "graphics/palette.h"
#include "graphics/sprite_world.h"
#include "host/host.h"
#include "interp/value_lists.h"
#include "interp/waits.h"
#include "startup/memory.h"
#include "startup/subsystems.h"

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
  s.DirtyRects.clear();
  s.DirtyRectsFull = false;
}

void WholeDirtyRect() {
  ScreenState& s = g_screen;
  s.MinX = s.MinY = 0;
  s.MaxX = s.BufferWidth;
  s.MaxY = s.BufferHeight;
  s.DirtyRectsFull = true;
}

bool Contains(const PictureRect& outer, const PictureRect& inner) {
  return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.width <= outer.x + outer.width &&
         inner.y + inner.height <= outer.y + outer.height;
}

// Past this many rectangles a refresh sends their box: looking through the
// list for each new one would cost more than sending what lies between.
constexpr std::size_t kMaxDirtyRects = 256;

void AddDirtyRect(const PictureRect& r) {
  ScreenState& s = g_screen;
  if (s.DirtyRectsFull) return;
  for (const PictureRect& known : s.DirtyRects)
    if (Contains(known, r)) return;  // a sprite inside its cells
  if (s.DirtyRects.size() == kMaxDirtyRects) s.DirtyRectsFull = true;
  else s.DirtyRects.push_back(r);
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

// A visible sprite's area, looked up once a refresh (nothing moves while
// it composes); `listed` once it is known to be in the DrawList.
struct SpriteSpot {
  std::int32_t index;
  PixelRect area;
  bool listed;
};

std::vector<SpriteSpot> VisibleSpots() {
  std::vector<SpriteSpot> spots;
  spots.reserve(g_sprite_world.VisibleList.size());
  for (std::int32_t sprite : g_sprite_world.VisibleList) {
    PixelRect area;
    if (SpriteArea(sprite, area)) spots.push_back({sprite, area, false});
  }
  return spots;
}

// Marks the cells under a sprite that joined the DrawList for composing.
void MarkSpriteCells(const PixelRect& area, std::vector<std::int32_t>& pending) {
  ScreenState& s = g_screen;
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

// A sprite over a dirty cell is drawn again, and so is everything under
// it: its cells become dirty and are looked at in turn.
void PropagateFrom(std::int32_t first_cell, std::vector<SpriteSpot>& spots, std::vector<std::int32_t>& pending) {
  ScreenState& s = g_screen;
  pending.push_back(first_cell);
  while (!pending.empty()) {
    const std::int32_t cell = pending.back();
    pending.pop_back();
    if (s.DirtyCells[static_cast<std::size_t>(cell)] == kSeen) continue;
    s.DirtyCells[static_cast<std::size_t>(cell)] = kSeen;
    const PixelRect rect = CellRect(cell % s.CellsWide, cell / s.CellsWide);
    for (SpriteSpot& spot : spots) {
      if (spot.listed || !Overlap(spot.area, rect)) continue;
      const std::size_t before = g_sprite_world.DrawList.size();
      AddToDrawList(spot.index);
      spot.listed = true;
      if (g_sprite_world.DrawList.size() != before) MarkSpriteCells(spot.area, pending);
    }
  }
}

void PropagateSprites() {
  std::vector<SpriteSpot> spots = VisibleSpots();
  std::vector<std::int32_t> pending;
  for (std::int32_t cell = static_cast<std::int32_t>(g_screen.DirtyCells.size()) - 1; cell >= 0; --cell)
    if (g_screen.DirtyCells[static_cast<std::size_t>(cell)] == kDirty) PropagateFrom(cell, spots, pending);
}

// The dirty cells join the changed part, a run of them in a row at a time.
void MergeDirtyCells() {
  ScreenState& s = g_screen;
  for (std::int64_t y = 0; y < s.CellsHigh; ++y) {
    const std::uint8_t* row = s.DirtyCells.data() + y * s.CellsWide;
    for (std::int64_t x = 0; x < s.CellsWide;) {
      if (!row[x]) {
        ++x;
        continue;
      }
      const std::int64_t first = x;
      while (x < s.CellsWide && row[x]) ++x;
      MergeDirtyRect({first * kIconSize, y * kIconSize, x * kIconSize - 1, (y + 1) * kIconSize - 1});
    }
  }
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

// The palette as the window's pixels, 0x00RRGGBB.
const std::uint32_t* ScreenPalette() {
  static const std::array<std::uint32_t, 256> packed = [] {
    std::array<std::uint32_t, 256> out{};
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = ScreenPixel(StandardPalette()[i]);
    return out;
  }();
  return packed.data();
}

// The window scales the picture itself; the screen only says how.
void NoteScaling() {
  ScreenState& s = g_screen;
  s.Scaled = s.OutputWidth != s.BufferWidth || s.OutputHeight != s.BufferHeight;
  s.Halved = s.OutputWidth * 2 == s.BufferWidth && s.OutputHeight * 2 == s.BufferHeight;
}

// Joins neighbours of the same height side by side, then of the same width
// one above the other: a block of dirty cells becomes one rectangle.
void JoinRects(std::vector<PictureRect>& rects, bool across) {
  auto key = [across](const PictureRect& r) {
    return across ? std::array{r.y, r.height, r.x} : std::array{r.x, r.width, r.y};
  };
  std::sort(rects.begin(), rects.end(), [&](const PictureRect& a, const PictureRect& b) { return key(a) < key(b); });
  std::size_t kept = 0;
  for (const PictureRect& r : rects) {
    PictureRect* last = kept ? &rects[kept - 1] : nullptr;
    if (last && across && last->y == r.y && last->height == r.height && r.x <= last->x + last->width) {
      last->width = std::max(last->x + last->width, r.x + r.width) - last->x;
    } else if (last && !across && last->x == r.x && last->width == r.width && r.y <= last->y + last->height) {
      last->height = std::max(last->y + last->height, r.y + r.height) - last->y;
    } else {
      rects[kept++] = r;
    }
  }
  rects.resize(kept);
}

// The rectangles to send: the list joined, or the box when the list is full.
std::span<const PictureRect> RectsToSend() {
  ScreenState& s = g_screen;
  if (s.DirtyRectsFull || s.DirtyRects.empty()) {
    s.DirtyRects.assign(1, PictureRect{s.MinX, s.MinY, s.MaxX - s.MinX, s.MaxY - s.MinY});
    return s.DirtyRects;
  }
  JoinRects(s.DirtyRects, true);
  JoinRects(s.DirtyRects, false);
  return s.DirtyRects;
}

// Sends the changed rectangles to the window.
void SendDirtyRect() {
  ScreenState& s = g_screen;
  Host* host = CurrentHost();
  if (s.MinX >= s.MaxX || s.MinY >= s.MaxY || s.OutputWidth <= 0 || s.OutputHeight <= 0 || s.world_hidden) return;
  if (!host) return;
  PictureFrame frame;
  frame.top_row = s.ComposedAt(0, s.BufferHeight - 1);
  frame.row_step = -static_cast<std::ptrdiff_t>(s.BufferStride);
  frame.width = s.BufferWidth;
  frame.height = s.BufferHeight;
  frame.palette = ScreenPalette();
  frame.zoom = s.ZoomFactor;
  frame.output_width = s.OutputWidth;
  frame.output_height = s.OutputHeight;
  frame.offset_x = s.OffsetX;
  frame.offset_y = s.OffsetY;
  host->ShowPicture(frame, RectsToSend());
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
  const PictureRect r{static_cast<int>(x1), static_cast<int>(s.BufferHeight - 1 - y2), static_cast<int>(x2 - x1 + 1),
                      static_cast<int>(y2 - y1 + 1)};
  s.MinX = std::min(s.MinX, r.x);
  s.MaxX = std::max(s.MaxX, r.x + r.width);
  s.MinY = std::min(s.MinY, r.y);
  s.MaxY = std::max(s.MaxY, r.y + r.height);
  AddDirtyRect(r);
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
  NoteScaling();
  // The window shows everything again: its margins and the whole picture.
  if (!s.world_hidden) host->ClearClient();
  WholeDirtyRect();
  if (s.window_ready) SendDirtyRect();
  RunLayoutWork();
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
    MergeDirtyCells();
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

}  // namespace arbor
