// How loud each of the player's outputs is heard: the gains the mixer sets
// for the wave output, the music and the CD, left and right. At 1 an output
// is given to its device untouched.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace arbor {

using StereoGain = std::array<double, 2>;  // left, right

struct OutputGains {
  StereoGain wave{1, 1};
  StereoGain music{1, 1};
  StereoGain cd{1, 1};
  // What the music and CD devices were last given (negative: nothing yet).
  StereoGain music_given{-1, -1};
  StereoGain cd_given{-1, -1};

  void Reset() { *this = OutputGains{}; }
};

extern OutputGains g_output_gains;

inline bool IsUnity(const StereoGain& gain) { return gain[0] == 1 && gain[1] == 1; }

// 16-bit samples of `channels` (1 or 2) interleaved, each times the gain of
// its channel (a mono sample: the mean of both), rounded to even and
// clipped. `out` is resized to the input's size.
void ScaleSamples(std::span<const std::int16_t> in, int channels, const StereoGain& gain, std::vector<std::int16_t>& out);

// Once per tick: gives the music and the CD device their gains when they
// changed.
void ApplyOutputGains();

}  // namespace arbor
