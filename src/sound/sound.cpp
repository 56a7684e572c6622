#include "sound/sound.h"

#include "startup/memory.h"
#include "values/block_alloc.h"

namespace arbor {

SoundData* SoundData::Empty() {
  static SoundData empty{1, 0, 22050, kFormatPcm, 1, 16, 0, nullptr};
  return &empty;
}

// Only blocks that own their data reach a count of zero.
void SoundData::Destroy(SoundData* data) {
  MemoryFree(const_cast<std::uint8_t*>(data->Data));
  DeleteBlock(data);
}

Sound MakeImageSound(const SoundFormat& f, const std::uint8_t* data, std::int32_t size) {
  return Sound::Adopt(NewBlock<SoundData>(kImageBias, size, f.rate, f.format_tag, f.channels,
                                          f.bits, f.header_size, data));
}

}  // namespace arbor
