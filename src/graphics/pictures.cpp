#include "graphics/pictures.h"

#include "startup/memory.h"
#include "values/block_alloc.h"

namespace arbor {
namespace {

std::uint8_t* ZeroedTile() {
  auto* pixels = static_cast<std::uint8_t*>(MemoryAlloc(kIconPixels));
  for (int i = 0; i < kIconPixels; ++i) pixels[i] = 0;
  return pixels;
}

bool OwnsPixels(std::uint32_t state) { return state != kStateInImage; }

}  // namespace

IconData* IconData::Empty() {
  static IconData empty{1, kStateDecoded, nullptr, nullptr, 0, ZeroedTile()};
  return &empty;
}

void IconData::Destroy(IconData* data) {
  if (OwnsPixels(data->DataState)) MemoryFree(const_cast<std::uint8_t*>(data->Pixels));
  DeleteBlock(data);
}

Icon MakeImageIcon(const std::uint8_t* record) {
  return Icon::Adopt(NewBlock<IconData>(kImageBias, kStateInImage, nullptr, nullptr, 0u, record));
}

Icon MakeBlankIcon() {
  auto* pixels = static_cast<std::uint8_t*>(MemoryAlloc(kIconPixels));
  return Icon::Adopt(NewBlock<IconData>(1u, kStateDecoded, nullptr, nullptr, 0u, pixels));
}

PictureData* PictureData::Empty() {
  static PictureData empty{1, kStateDecoded, kIconSize, kIconSize, ZeroedTile(), -1, {}, {}};
  return &empty;
}

void PictureData::Destroy(PictureData* data) {
  if (OwnsPixels(data->DataState)) MemoryFree(const_cast<std::uint8_t*>(data->Pixels));
  for (void* buffer : data->derived) MemoryFree(buffer);
  DeleteBlock(data);
}

Picture MakeImagePicture(std::int32_t width, std::int32_t height, const std::uint8_t* record) {
  return Picture::Adopt(
      NewBlock<PictureData>(kImageBias, kStateInImage, width, height, record, -1));
}

}  // namespace arbor
