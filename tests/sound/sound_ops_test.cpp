// The PCM operations on sounds, by their edge cases.
#include <gtest/gtest.h>

#include <vector>

#include "sound/sound_ops.h"
#include "startup/memory.h"
#include "support/program_runner.h"

namespace arbor {
namespace {

class SoundOps : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(MemoryStart()); }
};

Sound Pcm16(std::int32_t rate, std::int32_t channels, const std::vector<std::int16_t>& samples) {
  std::vector<std::uint8_t> bytes;
  for (std::int16_t s : samples) {
    bytes.push_back(static_cast<std::uint8_t>(s & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>((s >> 8) & 0xFF));
  }
  return MakePcmSound(rate, channels, 16, bytes);
}

Sound Pcm8(std::int32_t rate, std::int32_t channels, const std::vector<std::uint8_t>& samples) {
  return MakePcmSound(rate, channels, 8, samples);
}

std::vector<std::int32_t> SamplesOf(const Sound& s) {
  std::vector<std::int32_t> out;
  for (std::int32_t i = 0; i < s->Size; i += s->BitsPerSample / 8)
    out.push_back(s->BitsPerSample == 8 ? s->Data[i]
                                        : static_cast<std::int16_t>(s->Data[i] | (s->Data[i + 1] << 8)));
  return out;
}

TEST_F(SoundOps, DepthAndChannelConversions) {
  Sound eight = To8Bits(Pcm16(22050, 1, {32767, -32768, 0, 127, 128}));
  EXPECT_EQ(eight->BitsPerSample, 8);
  EXPECT_EQ(SamplesOf(eight), (std::vector<std::int32_t>{255, 0, 128, 128, 129}));
  EXPECT_EQ(SamplesOf(To16Bits(Pcm8(22050, 1, {0, 128, 255}))), (std::vector<std::int32_t>{-32768, 0, 32512}));
  // 8-bit pairs round up on every other output sample; 16-bit ones toward zero.
  EXPECT_EQ(SamplesOf(ToMono(Pcm8(22050, 2, {1, 2, 1, 2, 1, 2}))), (std::vector<std::int32_t>{1, 2, 1}));
  EXPECT_EQ(SamplesOf(ToMono(Pcm16(22050, 2, {-3, 0, 3, 0}))), (std::vector<std::int32_t>{-1, 1}));
  Sound stereo = ToStereo(Pcm16(22050, 1, {5, -6}));
  EXPECT_EQ(stereo->Channels, 2);
  EXPECT_EQ(SamplesOf(stereo), (std::vector<std::int32_t>{5, 5, -6, -6}));
  // What does not apply comes back as it was.
  // A shape the sample readers do not know is left alone, not read past.
  Sound odd = MakePcmSound(22050, 3, 12, std::vector<std::uint8_t>(5, 1));
  for (Sound s : {To8Bits(odd), ToMono(odd), Resample(odd, 0.5), ResampleToRate(odd, 44100)})
    EXPECT_TRUE(s.SameBlock(odd));
  Sound mono = Pcm8(22050, 1, {7});
  EXPECT_TRUE(ToMono(mono).SameBlock(mono));
  EXPECT_TRUE(To8Bits(mono).SameBlock(mono));
}

TEST_F(SoundOps, ResamplingInterpolatesAndRoundsToEven) {
  EXPECT_EQ(SamplesOf(Resample(Pcm8(22050, 1, {0, 100}), 0.5)), (std::vector<std::int32_t>{0, 50, 100, 100}));
  EXPECT_EQ(SamplesOf(Resample(Pcm8(22050, 1, {0, 1}), 0.5)), (std::vector<std::int32_t>{0, 0, 1, 1}));
  // A ratio of 0.001 counts as 0.01: a hundred times as long.
  EXPECT_EQ(Resample(Pcm8(22050, 1, std::vector<std::uint8_t>(100, 9)), 0.001)->Size, 10000);
  Sound slower = ResampleToRate(Pcm16(11025, 1, {0, 1000}), 22050);
  EXPECT_EQ(slower->SamplesPerSecond, 22050);
  EXPECT_EQ(SamplesOf(slower), (std::vector<std::int32_t>{0, 500, 1000, 1000}));
}

TEST_F(SoundOps, JoiningPromotesToTheRicherFormat) {
  Sound joined = Join(Pcm8(11025, 1, {128, 128}), Pcm16(22050, 2, {1, 2}));
  EXPECT_EQ(joined->BitsPerSample, 16);
  EXPECT_EQ(joined->Channels, 2);
  EXPECT_EQ(joined->SamplesPerSecond, 22050);
  EXPECT_EQ(joined->Size, (4 + 1) * 4);  // two frames at twice the rate, then the second's one
}

TEST_F(SoundOps, TonesAndLengths) {
  Sound tone = Tone(1000, 1);  // 1000 whole cycles
  EXPECT_EQ(tone->Size, 22050 * 2);
  EXPECT_EQ(tone->SamplesPerSecond, 22050);
  EXPECT_DOUBLE_EQ(LengthSeconds(tone), 1.0);
  EXPECT_EQ(Tone(440, 0)->Size, 2 * 50);  // at least one cycle: 22050 / 440 rounds to 50
  EXPECT_DOUBLE_EQ(LengthSeconds(Pcm16(22050, 2, std::vector<std::int16_t>(44100, 0))), 1.0);
}

// The functions as a program reaches them.
TEST(SoundFunctions, AProgramMeasuresItsTone) {
  test::ProgramRun run(R"(global
  NumberVariable length = 0
  NumberVariable bits = 0

function main
  do
    NumberVariable length
      SoundLength
        SineTone
          440
          2
    NumberVariable bits
      SoundBits
        SoundTo8Bit
          JoinSounds
            SineTone
              440
              1
            SineTone
              880
              1
)",
                       1);
  ASSERT_TRUE(run.ok()) << run.error();
  EXPECT_DOUBLE_EQ(run.Number("length"), 2.0);
  EXPECT_DOUBLE_EQ(run.Number("bits"), 8.0);
}

}  // namespace
}  // namespace arbor
