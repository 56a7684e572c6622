#include "graphics/map_ops.h"

#include <algorithm>

#include "values/number_convert.h"

namespace arbor {
namespace {

// Positions and sizes far beyond any map side all behave alike; keeping them
// within +-2^40 lets the clipping add and subtract without overflow.
std::int64_t Tame(std::int64_t value) {
  constexpr std::int64_t kFar = std::int64_t{1} << 40;
  return std::clamp(value, -kFar, kFar);
}

}  // namespace

std::uint32_t CellFieldOperand(double value) { return static_cast<std::uint32_t>(RoundToInt32(value)); }

bool InsideMap(const Map& map, std::int64_t x, std::int64_t y) {
  const MapData* data = map.Get();
  return x >= 0 && y >= 0 && x < data->Width && y < data->Height;
}

std::uint32_t CellValueAt(const Map& map, std::int64_t x, std::int64_t y) {
  if (!InsideMap(map, x, y)) return 0;
  return map->At(static_cast<int>(x), static_cast<int>(y)).CellValue;
}

bool SetCellField(Map& map, std::int64_t x, std::int64_t y, CellField field, std::uint32_t value) {
  if (!InsideMap(map, x, y)) return false;
  MakePrivate(map);
  std::uint32_t& cell = map->At(static_cast<int>(x), static_cast<int>(y)).CellValue;
  cell = WithCellField(cell, field, value);
  return true;
}

bool SetCellIcon(Map& map, std::int64_t x, std::int64_t y, const Icon& icon) {
  if (!InsideMap(map, x, y)) return false;
  if (map->At(static_cast<int>(x), static_cast<int>(y)).icon.SameBlock(icon)) return false;
  Icon keep = icon;  // the icon may live in the cell that a private copy replaces
  MakePrivate(map);
  map->At(static_cast<int>(x), static_cast<int>(y)).icon = keep;
  return true;
}

Map NewFilledMap(std::int64_t width, std::int64_t height, const Icon& fill) {
  const auto w = static_cast<std::int32_t>(std::clamp<std::int64_t>(width, 1, kMaxMapSide));
  const auto h = static_cast<std::int32_t>(std::clamp<std::int64_t>(height, 1, kMaxMapSide));
  Map map = MakeMap(w, h);
  const std::int64_t cells = static_cast<std::int64_t>(w) * h;
  for (std::int64_t i = 0; i < cells; ++i) map->Cells()[i].icon = fill;
  return map;
}

void CopyMapBlock(Map& target, std::int64_t x, std::int64_t y, const Map& source, std::int64_t source_x,
                  std::int64_t source_y, std::int64_t width, std::int64_t height) {
  x = Tame(x), y = Tame(y), source_x = Tame(source_x), source_y = Tame(source_y);
  width = Tame(width), height = Tame(height);
  const std::int64_t target_w = target->Width, target_h = target->Height;
  const std::int64_t source_w = source->Width, source_h = source->Height;
  // Against the target: a negative start shortens the block from its start.
  if (x < 0) width += x, source_x -= x, x = 0;
  if (x + width > target_w) width = target_w - x;
  if (y < 0) height += y, source_y -= y, y = 0;
  if (y + height > target_h) height = target_h - y;
  // Against the source, moving the target start alike.
  if (source_x < 0) width += source_x, x -= source_x, source_x = 0;
  if (source_x + width > source_w) width = source_w - source_x;
  if (source_y < 0) height += source_y, y -= source_y, source_y = 0;
  if (source_y + height > source_h) height = source_h - source_y;
  if (width < 1 || height < 1 || !InsideMap(target, x, y)) return;

  Map from = source;  // holds the source block when it is the target's own
  MakePrivate(target);
  for (std::int64_t row = 0; row < height; ++row) {
    for (std::int64_t column = 0; column < width; ++column) {
      target->At(static_cast<int>(x + column), static_cast<int>(y + row)) =
          from->At(static_cast<int>(source_x + column), static_cast<int>(source_y + row));
    }
  }
}

}  // namespace arbor
