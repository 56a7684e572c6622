// Music (a standard MIDI file) as a shared block. Blocks made from the
// program image point at their data in place and are never freed.
#pragma once

#include <cstdint>
#include <span>

#include "values/shared_block.h"

namespace arbor {

struct MusicData {
  std::uint32_t RefCount;
  std::int32_t Size;
  const std::uint8_t* Data;  // a standard MIDI file

  static MusicData* Empty();
  static void Destroy(MusicData* data);
};
using Music = SharedHandle<MusicData>;

Music MakeImageMusic(const std::uint8_t* data, std::int32_t size);
// A music holding a copy of `file` (at most INT32_MAX bytes).
Music MakeMusic(std::span<const std::uint8_t> file);

}  // namespace arbor
