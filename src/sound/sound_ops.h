// Operations on sounds: the PCM conversions, resampling, joining, tones and
// the numbers of a sound. Each makes a new block and leaves its operands
// alone; a sound the operation does not apply to comes back as it was.
#pragma once

#include <cstdint>
#include <span>

#include "sound/sound.h"

namespace arbor {

// A new PCM block holding a copy of `samples`.
Sound MakePcmSound(std::int32_t rate, std::int32_t channels, std::int32_t bits, std::span<const std::uint8_t> samples);

// A new 16-bit PCM block of `samples` (interleaved when stereo).
Sound MakePcmSound16(std::int32_t rate, std::int32_t channels, std::span<const std::int16_t> samples);

// Makes the sound PCM; false (the sound unchanged) when it cannot be decoded.
bool ToPcm(Sound& sound);

Sound To8Bits(Sound sound);
Sound To16Bits(Sound sound);
Sound ToStereo(Sound sound);
Sound ToMono(Sound sound);
// Frames taken at k x ratio of the source (ratio limited to 0.01 to 100).
Sound Resample(Sound sound, double ratio);
// To 11,025, 22,050 or 44,100 Hz: the samples resampled, the rate set.
Sound ResampleToRate(Sound sound, std::int32_t rate);
Sound Join(Sound first, Sound second);
Sound Tone(double frequency, double seconds);
// A block of its own: PCM copied, an image block's data shared.
Sound SeparateCopy(const Sound& sound);

double LengthSeconds(const Sound& sound);

}  // namespace arbor
