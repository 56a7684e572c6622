// Icons beyond their blocks: the icon of a map cell, and icons read from and
// written to the program's files.
#pragma once

#include <cstdint>

#include "graphics/map.h"
#include "graphics/pictures.h"

namespace arbor {

// The icon of cell (x, y); the empty icon outside the map.
Icon IconOfMapCell(Map& map, std::int64_t x, std::int64_t y);

// From the file subsystem's current read file at its read offset. On
// success the icon is a new block and the offset moves past the icon's
// image; otherwise the icon is left as it is, the offset is where it was and
// the file error flag is set.
bool LoadIconFile(Icon& icon);
// A 2238-byte icon file at the write file's write offset.
bool SaveIconFile(Icon& icon);

}  // namespace arbor
