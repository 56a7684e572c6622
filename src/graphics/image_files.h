// Pictures read from image files: bitmaps, the first frame of uncompressed
// AVI video, and JPEG. Every reader takes the bytes from the file's read
// offset to its end, which are untrusted, and says how many of them the
// picture used.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "graphics/palette.h"

namespace arbor {

inline constexpr std::int32_t kMaxPictureSide = 32768;

// A picture's pixels: palette indices, row after row, row 0 at the bottom.
struct IndexedImage {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::vector<PaletteIndex> pixels;
};

struct ImageLimits {
  // A few bytes of RLE or AVI may claim a picture of 32768 x 32768 pixels;
  // callers that cannot afford that (a fuzzer) set a smaller bound.
  std::uint64_t max_pixels = std::uint64_t{kMaxPictureSide} * kMaxPictureSide;
};

struct PictureRead {
  bool ok = false;
  IndexedImage image;
  std::size_t consumed = 0;  // bytes of the file the picture used (0 when not ok)
};

// Chooses the reader by the first bytes: "BM" a bitmap, a RIFF AVI with its
// main header a video, anything else JPEG. `colours` is the file colour map,
// rebuilt by bitmaps that carry a colour table.
PictureRead ReadPictureFile(std::span<const std::uint8_t> file, FileColourMap& colours,
                            const ImageLimits& limits = {});

// Device-independent bitmap files: 1, 4, 8, 16, 24 or 32 bits per pixel,
// uncompressed, RLE8 with 8 bits or RLE4 with 4 bits. True colour is
// dithered into the palette; indexed colours go through `colours`.
PictureRead ReadBitmapFile(std::span<const std::uint8_t> file, FileColourMap& colours,
                           const ImageLimits& limits = {});

// An 8-bit RLE8 bitmap file with the standard palette. False (and nothing
// written) unless width and height are positive and `pixels` holds them.
bool WriteBitmapFile(std::span<const PaletteIndex> pixels, std::int32_t width, std::int32_t height,
                     std::vector<std::uint8_t>& out);

// "RIFF" form "AVI " whose header list starts with the main header.
bool IsAviFile(std::span<const std::uint8_t> file);
// The first uncompressed 16-bit frame (chunk "00db") of an AVI file.
PictureRead ReadAviFile(std::span<const std::uint8_t> file, const ImageLimits& limits = {});

// A JPEG image, decoded by libjpeg and dithered into the palette.
PictureRead ReadJpegFile(std::span<const std::uint8_t> file, const ImageLimits& limits = {});

}  // namespace arbor
