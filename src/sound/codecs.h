// Compressed sounds decoded to PCM by the codec libraries.
#pragma once

#include <cstdint>
#include <vector>

#include "sound/sound.h"

namespace arbor {

// A non-PCM sound decoded to 16-bit PCM at its own rate, channels forced to 1 or 2.
struct DecodedPcm {
  std::int32_t rate = 0, channels = 0;
  std::vector<std::int16_t> samples;  // interleaved
};
bool DecodeSound(const SoundData& sound, DecodedPcm& out);

}  // namespace arbor
