/*
 * Multiplies interleaved 16-bit samples by per-channel gains, and passes the music and CD gains to
 * the host's devices only when they differ from the values last passed. The negative starting
 * values in music_given and cd_given make the first call after a reset pass both.
 */
#include "sound/output_gains.h"

#include <algorithm>
#include <cmath>

#include "host/host.h"
#include "interp/waits.h"

namespace arbor {

OutputGains g_output_gains;

void ScaleSamples(std::span<const std::int16_t> in, int channels, const StereoGain& gain, std::vector<std::int16_t>& out) {
  out.resize(in.size());
  // Mono input takes the mean of the two gains: gains {0.5, 1} give 0.75 for every sample, while
  // stereo uses even indices for left and odd for right.
  const StereoGain g = channels == 2 ? gain : StereoGain{(gain[0] + gain[1]) / 2, (gain[0] + gain[1]) / 2};
  for (std::size_t i = 0; i < in.size(); ++i) {
    const double scaled = std::nearbyint(in[i] * g[i & 1]);
    out[i] = static_cast<std::int16_t>(std::clamp(scaled, -32768.0, 32767.0));
  }
}

void ApplyOutputGains() {
  Host* host = CurrentHost();
  if (!host) return;
  OutputGains& g = g_output_gains;
  if (g.music != g.music_given) {
    // The synthesizer has one gain for both sides.
    host->Music().SetGain((g.music[0] + g.music[1]) / 2);
    g.music_given = g.music;
  }
  if (g.cd != g.cd_given) {
    host->Cd().SetGain(g.cd[0], g.cd[1]);
    g.cd_given = g.cd;
  }
}

}  // namespace arbor
