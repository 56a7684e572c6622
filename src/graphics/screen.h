// The screen: the background the drawing commands draw into, the composed
// picture (background, the main map's icons, the sprites), the cells that
// must be composed again, and what is sent to the window.
//
// Buffer coordinates: x from the left, y from the bottom; row 0 of every
// buffer is the bottom row on the screen.
#pragma once

#include <cstdint>
#include <vector>

#include "host/picture.h"
#include "values/block_alloc.h"

namespace arbor {

// Pixel rectangle, inclusive corners, in buffer coordinates.
struct PixelRect {
  std::int64_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

struct PenState {
  std::uint8_t PenColour = 56;
  std::int32_t PenWidth = 0;
};

inline constexpr std::int32_t kSpriteClipMax = 32000000;

struct SpriteClipRect {
  std::int32_t x1 = 0, y1 = 0, x2 = kSpriteClipMax, y2 = kSpriteClipMax;
};

struct ScreenState {
  std::int32_t CellsWide = 0, CellsHigh = 0;
  std::int32_t BufferWidth = 0, BufferHeight = 0;
  std::int32_t BufferStride = 0;   // bytes per row, equal to BufferWidth
  PlayerVector<std::uint8_t> BackgroundLayer;
  PlayerVector<std::uint8_t> ComposedBuffer;
  PlayerVector<std::uint8_t> DirtyCells;  // one byte per main-map cell, row 0 first
  std::int64_t DirtyCount = 0;            // cells marked in DirtyCells: none, nothing to compose

  // The changed part of the composed buffer; y counted from the top (window
  // orientation), Max exclusive; empty when MinX >= MaxX or MinY >= MaxY.
  // DirtyRects lists the changed rectangles inside it, so that changes
  // spread over the screen do not send all that lies between them; once it
  // is full (DirtyRectsFull) the whole box is sent.
  std::int32_t MinX = 0, MaxX = 0, MinY = 0, MaxY = 0;
  std::vector<PictureRect> DirtyRects;
  bool DirtyRectsFull = false;

  double ZoomFactor = 1.0;
  std::int32_t OutputWidth = 0, OutputHeight = 0, OutputStride = 0;
  std::int32_t OffsetX = 0, OffsetY = 0;
  bool Scaled = false, Halved = false;  // the window scales the picture (host/picture.h)

  std::int32_t RefreshCountdown = 4;
  PenState Pen;
  std::int32_t TextCentreWidth = 0;
  SpriteClipRect SpriteClip;

  bool window_ready = false;  // refreshes wait for the window
  bool world_hidden = false;  // the window shows its controls without the world

  void Reset() { *this = ScreenState{}; }
  bool HasBuffers() const { return BufferWidth > 0 && BufferHeight > 0; }
  std::uint8_t* BackgroundAt(std::int64_t x, std::int64_t y) {
    return BackgroundLayer.data() + y * BufferStride + x;
  }
  std::uint8_t* ComposedAt(std::int64_t x, std::int64_t y) { return ComposedBuffer.data() + y * BufferStride + x; }
  bool Inside(std::int64_t x, std::int64_t y) const {
    return x >= 0 && y >= 0 && x < BufferWidth && y < BufferHeight;
  }
};

extern ScreenState g_screen;

// Global map 0 was assigned (or loaded): makes it private, sizes the buffers
// and the window to it and marks everything for redrawing.
void SetMainMap();

// Marks the cells of the pixel rectangle (corners inclusive, any order of
// nothing: x1 <= x2 and y1 <= y2 expected) for composing; clipped to the map.
void MarkDirtyPixels(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2);
void MarkDirtyCell(std::int64_t cell_x, std::int64_t cell_y);
void MarkAllDirty();
// Merges a drawn pixel rectangle (inclusive, buffer coordinates) into the
// part sent to the window.
void MergeDirtyRect(const PixelRect& rect);

// Composes the dirty cells and sends the changed rectangles to the window.
void Refresh();
// The tick's share: counts down and refreshes every fourth tick.
void RefreshTick();

// A running loop refreshes the display on every tick after the first one
// it sees, instead of every fourth: whenever it has looked at the messages
// it looks whether the countdown moved.
class LoopRefresh {
 public:
  void AfterRound() {
    if (g_screen.RefreshCountdown != noted_) Moved();
  }

 private:
  void Moved();
  std::int32_t noted_ = g_screen.RefreshCountdown;
  bool seen_ = false;
};

// The window's client area changed size (or full screen changed): the zoom,
// the output size and offsets, the scale tables; the whole picture is sent
// again.
void LayoutPictureArea();

// Draws w x h pixels of `source` (rows `source_stride` apart, row 0 at the
// bottom as in the buffers) at `target` (rows `target_stride` apart) by a
// transparency class: 0 copies, 1 skips Transparent and darkens under Shadow,
// 2 draws nothing.
void DrawByClass(std::uint8_t* target, std::int64_t target_stride, const std::uint8_t* source,
                 std::int64_t source_stride, std::int64_t w, std::int64_t h, std::uint32_t klass);

}  // namespace arbor
