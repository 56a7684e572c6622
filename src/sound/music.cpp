/*
 * Makes music blocks: one over program-image bytes used in place, one holding a heap copy of a
 * file, and a shared empty block. Destroy frees a copied block's buffer and then the block.
 */
#include "sound/music.h"

#include <cstring>

#include "startup/memory.h"
#include "values/block_alloc.h"

namespace arbor {

MusicData* MusicData::Empty() {
  static MusicData empty{1, 0, nullptr};
  return &empty;
}

void MusicData::Destroy(MusicData* data) {
  MemoryFree(const_cast<std::uint8_t*>(data->Data));
  DeleteBlock(data);
}

Music MakeImageMusic(const std::uint8_t* data, std::int32_t size) {
  return Music::Adopt(NewBlock<MusicData>(kImageBias, size, data));
}

Music MakeMusic(std::span<const std::uint8_t> file) {
  auto* data = static_cast<std::uint8_t*>(MemoryAlloc(static_cast<std::ptrdiff_t>(file.size())));
  // The copy is skipped for an empty file, whose data pointer may be null.
  if (!file.empty()) std::memcpy(data, file.data(), file.size());
  return Music::Adopt(NewBlock<MusicData>(1u, static_cast<std::int32_t>(file.size()), data));
}

}  // namespace arbor
