// Decoding compressed sounds to PCM with the free codecs: libsndfile for
// what a WAV file may hold (ADPCM, u-law, A-law, GSM 6.10, ...), libmpg123
// for MPEG audio layers 1 to 3.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "sound/sound.h"

namespace arbor {

// No more decoded bytes than the player allows one block: hostile data may
// claim hours of audio in a few bytes.
inline constexpr std::size_t kMaxDecodedBytes = std::size_t{1} << 28;

// A non-PCM sound decoded to 16-bit PCM at its own rate, channels forced to 1 or 2.
struct DecodedPcm {
  std::int32_t rate = 0, channels = 0;
  std::vector<std::int16_t> samples;  // interleaved
};

// Decodes by the format header at the start of the sound's data. False (and
// `out` empty) for PCM, a damaged header, a format no codec here reads,
// channels other than 1 or 2, data that gives no samples, or output past
// kMaxDecodedBytes.
bool DecodeSound(const SoundData& sound, DecodedPcm& out);

}  // namespace arbor
