#include "graphics/icon_file.h"

#include <algorithm>

#include "startup/image.h"
#include "values/byte_order.h"

namespace arbor {
namespace {

constexpr std::size_t kDirectoryHeader = 6;
constexpr std::size_t kDirectoryEntry = 16;
constexpr std::uint32_t kInfoHeaderSize = 40;

// The entry of `side` x `side` to read: the first of 256 colours, else the
// first of 16 colours; -1 if there is none.
int ChooseEntry(Bytes file, std::size_t count, unsigned side) {
  int taken = -1;
  bool taken_256 = false;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* entry = &file[kDirectoryHeader + i * kDirectoryEntry];
    if (entry[0] != side || entry[1] != side) continue;
    if (entry[2] == 0 && !taken_256) {
      taken = static_cast<int>(i);
      taken_256 = true;
    } else if (entry[2] == 16 && taken < 0) {
      taken = static_cast<int>(i);
    }
  }
  return taken;
}


}  // namespace

IconRead ReadIconFile(Bytes file, FileColourMap& colours) {
  IconRead result;
  if (file.size() < kDirectoryHeader) return result;
  const std::size_t count = ReadU16(&file[4]);
  if (ReadU16(&file[0]) != 0 || ReadU16(&file[2]) != 1 || count < 1 || count > 255) return result;
  const std::size_t directory_end = kDirectoryHeader + count * kDirectoryEntry;
  if (directory_end > file.size()) return result;

  unsigned side = kIconSize;
  int chosen = ChooseEntry(file, count, side);
  if (chosen < 0) {
    side = kIconSize / 2;
    chosen = ChooseEntry(file, count, side);
  }
  if (chosen < 0) return result;
  const std::uint8_t* entry = &file[kDirectoryHeader + static_cast<std::size_t>(chosen) * kDirectoryEntry];
  const bool sixteen_colours = entry[2] == 16;
  // The entry's byte count is not needed: the layout below fixes the size.
  const std::uint32_t offset = ReadU32(entry + 12);

  // The image: a header, the colour table, the pixel rows and the mask rows
  // (both bottom row first, rows padded to 4 bytes). The header must describe
  // exactly that layout, or the bytes would be taken for what they are not.
  const unsigned bits = sixteen_colours ? 4 : 8;
  const std::size_t table_size = (sixteen_colours ? 16 : 256) * 4;
  const std::size_t pixel_stride = (side * bits + 31) / 32 * 4;
  const std::size_t mask_stride = (side + 31) / 32 * 4;
  const std::size_t needed = kInfoHeaderSize + table_size + (pixel_stride + mask_stride) * side;
  if (offset > file.size() || file.size() - offset < needed) return result;
  Bytes image = file.subspan(offset, needed);
  if (ReadU32(&image[0]) != kInfoHeaderSize || ReadU32(&image[4]) != side ||
      ReadU32(&image[8]) != side * 2 || ReadU16(&image[12]) != 1 || ReadU16(&image[14]) != bits ||
      ReadU32(&image[16]) != 0)
    return result;

  BuildFileColourMap(colours, image.subspan(kInfoHeaderSize, table_size));
  Bytes pixel_rows = image.subspan(kInfoHeaderSize + table_size, pixel_stride * side);
  Bytes mask_rows = image.subspan(kInfoHeaderSize + table_size + pixel_stride * side);
  const unsigned scale = kIconSize / side;  // a 16 x 16 image is doubled
  for (unsigned y = 0; y < side; ++y) {
    const std::uint8_t* row = &pixel_rows[y * pixel_stride];
    for (unsigned x = 0; x < side; ++x) {
      const unsigned file_index = bits == 8 ? row[x] : ((x & 1) ? row[x / 2] & 15 : row[x / 2] >> 4);
      const PaletteIndex pixel = colours[file_index];
      for (unsigned dy = 0; dy < scale; ++dy)
        for (unsigned dx = 0; dx < scale; ++dx)
          result.pixels[(y * scale + dy) * kIconSize + x * scale + dx] = pixel;
    }
  }
  // Only a 32 x 32 image has its mask applied.
  if (side == kIconSize) {
    for (unsigned y = 0; y < side; ++y)
      for (unsigned x = 0; x < side; ++x)
        if ((mask_rows[y * mask_stride + x / 8] >> (7 - x % 8)) & 1) result.pixels[y * kIconSize + x] = kTransparent;
  }
  result.ok = true;
  result.consumed = std::max<std::size_t>(directory_end, offset + needed);
  return result;
}

void WriteIconFile(std::span<const PaletteIndex, kIconPixels> pixels, std::vector<std::uint8_t>& out) {
  constexpr std::uint32_t kImageOffset = kDirectoryHeader + kDirectoryEntry;
  constexpr std::uint32_t kImageSize = kInfoHeaderSize + 256 * 4 + kIconPixels + kIconPixels / 8;
  out.reserve(out.size() + kIconFileSize);
  PutU16(out, 0);
  PutU16(out, 1);
  PutU16(out, 1);
  out.push_back(kIconSize);
  out.push_back(kIconSize);
  out.push_back(0);  // colours: 256
  out.push_back(0);
  PutU16(out, 1);
  PutU16(out, 8);
  PutU32(out, kImageSize);
  PutU32(out, kImageOffset);
  PutU32(out, kInfoHeaderSize);
  PutU32(out, kIconSize);
  PutU32(out, kIconSize * 2);  // pixel rows and mask rows
  PutU16(out, 1);
  PutU16(out, 8);
  PutU32(out, 0);
  PutU32(out, kIconPixels);
  for (int i = 0; i < 4; ++i) PutU32(out, 0);
  // Entry 0 is black: the mask makes those pixels transparent.
  const auto& palette = StandardPalette();
  for (int i = 0; i < 256; ++i) {
    const PaletteEntry entry = i == 0 ? PaletteEntry{0, 0, 0, 0} : palette[i];
    out.push_back(entry.blue);
    out.push_back(entry.green);
    out.push_back(entry.red);
    out.push_back(entry.reserved);
  }
  out.insert(out.end(), pixels.begin(), pixels.end());
  for (int y = 0; y < kIconSize; ++y) {
    for (int byte = 0; byte < kIconSize / 8; ++byte) {
      std::uint8_t bits = 0;
      for (int bit = 0; bit < 8; ++bit)
        if (pixels[y * kIconSize + byte * 8 + bit] == kTransparent) bits |= 0x80 >> bit;
      out.push_back(bits);
    }
  }
}

CursorPlanes IconToCursor(std::span<const PaletteIndex, kIconPixels> pixels) {
  CursorPlanes cursor;
  for (int row = 0; row < kIconSize; ++row) {  // cursor rows from the top
    for (int column = 0; column < kIconSize; ++column) {
      const PaletteIndex p = pixels[(kIconSize - 1 - row) * kIconSize + column];
      bool keep, flip;  // AND and XOR bits
      if (p == kTransparent) {
        keep = true, flip = false;
      } else if (p <= 62) {  // the reds and yellows invert the screen
        keep = true, flip = true;
        if (p >= 50) cursor.hot_x = column + 1, cursor.hot_y = row;  // yellow marks the hot spot
      } else if (p <= 127) {
        keep = false, flip = (p - 2) % 6 < 3;  // light shades white, dark ones black
      } else if (p <= 211) {
        keep = true, flip = false;
      } else if (p <= 217) {
        keep = false, flip = true;
      } else {
        keep = false, flip = false;  // dark greys, and the unused entries, black
      }
      const std::size_t byte = static_cast<std::size_t>(row) * 4 + column / 8;
      const auto bit = static_cast<std::uint8_t>(0x80 >> (column % 8));
      if (keep) cursor.and_plane[byte] |= bit;
      if (flip) cursor.xor_plane[byte] |= bit;
    }
  }
  return cursor;
}

}  // namespace arbor
