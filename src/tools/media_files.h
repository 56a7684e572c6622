// Icons and pictures as image files: PNG and BMP read into palette indices,
// and PNG written with the exact palette colours.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "graphics/image_files.h"

namespace arbor {

// A file may claim a huge picture in a few compressed bytes; no more pixels
// than this are allocated for one picture read or dumped.
inline constexpr std::uint64_t kMaxSourcePixels = std::uint64_t{1} << 26;

inline bool IsPngFile(std::span<const std::uint8_t> file) {
  static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  return file.size() >= 8 && std::equal(kSignature, kSignature + 8, file.begin());
}

// Reads a PNG file into indices, rows bottom-up as pictures store them.
// Pixels with alpha below 128 become Transparent. A palette image whose
// opaque colours are all palette colours (Shadow's included) maps exactly;
// anything else is dithered as the player dithers true colour. Sides above
// kMaxPictureSide are refused. False with `error` set on any damage.
bool ReadPngImage(std::span<const std::uint8_t> file, IndexedImage& image, std::string& error);

// A PNG or BMP file by its first bytes.
bool ReadImageFileForSource(std::span<const std::uint8_t> file, IndexedImage& image, std::string& error);

// An 8-bit palette PNG of `image` (rows bottom-up) with the standard colours
// and Transparent as alpha 0. False when an index is past the palette's 224
// colours or the size is not positive.
bool WritePngImage(const IndexedImage& image, std::vector<std::uint8_t>& out);

// Sprite sheets: equal pictures in a grid of `columns` x `rows`, cell row 0
// at the top of the sheet as one sees it. The sheet's sides must be
// multiples of the grid; cells are w x h pixels, rows bottom-up.
std::vector<PaletteIndex> SheetCell(const IndexedImage& sheet, int columns, int rows, int column, int row);
void PutSheetCell(IndexedImage& sheet, int columns, int rows, int column, int row,
                  std::span<const PaletteIndex> cell);

}  // namespace arbor
