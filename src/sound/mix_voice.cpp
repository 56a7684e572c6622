// The mixer's inner loops, one per source format, so that the per-frame
// work has no format tests in it.
#include <cmath>
#include <cstring>

#include "sound/voice.h"

namespace arbor {
namespace {

// The processor's round to nearest even, without a library call: adding
// 1.5 x 2^52 leaves no fraction bits, so the addition itself rounds.
// Exact for |x| < 2^51, which covers every offset and product here
// (the build has no fast-math that could fold it away).
inline double RoundEven(double x) {
  constexpr double kShift = 6755399441055744.0;
  return (x + kShift) - kShift;
}

template <int kBits>
inline double SampleValue(const std::uint8_t* p) {
  if constexpr (kBits == 8) {
    return (static_cast<int>(p[0]) - 128) * 256;
  } else {
    std::int16_t s;
    std::memcpy(&s, p, 2);
    return s;
  }
}

// One channel's value at a read offset, or false when the offset lies
// outside the data.
template <int kBits, int kChannels, bool kExact, int kChannel>
inline bool ChannelValue(const Voice& v, double offset, double& value) {
  constexpr int kSampleBytes = kBits / 8;
  constexpr int kFrameBytes = kSampleBytes * kChannels;
  constexpr int kInFrame = kChannels == 2 && kChannel == 1 ? kSampleBytes : 0;
  if constexpr (kExact) {
    const auto n = static_cast<std::int64_t>(RoundEven(offset));
    // Snapped to the channel's own sample of the frame.
    const std::int64_t at = (kChannels == 1 ? n & ~std::int64_t{kSampleBytes - 1} : n & ~std::int64_t{kFrameBytes - 1}) + kInFrame;
    if (at < 0 || at + kSampleBytes > v.Size) return false;
    value = SampleValue<kBits>(v.Samples + at);
    return true;
  } else {
    const double f = std::floor(offset / kFrameBytes);
    const std::int64_t frames = v.Size / kFrameBytes;
    if (f < 0 || f >= static_cast<double>(frames)) return false;
    const auto frame = static_cast<std::int64_t>(f);
    const std::uint8_t* p = v.Samples + frame * kFrameBytes + kInFrame;
    const double s0 = SampleValue<kBits>(p);
    if (frame + 1 >= frames) {
      value = s0;
      return true;
    }
    const double s1 = SampleValue<kBits>(p + kFrameBytes);
    value = s0 + (s1 - s0) * (offset - f * kFrameBytes) / kFrameBytes;
    return true;
  }
}

inline std::int16_t Add(std::int16_t existing, double value, double gain) {
  double sum = existing + RoundEven(value * gain);
  if (sum > 32767) sum = 32767;
  if (sum < -32767) sum = -32767;
  return static_cast<std::int16_t>(sum);
}

template <int kBits, int kChannels, bool kExact>
int Mix(Voice& v, std::int16_t* out, int frames) {
  double position = v.Position;
  const double step = v.Step, spread = v.Spread;
  const double left_gain = v.LeftGain, right_gain = v.RightGain;
  int k = 0;
  for (; k < frames; ++k) {
    double left = 0, right = 0;
    const bool has_left = ChannelValue<kBits, kChannels, kExact, 0>(v, position - spread, left);
    const bool has_right = ChannelValue<kBits, kChannels, kExact, 1>(v, position + spread, right);
    if (!has_left && !has_right) break;
    if (has_left) out[2 * k] = Add(out[2 * k], left, left_gain);
    if (has_right) out[2 * k + 1] = Add(out[2 * k + 1], right, right_gain);
    position += step;
  }
  v.Position = position;
  return k;
}

}  // namespace

double Voice::Low() const { return -std::fabs(Spread); }
double Voice::High() const { return Size - FrameBytes + std::fabs(Spread); }

MixFunction PickMixFunction(std::int32_t bits, std::int32_t channels, bool exact) {
  static constexpr MixFunction kTable[2][2][2] = {
      {{Mix<8, 1, false>, Mix<8, 1, true>}, {Mix<8, 2, false>, Mix<8, 2, true>}},
      {{Mix<16, 1, false>, Mix<16, 1, true>}, {Mix<16, 2, false>, Mix<16, 2, true>}}};
  if ((bits != 8 && bits != 16) || (channels != 1 && channels != 2)) return nullptr;
  return kTable[bits == 16][channels == 2][exact];
}

}  // namespace arbor
