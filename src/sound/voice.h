// One voice of the mixer: a sound being played with its gains, read
// position and step, and the inner loop chosen for its sample format.
#pragma once

#include <cstdint>

#include "sound/sound.h"

namespace arbor {

struct Voice;
// Mixes up to `frames` stereo frames into `out` (16-bit, interleaved);
// returns the frames mixed before the voice ran out of its data.
using MixFunction = int (*)(Voice& voice, std::int16_t* out, int frames);

struct Voice {
  std::int32_t Size = 0;  // 0: the voice is free
  const std::uint8_t* Samples = nullptr;
  double LeftGain = 0, RightGain = 0;
  double Position = 0;  // bytes from Samples
  double Step = 0;      // bytes per output frame; negative plays backwards
  double Spread = 0;    // the right channel reads this far ahead, the left this far behind
  std::int32_t Loops = 0;
  Sound sound;
  std::int32_t FrameBytes = 0;
  MixFunction mix = nullptr;

  bool Active() const { return Size > 0; }
  // Where a pass starts: the first byte for forward play, the last frame for backward.
  double Low() const;
  double High() const;
};

// The inner loop for a voice of this format (8 or 16 bits, 1 or 2
// channels); the one without interpolation when the step is one frame.
MixFunction PickMixFunction(std::int32_t bits, std::int32_t channels, bool exact);

}  // namespace arbor
