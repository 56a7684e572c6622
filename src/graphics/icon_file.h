// Icon files (read and written) and the monochrome cursor made from an icon.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "graphics/palette.h"
#include "graphics/pictures.h"

namespace arbor {

using IconPixels = std::array<PaletteIndex, kIconPixels>;  // 32 rows, row 0 at the bottom

struct IconRead {
  bool ok = false;
  IconPixels pixels{};
  std::size_t consumed = 0;  // bytes of the file the icon used (0 when not ok)
};

// Takes a 32 x 32 image of 256 or 16 colours from the directory (the first
// 256-colour one, else the first 16-colour one), else a 16 x 16 image by the
// same rule, doubled. `colours` is rebuilt from the image's colour table.
IconRead ReadIconFile(std::span<const std::uint8_t> file, FileColourMap& colours);

inline constexpr std::size_t kIconFileSize = 2238;
// One 32 x 32 image of 256 colours with a mask of the transparent pixels.
void WriteIconFile(std::span<const PaletteIndex, kIconPixels> pixels, std::vector<std::uint8_t>& out);

// A 32 x 32 monochrome cursor: rows from the top, 4 bytes a row, the
// leftmost pixel in the high bit. AND 1 keeps the screen, XOR 1 inverts it.
struct CursorPlanes {
  std::array<std::uint8_t, 128> and_plane{};
  std::array<std::uint8_t, 128> xor_plane{};
  int hot_x = 16;
  int hot_y = 16;
};
CursorPlanes IconToCursor(std::span<const PaletteIndex, kIconPixels> pixels);

}  // namespace arbor
