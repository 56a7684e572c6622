/*
 * Moves icons between maps and files. One can be read from a map cell, loaded from the current
 * read file at its read offset through ReadIconFile, or saved as a single-image icon file through
 * WriteIconFile.
 */
#include "graphics/icon_ops.h"

#include <cstring>
#include <vector>

#include "graphics/icon_file.h"
#include "graphics/picture_ops.h"
#include "system/files.h"

namespace arbor {

Icon IconOfMapCell(Map& map, std::int64_t x, std::int64_t y) {
  MapData* data = map.Get();
  if (x < 0 || y < 0 || x >= data->Width || y >= data->Height) return Icon();
  return data->At(static_cast<int>(x), static_cast<int>(y)).icon;
}

bool LoadIconFile(Icon& icon) {
  // The offset is kept so that a failed read restores the file position before the file error is
  // set.
  const std::uint32_t offset = g_files.ReadOffset;
  std::vector<std::uint8_t> bytes;
  IconRead read;
  if (ReadRestOfReadFile(bytes)) read = ReadIconFile(bytes, PictureFileColours());
  if (!read.ok) {
    g_files.ReadOffset = offset;
    SetFileError();
    return false;
  }
  Icon result = NewIcon();
  std::memcpy(WritablePixels(result).data(), read.pixels.data(), read.pixels.size());
  icon = std::move(result);
  // Only the bytes the icon used are skipped, so any data after it can be read next.
  MoveReadOffset(static_cast<std::int64_t>(read.consumed));
  return true;
}

bool SaveIconFile(Icon& icon) {
  std::span<const std::uint8_t> pixels = PixelsOf(icon);
  std::vector<std::uint8_t> file;
  WriteIconFile(std::span<const PaletteIndex, kIconPixels>(pixels.data(), kIconPixels), file);
  return WriteFileBytes(file);
}

}  // namespace arbor
