/*
 * Allocates a sprite look as one block: the SpriteData header followed directly by its phases x
 * directions pictures, each default-constructed. The reference count starts at 1, taken over by
 * SpriteLook::Adopt, and Destroy runs every picture's destructor before freeing the block. Empty
 * builds the 1 x 1 default look once, on first use.
 */
#include "graphics/sprite.h"

#include <new>

#include "startup/memory.h"

namespace arbor {
namespace {

SpriteData* NewSpriteBlock(const SpriteHeader& h) {
  std::int64_t pictures = static_cast<std::int64_t>(h.phases) * h.directions;
  void* memory =
      MemoryAlloc(static_cast<std::ptrdiff_t>(sizeof(SpriteData) + pictures * sizeof(Picture)));
  auto* data = new (memory)
      SpriteData{1, h.phases, h.directions, h.standing, h.delay, h.level, h.steps_per_tile};
  for (std::int64_t i = 0; i < pictures; ++i) new (data->Pictures() + i) Picture();
  return data;
}

}  // namespace

SpriteData* SpriteData::Empty() {
  static SpriteData* empty = NewSpriteBlock(
      {1, 1, 1, kDefaultSpriteDelay, kDefaultSpriteLevel, kDefaultStepsPerTile});
  return empty;
}

void SpriteData::Destroy(SpriteData* data) {
  for (std::int64_t i = 0; i < data->PictureCount(); ++i) data->Pictures()[i].~Picture();
  MemoryFree(data);
}

SpriteLook MakeSpriteLook(const SpriteHeader& header) {
  return SpriteLook::Adopt(NewSpriteBlock(header));
}

}  // namespace arbor
