#include "sound/music.h"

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

}  // namespace arbor
