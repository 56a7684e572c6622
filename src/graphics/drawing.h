// The drawing primitives of the 2D screen. They draw into the background
// layer of `g_screen` in buffer pixels (x from the left, y from the bottom),
// clip everything to the buffer and mark the cells they touch for composing.
// Coordinates must lie within +-kCoordinateLimit (the commands clamp them),
// so that no arithmetic here can overflow.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "graphics/palette.h"
#include "graphics/pictures.h"

namespace arbor {

struct FontRequest;

// Far beyond every buffer, small enough for 64-bit products of two.
inline constexpr std::int64_t kCoordinateLimit = std::int64_t{1} << 30;
// Pen widths and dot diameters are limited to this.
inline constexpr std::int32_t kMaxPenWidth = 20000;

// A pen dot centred at (x, y): fixed patterns for widths 1 to 9, a disc
// from 10 on; nothing for a width of 0 or less.
void DrawPenDot(std::int64_t x, std::int64_t y, std::int32_t width, PaletteIndex colour);
// A line of the pen width with a pen dot at each end.
void DrawThickLine(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2, std::int32_t width,
                   PaletteIndex colour);
void DrawRectangleOutline(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2, std::int32_t width,
                          PaletteIndex colour);
// Columns x1 to x2 - 1 and rows y1 to y2 - 1 once the corners are sorted.
void FillRectangle(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2, PaletteIndex colour);
// The 4-connected area of the start pixel's colour takes the new colour.
void FloodFill(std::int64_t x, std::int64_t y, PaletteIndex colour);
// A ring of the pen width around the radius (pixels).
void DrawCircleOutline(std::int64_t x, std::int64_t y, std::int64_t radius, std::int32_t width, PaletteIndex colour);
void FillTriangle(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2, std::int64_t x3,
                  std::int64_t y3, PaletteIndex colour);
// A disc of the diameter shaded through the brightness levels of the
// colour's hue, lightest a quarter diameter up and left of the centre.
void DrawShadedBall(std::int64_t x, std::int64_t y, std::int32_t diameter, PaletteIndex colour);
// The source rectangle of the picture (clipped to it) with its bottom-left
// pixel at (x, y), drawn by the picture's transparency class.
void DrawPicturePart(Picture& picture, std::int64_t x, std::int64_t y, std::int64_t source_x,
                     std::int64_t source_y, std::int64_t width, std::int64_t height);

// Text in the pen colour through the host's fonts: lines split at CR LF,
// LF or CR, the first line's top-left at (x, y), each next line one font
// height lower; centred within `centre_width` pixels when that is positive.
// Coverage of half or more sets a pixel. Without a host nothing is drawn.
void DrawTextLines(const std::string& text_utf8, std::int64_t x, std::int64_t y, const FontRequest& font,
                   std::int32_t centre_width, PaletteIndex colour);

// The colour index of a background pixel; Transparent outside.
PaletteIndex BackgroundPixel(std::int64_t x, std::int64_t y);
// Pictures and icons cut from the composed screen.
Picture PictureFromScreen(std::int64_t x, std::int64_t y, std::int64_t width, std::int64_t height);
Icon IconFromScreen(std::int64_t x, std::int64_t y);
// What the desktop shows under the picture area becomes the background
// (the window hidden meanwhile); black where it cannot be read.
void CaptureDesktopIntoBackground();

}  // namespace arbor
