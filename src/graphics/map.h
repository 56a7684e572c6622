// Maps: grids of cells, each an icon and a 32-bit cell value, as one shared
// block. Row 0 is the bottom row.
#pragma once

#include <cstdint>

#include "graphics/pictures.h"
#include "values/shared_block.h"

namespace arbor {

struct MapCell {
  Icon icon;
  std::uint32_t CellValue = 0;
};

struct alignas(alignof(MapCell)) MapData {
  std::uint32_t RefCount;
  std::int32_t Width;
  std::int32_t Height;
  MapCell* Cells() { return reinterpret_cast<MapCell*>(this + 1); }
  MapCell& At(int x, int y) { return Cells()[static_cast<std::int64_t>(y) * Width + x]; }

  static MapData* Empty();
  static void Destroy(MapData* data);
};
using Map = SharedHandle<MapData>;

inline constexpr int kDefaultMapWidth = 15;
inline constexpr int kDefaultMapHeight = 10;
// Maps above this many cells are refused (a damaged record, not a map).
inline constexpr std::int64_t kMaxMapCells = 1 << 24;

// A new map of width x height (both at least 1) whose cells hold the empty
// icon and value 0.
Map MakeMap(std::int32_t width, std::int32_t height);

// Copy on write: afterwards the handle is the only one of its block. A
// shared block is copied cell by cell; the copy shares the cells' icons.
// The static empty map is always shared, so never written.
void MakePrivate(Map& map);

}  // namespace arbor
