// The mixer's arithmetic, voice by voice: gains of a balance, the exact and
// the interpolating read paths, rounding and saturation.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "sound/wave_output.h"

namespace arbor {
namespace {

struct Source {
  std::vector<std::uint8_t> bytes;
  std::int32_t bits, channels;
};

Source Pcm16(std::int32_t channels, const std::vector<std::int16_t>& samples) {
  Source s{std::vector<std::uint8_t>(samples.size() * 2), 16, channels};
  std::memcpy(s.bytes.data(), samples.data(), s.bytes.size());
  return s;
}

Voice VoiceOver(const Source& s, double step, double spread = 0, double left = 1, double right = 1) {
  Voice v;
  v.Size = static_cast<std::int32_t>(s.bytes.size());
  v.Samples = s.bytes.data();
  v.FrameBytes = s.bits / 8 * s.channels;
  v.Step = step;
  v.Spread = spread;
  v.LeftGain = left;
  v.RightGain = right;
  v.Position = step >= 0 ? v.Low() : v.High();
  v.mix = PickMixFunction(s.bits, s.channels, std::abs(step) == v.FrameBytes);
  return v;
}

// Mixes into silence (or `start`); the frames mixed come back in `mixed`.
std::vector<std::int16_t> Mix(Voice& v, int frames, int& mixed, std::vector<std::int16_t> start = {}) {
  start.resize(static_cast<std::size_t>(2 * frames), 0);
  mixed = v.mix(v, start.data(), frames);
  return start;
}

TEST(WaveMixer, BalanceGivesTheGainsOfTheTable) {
  struct Case {
    double balance, left, right;
  } cases[] = {{0, 0.8, 0.8}, {1, 0.6, 1}, {4, 0, 1}, {5, -0.2, 1}, {-10, 1, -1}, {99, -1, 1}};
  for (const Case& c : cases) {
    const auto gains = BalanceGains(c.balance);
    EXPECT_NEAR(gains[0], c.left, 1e-12) << c.balance;
    EXPECT_NEAR(gains[1], c.right, 1e-12) << c.balance;
  }
}

TEST(WaveMixer, ExactPathReadsFrameByFrameAndStopsPastTheEnd) {
  const Source s = Pcm16(1, {1000, 2000, 3000, 4000});
  Voice v = VoiceOver(s, 2);
  int mixed = 0;
  const auto out = Mix(v, 6, mixed);
  EXPECT_EQ(mixed, 4);
  EXPECT_EQ(out, (std::vector<std::int16_t>{1000, 1000, 2000, 2000, 3000, 3000, 4000, 4000, 0, 0, 0, 0}));
}

TEST(WaveMixer, BackwardsFromTheLastFrame) {
  const Source s = Pcm16(1, {1000, 2000, 3000});
  Voice v = VoiceOver(s, -2);
  int mixed = 0;
  const auto out = Mix(v, 4, mixed);
  EXPECT_EQ(mixed, 3);
  EXPECT_EQ(out, (std::vector<std::int16_t>{3000, 3000, 2000, 2000, 1000, 1000, 0, 0}));
}

TEST(WaveMixer, InterpolationBetweenFramesAndTheLastFrameAlone) {
  // Half speed: every other output frame lies halfway between two.
  const Source s = Pcm16(1, {1000, 2001, 3000});
  Voice v = VoiceOver(s, 1);
  int mixed = 0;
  const auto out = Mix(v, 7, mixed);
  EXPECT_EQ(mixed, 6);  // offsets 0..5; offset 5 is frame 2 alone
  // 1500.5 rounds to even (1500), 2500.5 to 2500.
  EXPECT_EQ(out, (std::vector<std::int16_t>{1000, 1000, 1500, 1500, 2001, 2001, 2500, 2500, 3000, 3000, 3000, 3000, 0, 0}));
}

TEST(WaveMixer, StereoChannelsReadTheirOwnSamplesAndTheSpreadShiftsThem) {
  // Frames (L, R): (100, -100), (200, -200), (300, -300).
  const Source s = Pcm16(2, {100, -100, 200, -200, 300, -300});
  Voice v = VoiceOver(s, 4, 4);  // the right reads one frame ahead, the left one behind
  int mixed = 0;
  const auto out = Mix(v, 6, mixed);
  // Position starts at -4: the left reads before the data, then the right
  // runs past its end; the voice ends when both are outside.
  EXPECT_EQ(mixed, 5);
  EXPECT_EQ(out, (std::vector<std::int16_t>{0, -100, 0, -200, 100, -300, 200, 0, 300, 0, 0, 0}));
}

TEST(WaveMixer, EightBitSamplesAreCentredAndScaled) {
  Source s{{128, 255, 0, 129}, 8, 2};  // frames (128, 255), (0, 129)
  Voice v = VoiceOver(s, 2);
  int mixed = 0;
  const auto out = Mix(v, 2, mixed);
  EXPECT_EQ(out, (std::vector<std::int16_t>{0, 127 * 256, -32767, 256}));  // -32768 is limited too
}

TEST(WaveMixer, GainsRoundToEvenAndEachVoiceSaturatesAtItsOwnAdd) {
  const Source s = Pcm16(1, {1, 3, 5, 30000});
  Voice v = VoiceOver(s, 2, 0, 0.5, -0.5);
  int mixed = 0;
  auto out = Mix(v, 4, mixed, {0, 0, 0, 0, 0, 0, 5000, -5000});
  // 0.5 -> 0, 1.5 -> 2, 2.5 -> 2; -0.5 -> 0, -1.5 -> -2, -2.5 -> -2.
  EXPECT_EQ(out, (std::vector<std::int16_t>{0, 0, 2, -2, 2, -2, 20000, -20000}));
  Voice louder = VoiceOver(s, 2, 0, 1, -1);
  out = Mix(louder, 4, mixed, out);
  EXPECT_EQ(out[6], 32767);   // 20000 + 30000, limited
  EXPECT_EQ(out[7], -32767);  // never -32768
}

}  // namespace
}  // namespace arbor
