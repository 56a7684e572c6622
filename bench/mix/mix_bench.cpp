// The cost of the mixer: 32 voices (8 and 16 bits, mono and stereo, most
// at rates or speeds that take the interpolating path) mixed into 60
// seconds of output, tick by tick as a program hears them. Prints the CPU
// time beside that of a plain loop that tests the format for every sample,
// which the specialised loops replace.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "host/headless/headless_host.h"
#include "interp/waits.h"
#include "sound/sound_ops.h"
#include "sound/wave_output.h"
#include "startup/memory.h"
#include "startup/runtime.h"

namespace {

using namespace arbor;

double CpuSeconds() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

// The 32 sounds: a tone in four shapes at three rates, some played faster.
std::vector<std::pair<Sound, PlayRequest>> Voices() {
  std::vector<std::pair<Sound, PlayRequest>> out;
  const Sound tone = Tone(440, 1.5);
  const Sound shapes[4] = {tone, ToStereo(tone), To8Bits(tone), ToStereo(To8Bits(tone))};
  const std::int32_t rates[3] = {22050, 11025, 44100};
  for (int i = 0; i < kVoiceCount; ++i) {
    Sound s = ResampleToRate(shapes[i % 4], rates[i % 3]);
    s = SeparateCopy(s);  // a block of its own per voice
    PlayRequest r;
    r.loops = 0;  // endless
    r.volume = 0.1;
    r.balance = (i % 7) - 3;
    r.speed = i % 5 == 0 ? 1.0 : 1.0 + i / 64.0;
    out.emplace_back(s, r);
  }
  return out;
}

// The plain loop: one function for every shape, the shape tested per sample.
int PlainMix(Voice& v, std::int16_t* out, int frames) {
  const int sample_bytes = v.FrameBytes / (v.sound->Channels);
  const int channels = v.sound->Channels;
  const bool exact = std::fabs(v.Step) == v.FrameBytes;
  auto sample = [&](std::int64_t at) -> double {
    if (sample_bytes == 1) return (v.Samples[at] - 128) * 256;
    std::int16_t s;
    std::memcpy(&s, v.Samples + at, 2);
    return s;
  };
  int k = 0;
  for (; k < frames; ++k) {
    bool any = false;
    for (int ch = 0; ch < 2; ++ch) {
      const double offset = v.Position + (ch ? v.Spread : -v.Spread);
      const int in_frame = channels == 2 && ch == 1 ? sample_bytes : 0;
      double value;
      if (exact) {
        const auto n = static_cast<std::int64_t>(std::nearbyint(offset));
        const std::int64_t at = (channels == 1 ? n & ~std::int64_t{sample_bytes - 1} : n & ~std::int64_t{v.FrameBytes - 1}) + in_frame;
        if (at < 0 || at + sample_bytes > v.Size) continue;
        value = sample(at);
      } else {
        const double f = std::floor(offset / v.FrameBytes);
        const std::int64_t count = v.Size / v.FrameBytes;
        if (f < 0 || f >= count) continue;
        const auto frame = static_cast<std::int64_t>(f);
        const double s0 = sample(frame * v.FrameBytes + in_frame);
        value = frame + 1 >= count ? s0 : s0 + (sample((frame + 1) * v.FrameBytes + in_frame) - s0) * (offset - f * v.FrameBytes) / v.FrameBytes;
      }
      any = true;
      const double sum = std::clamp(out[2 * k + ch] + std::nearbyint(value * (ch ? v.RightGain : v.LeftGain)), -32767.0, 32767.0);
      out[2 * k + ch] = static_cast<std::int16_t>(sum);
    }
    if (!any) break;
    v.Position += v.Step;
  }
  return k;
}

double Run(int ticks, bool plain) {
  HeadlessHost host;
  SetHost(&host);
  const auto voices = Voices();
  for (const auto& [sound, request] : voices) PlaySound(sound, request);
  if (plain)
    for (Voice& v : g_wave.voices) v.mix = PlainMix;
  const double start = CpuSeconds();
  for (int t = 0; t < ticks; ++t) {
    host.VirtualDevice().PlayTick(60);
    RefillWaveOutput();
  }
  const double used = CpuSeconds() - start;
  StopAllSounds();
  SetHost(nullptr);
  return used;
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 60;
  if (!MemoryStart()) return 1;
  Runtime runtime;
  const int ticks = static_cast<int>(seconds * 1000 / 60);
  const double fast = Run(ticks, false), plain = Run(ticks, true);
  std::printf("32 voices, %.0f s of output (%d ticks of 60 ms)\n", seconds, ticks);
  std::printf("  specialised loops: %.3f s of CPU (%.2f%% of a core)\n", fast, 100 * fast / seconds);
  std::printf("  plain loop:        %.3f s of CPU (%.2f%% of a core)\n", plain, 100 * plain / seconds);
  return 0;
}
