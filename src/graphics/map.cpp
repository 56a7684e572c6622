/*
 * Builds and frees map blocks, each one allocation holding the MapData header with its cells right
 * behind it, all constructed in place. MakeMap raises sizes below 1 to 1. MakePrivate gives a
 * handle its own block by copying a shared one, so that changes through that handle leave the
 * other holders' map as it was.
 */
#include "graphics/map.h"

#include <new>
#include <utility>

#include "startup/memory.h"

namespace arbor {
namespace {

MapData* NewMapBlock(std::int32_t width, std::int32_t height) {
  std::int64_t cells = static_cast<std::int64_t>(width) * height;
  // Sized for the header plus width*height cells; Cells() finds them just past the header, and
  // MapData's alignas keeps that spot aligned for MapCell.
  void* memory = MemoryAlloc(static_cast<std::ptrdiff_t>(sizeof(MapData) + cells * sizeof(MapCell)));
  auto* data = new (memory) MapData{1, width, height};
  for (std::int64_t i = 0; i < cells; ++i) new (data->Cells() + i) MapCell{};
  return data;
}

}  // namespace

MapData* MapData::Empty() {
  // Made on the first call and kept for the rest of the run; every caller gets the same 1 x 1
  // block.
  static MapData* empty = NewMapBlock(1, 1);
  return empty;
}

void MapData::Destroy(MapData* data) {
  std::int64_t cells = static_cast<std::int64_t>(data->Width) * data->Height;
  // Each cell's destructor runs before the memory is handed back, because the cells were built
  // with placement new.
  for (std::int64_t i = 0; i < cells; ++i) data->Cells()[i].~MapCell();
  MemoryFree(data);
}

Map MakeMap(std::int32_t width, std::int32_t height) {
  if (width < 1) width = 1;
  if (height < 1) height = 1;
  return Map::Adopt(NewMapBlock(width, height));
}

void MakePrivate(Map& map) {
  MapData* old = map.Get();
  // A count of 1 means this handle is the only holder, so nothing is copied.
  if (old->RefCount == 1) return;
  Map copy = Map::Adopt(NewMapBlock(old->Width, old->Height));
  const std::int64_t cells = static_cast<std::int64_t>(old->Width) * old->Height;
  for (std::int64_t i = 0; i < cells; ++i) copy->Cells()[i] = old->Cells()[i];
  // The handle now holds the copy, and the old block stays with its other holders.
  map = std::move(copy);
}

}  // namespace arbor
