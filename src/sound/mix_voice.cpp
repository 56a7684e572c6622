// The mixer's inner loops, one per source format, so that the per-frame
// work has no format tests in it.
#include <algorithm>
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

// Rounds down; the conversion alone would round toward zero.
inline std::int64_t Floor(double x) {
  const auto i = static_cast<std::int64_t>(x);
  return i - (static_cast<double>(i) > x);
}

// One channel's value at a read offset. `kChecked`: false when the caller
// knows the offset and the frame after it lie inside the data; otherwise
// false comes back for an offset outside.
template <int kBits, int kChannels, bool kExact, int kChannel, bool kChecked>
inline bool ChannelValue(const Voice& v, double offset, double& value) {
  constexpr int kSampleBytes = kBits / 8;
  constexpr int kFrameBytes = kSampleBytes * kChannels;
  constexpr int kInFrame = kChannels == 2 && kChannel == 1 ? kSampleBytes : 0;
  if constexpr (kExact) {
    const auto n = static_cast<std::int64_t>(RoundEven(offset));
    // Snapped to the channel's own sample of the frame.
    const std::int64_t at = (kChannels == 1 ? n & ~std::int64_t{kSampleBytes - 1} : n & ~std::int64_t{kFrameBytes - 1}) + kInFrame;
    if (kChecked && (at < 0 || at + kSampleBytes > v.Size)) return false;
    value = SampleValue<kBits>(v.Samples + at);
    return true;
  } else {
    // Inside the data the offset is positive and the conversion's rounding
    // toward zero is the floor. The division by a power of two is exact.
    const std::int64_t frame = kChecked ? Floor(offset * (1.0 / kFrameBytes)) : static_cast<std::int64_t>(offset * (1.0 / kFrameBytes));
    const std::int64_t frames = v.Size / kFrameBytes;
    if (kChecked && (frame < 0 || frame >= frames)) return false;
    const std::uint8_t* p = v.Samples + frame * kFrameBytes + kInFrame;
    const double s0 = SampleValue<kBits>(p);
    if (kChecked && frame + 1 >= frames) {
      value = s0;
      return true;
    }
    const double s1 = SampleValue<kBits>(p + kFrameBytes);
    value = s0 + (s1 - s0) * (offset - static_cast<double>(frame * kFrameBytes)) / kFrameBytes;
    return true;
  }
}

inline std::int16_t Add(std::int16_t existing, double value, double gain) {
  const double sum = existing + RoundEven(value * gain);
  return static_cast<std::int16_t>(std::min(std::max(sum, -32767.0), 32767.0));  // no branches
}

// How many frames from here both channels surely read inside the data,
// with the frame after theirs there too (a frame of margin for the
// rounding of the running position).
int FramesInside(const Voice& v, double position, int most, int frame_bytes) {
  const double low = std::min(position - v.Spread, position + v.Spread);
  const double high = std::max(position - v.Spread, position + v.Spread);
  const double limit = static_cast<double>(v.Size / frame_bytes - 2) * frame_bytes - 1;
  if (low < 1 || high > limit) return 0;
  const double room = v.Step > 0 ? (limit - high) / v.Step : v.Step < 0 ? (low - 1) / -v.Step : most;
  return room >= most + 1 ? most : std::max(static_cast<int>(room) - 1, 0);
}

template <int kBits, int kChannels, bool kExact>
int Mix(Voice& v, std::int16_t* out, int frames) {
  constexpr int kFrameBytes = kBits / 8 * kChannels;
  double position = v.Position;
  const double step = v.Step, spread = v.Spread;
  const double left_gain = v.LeftGain, right_gain = v.RightGain;
  int k = 0;
  while (k < frames) {
    // The long stretch inside the data goes without the checks.
    const int inside = FramesInside(v, position, frames - k, kFrameBytes);
    for (const int end = k + inside; k < end; ++k) {
      double left, right;
      ChannelValue<kBits, kChannels, kExact, 0, false>(v, position - spread, left);
      ChannelValue<kBits, kChannels, kExact, 1, false>(v, position + spread, right);
      out[2 * k] = Add(out[2 * k], left, left_gain);
      out[2 * k + 1] = Add(out[2 * k + 1], right, right_gain);
      position += step;
    }
    if (k == frames) break;
    double left = 0, right = 0;
    const bool has_left = ChannelValue<kBits, kChannels, kExact, 0, true>(v, position - spread, left);
    const bool has_right = ChannelValue<kBits, kChannels, kExact, 1, true>(v, position + spread, right);
    if (!has_left && !has_right) break;
    if (has_left) out[2 * k] = Add(out[2 * k], left, left_gain);
    if (has_right) out[2 * k + 1] = Add(out[2 * k + 1], right, right_gain);
    position += step;
    ++k;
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
