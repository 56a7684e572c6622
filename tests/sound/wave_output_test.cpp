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
#include "sound/audio_tools.h"
#include "sound/mpeg_file.h"

namespace arbor {
namespace {

constexpr std::size_t kFramesPerTickHeard = 1323;  // 60 ms at 22,050 Hz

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

// Compressed sounds stream alone, decoded, in the order of their bytes.
class WaveStream : public WaveEngine {
 protected:
  void SetUp() override {
    WaveEngine::SetUp();
    if (!test::HaveTool("sox") || !test::HaveTool("lame")) GTEST_SKIP() << "needs sox and lame (scripts/setup)";
  }
  // A compressed 22,050 Hz mono tone: the sound, and a reference decoder's samples.
  Sound Fixture(const std::string& kind, std::vector<std::int16_t>& reference) {
    const std::string tone = dir_.Path() + "/tone.wav", coded = dir_.Path() + "/coded", raw = dir_.Path() + "/ref.raw";
    EXPECT_TRUE(test::Run("sox -n -r 22050 -c 1 -b 16 " + tone + " synth 0.5 sine 440 vol 0.5"));
    WavRead read;
    if (kind == "mp3") {
      EXPECT_TRUE(test::Run("lame --quiet -b 64 " + tone + " " + coded + ".mp3"));
      EXPECT_TRUE(test::Run("lame --quiet --decode " + coded + ".mp3 " + coded + ".dec.wav"));
      EXPECT_TRUE(test::Run("sox " + coded + ".dec.wav -t raw -e signed -b 16 " + raw));
      read = ReadMpegFile(test::ReadBytes(coded + ".mp3"));
    } else {
      EXPECT_TRUE(test::Run("sox " + tone + " -e " + kind + " " + coded + ".wav"));
      EXPECT_TRUE(test::Run("sox " + coded + ".wav -t raw -e signed -b 16 " + raw));
      read = ReadWavFile(test::ReadBytes(coded + ".wav"));
    }
    EXPECT_TRUE(read.ok);
    reference = test::RawSamples(raw);
    return test::SoundOf(read);
  }
  test::TempDir dir_;
};

TEST_F(WaveStream, EveryDecodedFrameIsPlayedOncePerPassThenTheDeviceCloses) {
  for (const std::string kind : {"ms-adpcm", "ima-adpcm", "mp3"}) {
    SCOPED_TRACE(kind);
    std::vector<std::int16_t> reference;
    const Sound sound = Fixture(kind, reference);
    ASSERT_NE(sound->FormatTag, kFormatPcm);
    ASSERT_FALSE(reference.empty());
    const std::string heard_path = dir_.Path() + "/" + kind + ".heard.wav";
    std::string error;
    ASSERT_TRUE(device().StartCapture(heard_path, error)) << error;
    PlayRequest twice;
    twice.loops = 2;
    PlaySound(sound, twice);
    ASSERT_TRUE(device().IsOpen());
    EXPECT_FALSE(g_wave.MixedMode);
    int ticks = 0;
    while (device().IsOpen() && ticks < 100) Tick(), ++ticks;
    EXPECT_FALSE(device().IsOpen());
    Tick(2);  // silence after it
    device().FinishCapture();
    const std::vector<std::uint8_t> bytes = test::ReadBytes(heard_path);
    ASSERT_GT(bytes.size(), 44u);
    std::vector<std::int16_t> heard((bytes.size() - 44) / 2);
    std::memcpy(heard.data(), bytes.data() + 44, heard.size() * 2);
    // The first tick plays nothing (the buffers are filled after it), then
    // two passes back to back, then silence.
    const std::size_t n = reference.size(), start = kFramesPerTickHeard;
    ASSERT_GE(heard.size() / 2, start + 2 * n + kFramesPerTickHeard);
    EXPECT_TRUE(std::all_of(heard.begin(), heard.begin() + 2 * start, [](std::int16_t v) { return v == 0; }));
    int worst = 0;
    for (std::size_t k = 0; k < 2 * n; ++k) {
      ASSERT_EQ(heard[2 * (start + k)], heard[2 * (start + k) + 1]) << k;
      worst = std::max(worst, std::abs(heard[2 * (start + k)] - reference[k % n]));
    }
    EXPECT_LE(worst, kind == "mp3" ? 64 : 0);
    EXPECT_TRUE(std::all_of(heard.begin() + static_cast<std::ptrdiff_t>(2 * (start + 2 * n)), heard.end(),
                            [](std::int16_t v) { return v == 0; }));
  }
}

TEST_F(WaveStream, SeekCountsInTheSoundsOwnBytes) {
  std::vector<std::int16_t> reference;
  const Sound sound = Fixture("ms-adpcm", reference);
  ASSERT_EQ(sound->FormatTag, 2);
  PlaySound(sound, {});
  Tick();
  EXPECT_EQ(g_wave.StreamBlock, 1024);
  EXPECT_EQ(g_wave.StreamRate, 11025);  // channels x rate / 2
  SeekSound(0.25);
  // round(11025 x 0.25 + 512) = 3268, down to whole blocks: 3072 bytes.
  EXPECT_EQ(g_wave.StreamNext, 3072);
  EXPECT_DOUBLE_EQ(SoundPosition(), 3072.0 / 11025);
  Tick();  // starved: the reset device had nothing until this refill
  EXPECT_DOUBLE_EQ(SoundPosition(), 3072.0 / 11025);
  Tick();
  EXPECT_DOUBLE_EQ(SoundPosition(), 3072.0 / 11025 + 1323.0 / 22050);  // one tick played since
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

// The mixer's Wave volume (0.5: raw 32,768 of 65,535) and the master's
// right channel (0.25: raw 16,384) scale what the device is given, each
// sample rounded to even.
TEST(WaveOutputHeard, TheMixersWaveAndMasterVolumesScaleWhatIsHeard) {
  ASSERT_TRUE(MemoryStart());
  const std::string mixer =
      "    MixerSource\n      \"Wave\"\n    MixerValue\n      0.5\n"
      "    MixerLine\n      \"Volume Control\"\n    MixerChannel\n      1\n    MixerValue\n      0.25\n";
  const Heard heard = RunAndHear(ToneProgram(mixer + "    PlaySound\n      SoundVariable beep\n", 5), 6);
  ASSERT_TRUE(heard.ok);
  const Sound tone = Tone(440, 0.1);
  const std::size_t n = static_cast<std::size_t>(tone->Size / 2);
  const double wave = 32768 / 65535.0, right_master = 16384 / 65535.0;
  ASSERT_GE(heard.samples.size(), 2 * n + 2);
  for (std::size_t k = 0; k < n; ++k) {
    const double mixed = Scaled(tone, k, 0.8);
    ASSERT_EQ(heard.samples[2 * k], std::nearbyint(mixed * (1.0 * wave))) << "frame " << k;
    ASSERT_EQ(heard.samples[2 * k + 1], std::nearbyint(mixed * (right_master * wave))) << "frame " << k;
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
