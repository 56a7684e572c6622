// Operations on pictures that need no screen: resizing, brightness,
// rotation, mirroring, masks, colour exchange, pictures made from icons and
// maps, and pictures read from and written to the program's files.
//
// Every operation decodes its operands first. Operations that give a new
// picture leave their operand alone; those that change a picture make it
// private first (copy on write).
#pragma once

#include <cstdint>
#include <vector>

#include "graphics/map.h"
#include "graphics/palette.h"
#include "graphics/pictures.h"

namespace arbor {

inline constexpr std::int32_t kMaxResizeSide = 32768;

// Nearest pixel: source column floor(i x old width / new width), likewise
// for rows. Sizes are clamped to 1 .. 32768.
Picture ResizeNearest(Picture& source, std::int32_t width, std::int32_t height);
// The Mitchell-Netravali cubic (B = C = 1/3) over 5-byte true-colour
// pixels, one dimension at a time, converted back with or without dither.
Picture ResizeSmooth(Picture& source, std::int32_t width, std::int32_t height, bool dither);
// The sizes as programs give them, in pixels: a side beyond +-32768 follows
// the other side's aspect ratio (both beyond: unchanged), a negative side
// mirrors, a zero side or the empty picture gives the empty picture.
Picture ResizePicture(Picture& source, std::int64_t width, std::int64_t height, bool smooth, bool dither);

// One weight window of a resampling pass: output sample j sums the source
// samples first .. first + weights.size() - 1.
struct ResampleTap {
  std::int32_t first = 0;
  std::vector<double> weights;
};
// The windows for a pass from n to m samples (both at least 1).
std::vector<ResampleTap> ResampleTaps(std::int32_t n, std::int32_t m);
double MitchellKernel(double x);

// |factor|, at most 1000; 1 (and NaN) gives the picture itself.
Picture ScaleBrightness(Picture& source, double factor, bool dither);

// Counter-clockwise on the screen by `angle` radians. Quarter and half turns
// (within 0.0001) reorder the pixels exactly; an angle within 0.0001 of 0
// (and one that is not finite) gives the picture itself.
Picture RotatePicture(Picture& source, double angle, bool smooth, bool dither);

void MirrorHorizontal(Picture& picture);
void MirrorVertical(Picture& picture);
// Pixels whose counterpart in `mask` is Transparent, or that have none,
// become Transparent.
void MaskPicture(Picture& picture, Picture& mask);
void ExchangeColours(Picture& picture, PaletteIndex a, PaletteIndex b);
void ReplaceColour(Picture& picture, PaletteIndex from, PaletteIndex to);

Picture PictureFromIcon(Icon& icon);
// 32 pixels a cell; maps so large that a side passes 32768 pixels are cut
// there.
Picture PictureFromMap(Map& map);

// From the file subsystem's current read file at its read offset. On
// success the offset moves past what the picture used; otherwise the
// picture becomes empty, the offset is where it was and the file error flag
// is set.
bool LoadPictureFile(Picture& picture);
// An RLE8 bitmap file at the write file's write offset.
bool WritePictureFile(Picture& picture);

// The colour map of image files, kept from one file to the next (a bitmap
// without a usable colour table uses the previous file's); reset starts it
// as the identity.
FileColourMap& PictureFileColours();
void ResetPictureFileColours();


}  // namespace arbor
