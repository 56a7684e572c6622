// The wave output engine against the headless device, tick by tick: voice
// choice, the lockout after a failed open, draining and closing, position
// and seek, pause; and whole programs heard through --audio-out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "host/headless/headless_host.h"
#include "interp/waits.h"
#include "sound/sound_ops.h"
#include "sound/wave_output.h"
#include "startup/memory.h"
#include "startup/runtime.h"
#include "support/fixtures.h"
#include "support/program_runner.h"

namespace arbor {
namespace {

class WaveEngine : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(MemoryStart());
    runtime_ = std::make_unique<Runtime>();
    SetHost(&host_);
  }
  void TearDown() override {
    StopAllSounds();
    SetHost(nullptr);
  }
  // One tick as the host and the tick work make it: the device plays, the engine refills.
  void Tick(int count = 1) {
    for (int i = 0; i < count; ++i) {
      host_.VirtualDevice().PlayTick(60);
      RefillWaveOutput();
    }
  }
  static Sound Silence(std::int32_t frames, std::int32_t bits = 16, std::int32_t channels = 1) {
    return MakePcmSound(22050, channels, bits,
                        std::vector<std::uint8_t>(static_cast<std::size_t>(frames * bits / 8 * channels), bits == 8 ? 128 : 0));
  }
  VirtualAudio& device() { return host_.VirtualDevice(); }

  std::unique_ptr<Runtime> runtime_;
  HeadlessHost host_;
};

TEST_F(WaveEngine, TheThirtyThirdSoundTakesTheVoiceClosestToItsEnd) {
  std::vector<Sound> sounds;
  for (int i = 0; i < kVoiceCount; ++i) {
    sounds.push_back(Silence(1000));
    PlaySound(sounds.back(), {});
  }
  ASSERT_EQ(g_wave.ActiveVoices, kVoiceCount);
  for (int i = 0; i < kVoiceCount; ++i) g_wave.voices[static_cast<std::size_t>(i)].Position = 100;
  g_wave.voices[7].Position = 1500;  // 500 bytes left
  g_wave.voices[9].Position = 1499.6;  // rounds to 1500: a tie goes to the first
  const Sound late = Silence(10);
  PlaySound(late, {});
  EXPECT_EQ(g_wave.ActiveVoices, kVoiceCount);
  EXPECT_TRUE(g_wave.voices[7].sound.SameBlock(late));
  EXPECT_EQ(sounds[7]->RefCount, 1u);  // the voice let go of the sound it played
  EXPECT_TRUE(g_wave.voices[9].sound.SameBlock(sounds[9]));
}

TEST_F(WaveEngine, PlayingTheSameSoundUpdatesItsVoice) {
  const Sound s = Silence(22050);
  PlaySound(s, {});
  g_wave.voices[0].Position = 1000;
  PlayRequest quieter;
  quieter.volume = 0.5;
  quieter.restart = false;
  PlaySound(s, quieter);
  EXPECT_EQ(g_wave.ActiveVoices, 1);
  EXPECT_EQ(g_wave.voices[0].Position, 1000);
  EXPECT_DOUBLE_EQ(g_wave.voices[0].LeftGain, 0.4);
  PlaySound(s, {});  // restart
  EXPECT_EQ(g_wave.voices[0].Position, 0);
  EXPECT_EQ(g_wave.voices[1].Size, 0);
}

TEST_F(WaveEngine, StepAndSpreadFollowRateSpeedAndBalance) {
  const Sound fast = MakePcmSound(44100, 1, 16, std::vector<std::uint8_t>(4000, 0));
  PlayRequest r;
  r.balance = 1;
  PlaySound(fast, r);
  const Voice& v = g_wave.voices[0];
  EXPECT_EQ(v.Step, 4);
  EXPECT_DOUBLE_EQ(v.Spread, (1.0 - 0.6) * 4 * 20);
  EXPECT_DOUBLE_EQ(v.Position, -v.Spread);
  r.speed = -1;
  r.balance = 0;
  const Sound eight = Silence(100, 8, 2);
  PlaySound(eight, r);
  EXPECT_EQ(g_wave.voices[1].Step, -2);
  EXPECT_EQ(g_wave.voices[1].Position, 198);  // the last frame: backwards from the end
}

TEST_F(WaveEngine, AFailedOpenLocksSoundsOutFor36Ticks) {
  device().SetFailing(true);
  const Sound s = Silence(22050);
  PlaySound(s, {});
  EXPECT_FALSE(device().IsOpen());
  EXPECT_EQ(g_wave.ActiveVoices, 0);
  EXPECT_EQ(g_wave.SoundLockout, kLockoutTicks);
  device().SetFailing(false);
  Tick(kLockoutTicks - 1);
  PlaySound(s, {});  // still locked out
  EXPECT_FALSE(device().IsOpen());
  Tick();
  PlaySound(s, {});
  EXPECT_TRUE(device().IsOpen());
  EXPECT_EQ(g_wave.ActiveVoices, 1);
}

TEST_F(WaveEngine, TheDeviceClosesWhenTheMixHasDrained) {
  PlaySound(Silence(100), {});
  EXPECT_TRUE(device().IsOpen());
  Tick();  // the voice ends in the first buffer, which is queued
  EXPECT_EQ(g_wave.ActiveVoices, 0);
  EXPECT_EQ(device().QueuedBytes(), std::size_t{kWaveBufferBytes});
  // 4,096 frames at 1,323 a tick: played out during the fourth tick after.
  Tick(3);
  EXPECT_TRUE(device().IsOpen());
  Tick();
  EXPECT_FALSE(device().IsOpen());
}

TEST_F(WaveEngine, PositionFollowsTheMixAndSeekMovesIt) {
  const Sound s = Silence(22050 * 2);
  PlaySound(s, {});
  EXPECT_EQ(SoundPosition(), 0);
  Tick();  // three buffers mixed ahead
  EXPECT_DOUBLE_EQ(SoundPosition(), 3.0 * kWaveBufferFrames / 22050);
  SeekSound(1.5);
  EXPECT_DOUBLE_EQ(SoundPosition(), 1.5);
  SeekSound(99);  // no further than the end
  EXPECT_DOUBLE_EQ(SoundPosition(), 2.0);
  PauseSounds(true);
  SeekSound(0.5);  // not while paused
  EXPECT_DOUBLE_EQ(SoundPosition(), 2.0);
  const std::size_t queued = device().QueuedBytes();
  Tick(5);  // a paused device plays nothing and nothing is refilled
  EXPECT_EQ(device().QueuedBytes(), queued);
  PauseSounds(false);
  EXPECT_FALSE(g_wave.Paused);
  StopAllSounds();
  EXPECT_EQ(SoundPosition(), 0);
  EXPECT_FALSE(device().IsOpen());
}

TEST_F(WaveEngine, ShapesTheMixerCannotReadAndEmptySoundsAreIgnored) {
  PlaySound(Sound(), {});
  PlaySound(MakePcmSound(22050, 3, 16, std::vector<std::uint8_t>(600, 0)), {});
  PlaySound(MakePcmSound(22050, 1, 12, std::vector<std::uint8_t>(600, 0)), {});
  EXPECT_EQ(g_wave.ActiveVoices, 0);
  EXPECT_FALSE(device().IsOpen());
  // Shorter than one frame, played endlessly: ends instead of spinning.
  PlayRequest endless;
  endless.loops = 0;
  PlaySound(MakePcmSound(22050, 2, 16, std::vector<std::uint8_t>(3, 0)), endless);
  Tick();
  EXPECT_EQ(g_wave.ActiveVoices, 0);
}

// --- Whole programs, heard through the virtual device's recording.

struct Heard {
  std::vector<std::int16_t> samples;  // stereo, interleaved
  bool ok = false;
};

Heard RunAndHear(const std::string& source, std::uint64_t ticks) {
  test::TempDir dir;
  test::RunSetup setup;
  setup.ticks = ticks;
  setup.audio_out = dir.Path() + "/out.wav";
  Heard heard;
  {
    test::ProgramRun run(source, setup);
    EXPECT_TRUE(run.ok()) << run.error();
  }
  std::ifstream in(setup.audio_out, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.size() < 44) return heard;
  heard.samples.resize((bytes.size() - 44) / 2);
  std::memcpy(heard.samples.data(), bytes.data() + 44, heard.samples.size() * 2);
  heard.ok = true;
  return heard;
}

constexpr std::size_t kFramesPerTick = 1323;  // 60 ms at 22,050 Hz

std::string ToneProgram(const std::string& play_lines, int wait_ticks) {
  return "global\n  SoundVariable beep = [0]\n\nfunction main\n  do\n    SoundVariable beep\n      SineTone\n"
         "        440\n        0.1\n" + play_lines + "    WaitCommand\n      " + std::to_string(wait_ticks) +
         "\n\ngroup SOUND count 1 hex \"000000002256000001000110\"\n";
}

std::int16_t Scaled(const Sound& tone, std::size_t k, double gain) {
  std::int16_t s;
  std::memcpy(&s, tone->Data + 2 * k, 2);
  return static_cast<std::int16_t>(std::nearbyint(s * gain));
}

TEST(WaveOutputHeard, LoopsFollowEachOtherWithoutAGapAndThenSilence) {
  ASSERT_TRUE(MemoryStart());
  const Heard heard = RunAndHear(ToneProgram("    PlaySound\n      SoundVariable beep\n      1\n      0\n      1\n      3\n", 20), 25);
  ASSERT_TRUE(heard.ok);
  const Sound tone = Tone(440, 0.1);
  const std::size_t n = static_cast<std::size_t>(tone->Size / 2);
  ASSERT_EQ(n, 2205u);
  ASSERT_EQ(heard.samples.size(), 2 * 20 * kFramesPerTick);  // one tick of audio for each tick
  // The tick's work before the first wait fills the buffers: the device
  // plays from the first tick.
  for (std::size_t k = 0; k < heard.samples.size() / 2; ++k) {
    const std::int16_t want = k < 3 * n ? Scaled(tone, k % n, 0.8) : 0;
    ASSERT_EQ(heard.samples[2 * k], want) << "frame " << k;
    ASSERT_EQ(heard.samples[2 * k + 1], want) << "frame " << k;
  }
}

TEST(WaveOutputHeard, BackwardsAtSpeedMinusOne) {
  ASSERT_TRUE(MemoryStart());
  const Heard heard =
      RunAndHear(ToneProgram("    PlaySound\n      SoundVariable beep\n      1\n      0\n      -1\n", 8), 10);
  ASSERT_TRUE(heard.ok);
  const Sound tone = Tone(440, 0.1);
  const std::size_t n = static_cast<std::size_t>(tone->Size / 2);
  for (std::size_t k = 0; k < n; ++k) {
    ASSERT_EQ(heard.samples[2 * k], Scaled(tone, n - 1 - k, 0.8)) << k;
    ASSERT_EQ(heard.samples[2 * k + 1], Scaled(tone, n - 1 - k, 0.8)) << k;
  }
  EXPECT_EQ(heard.samples[2 * n], 0);
}

TEST(WaveOutputHeard, ALockedOutDeviceIsSilentAndTheProgramGoesOn) {
  ASSERT_TRUE(MemoryStart());
  test::TempDir dir;
  test::RunSetup setup;
  setup.ticks = 10;
  setup.audio_fail = true;
  setup.audio_out = dir.Path() + "/out.wav";
  {
    test::ProgramRun run(ToneProgram("    PlaySound\n      SoundVariable beep\n", 5), setup);
    EXPECT_TRUE(run.ok()) << run.error();
    EXPECT_EQ(run.host().TickCount(), 5u);
  }
  std::ifstream in(setup.audio_out, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(bytes.size(), 44 + 5 * kFramesPerTick * 4);
  EXPECT_TRUE(std::all_of(bytes.begin() + 44, bytes.end(), [](char b) { return b == 0; }));
}

// Each program of tests/sound/golden is heard for 20 ticks and compared
// byte for byte with the recording beside it. ARBOR_UPDATE_GOLDEN=1 writes
// the recordings anew (listen to them before committing).
TEST(WaveOutputHeard, GoldenRecordings) {
  ASSERT_TRUE(MemoryStart());
  const std::filesystem::path folder = std::filesystem::path(ARBOR_SOURCE_DIR) / "tests/sound/golden";
  const bool update = std::getenv("ARBOR_UPDATE_GOLDEN") != nullptr;
  int compared = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() != ".arb") continue;
    SCOPED_TRACE(entry.path().filename().string());
    std::ifstream source_file(entry.path());
    const std::string source((std::istreambuf_iterator<char>(source_file)), std::istreambuf_iterator<char>());
    test::TempDir dir;
    test::RunSetup setup;
    setup.ticks = 20;
    setup.audio_out = dir.Path() + "/out.wav";
    {
      test::ProgramRun run(source, setup);
      ASSERT_TRUE(run.ok()) << run.error();
    }
    std::filesystem::path golden = entry.path();
    golden.replace_extension(".wav");
    if (update) std::filesystem::copy_file(setup.audio_out, golden, std::filesystem::copy_options::overwrite_existing);
    std::ifstream heard(setup.audio_out, std::ios::binary), want(golden, std::ios::binary);
    ASSERT_TRUE(want) << "no recording " << golden;
    const std::string a((std::istreambuf_iterator<char>(heard)), std::istreambuf_iterator<char>());
    const std::string b((std::istreambuf_iterator<char>(want)), std::istreambuf_iterator<char>());
    EXPECT_EQ(a.size(), b.size());
    EXPECT_TRUE(a == b) << "differs from " << golden;
    ++compared;
  }
  EXPECT_GT(compared, 0);
}

}  // namespace
}  // namespace arbor
