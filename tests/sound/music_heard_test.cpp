// Whole programs heard through --music-out: each note starts sounding
// within a tick of its time, a closed music leaves silence, and a repeating
// piece starts again at its end.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "host/synth/fluid_music.h"
#include "startup/memory.h"
#include "support/fixtures.h"
#include "support/midi_writer.h"
#include "support/program_runner.h"

namespace arbor {
namespace {

constexpr int kRate = FluidMusic::kRate;
constexpr int kTickFrames = kRate * 60 / 1000;  // 2,646

// Short notes 500 ms apart at 120 beats a minute (480 ticks a quarter):
// 0, 500, 1000 and 1500 ms, each 100 ms long; the file ends at 2,000 ms.
test::MidiBytes Notes() {
  test::MidiTrack track;
  track.Event(0, {0xC0, 13});  // a xylophone: each note starts sharply
  for (int k = 0; k < 4; ++k) track.Note(k == 0 ? 0 : 384, 96, static_cast<std::uint8_t>(72 + 2 * k));
  track.End(384);
  return test::Smf(0, 480, {track});
}

std::string Hex(const std::vector<std::uint8_t>& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (std::uint8_t b : bytes) out += {digits[b >> 4], digits[b & 15]};
  return out;
}

std::string Program(const std::string& commands) {
  const test::MidiBytes midi = Notes();
  std::vector<std::uint8_t> record;
  for (int i = 0; i < 4; ++i) record.push_back(static_cast<std::uint8_t>(midi.size() >> (8 * i)));
  record.insert(record.end(), midi.begin(), midi.end());
  return "global\n  MusicVariable tune = [0]\n\nfunction main\n  do\n" + commands +
         "\ngroup MUSIC count 1 hex \"" + Hex(record) + "\"\n";
}

// The recording's loudness in windows of 5 ms.
std::vector<double> Heard(const std::string& source, std::uint64_t ticks) {
  test::TempDir dir;
  test::RunSetup setup;
  setup.ticks = ticks;
  setup.music_out = dir.Path() + "/music.wav";
  {
    test::ProgramRun run(source, setup);
    EXPECT_TRUE(run.ok()) << run.error();
  }
  std::ifstream in(setup.music_out, std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes.size(), 44 + ticks * kTickFrames * 4);
  std::vector<std::int16_t> samples(bytes.size() > 44 ? (bytes.size() - 44) / 2 : 0);
  if (!samples.empty()) std::memcpy(samples.data(), bytes.data() + 44, samples.size() * 2);
  constexpr std::size_t kWindow = kRate / 200;
  std::vector<double> loudness;
  for (std::size_t at = 0; at + 2 * kWindow <= samples.size(); at += 2 * kWindow) {
    double peak = 0;
    for (std::size_t i = at; i < at + 2 * kWindow; ++i) peak = std::max(peak, std::fabs(static_cast<double>(samples[i])));
    loudness.push_back(peak);
  }
  return loudness;
}

// Milliseconds at which the sound rises out of quiet.
std::vector<int> Onsets(const std::vector<double>& loudness) {
  std::vector<int> at;
  for (std::size_t w = 0; w < loudness.size(); ++w)
    if (loudness[w] > 600 && (w == 0 || loudness[w - 1] < 300)) at.push_back(static_cast<int>(w * 5));
  return at;
}

class MusicHeard : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(MemoryStart());
    if (!std::ifstream(kDefaultSoundfont)) GTEST_SKIP() << "no soundfont at " << kDefaultSoundfont << " (scripts/setup)";
  }
};

TEST_F(MusicHeard, EachNoteWithinATickOfItsTimeThenSilenceAfterTheClose) {
  const auto loudness = Heard(Program("    PlayMusic\n      MusicVariable tune\n    WaitCommand\n      50\n"
                                      "    StopMusic\n    WaitCommand\n      10\n"), 60);
  const std::vector<int> onsets = Onsets(loudness);
  ASSERT_EQ(onsets.size(), 4u) << ::testing::PrintToString(onsets);
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(onsets[static_cast<std::size_t>(k)], 500 * k, 60) << k;
  // Closed at tick 50: from there on nothing at all.
  for (std::size_t w = 50 * 60 / 5 + 1; w < loudness.size(); ++w) ASSERT_EQ(loudness[w], 0) << w * 5 << " ms";
}

TEST_F(MusicHeard, ARepeatingPieceStartsAgainAtItsEnd) {
  const auto loudness = Heard(Program("    PlayMusicRepeat\n      MusicVariable tune\n    WaitCommand\n      80\n"), 80);
  const std::vector<int> onsets = Onsets(loudness);
  ASSERT_GE(onsets.size(), 8u) << ::testing::PrintToString(onsets);
  // The second pass follows the end (2,000 ms) within a tick or two.
  EXPECT_NEAR(onsets[4], 2000, 130);
  for (int k = 5; k < 8; ++k) EXPECT_NEAR(onsets[static_cast<std::size_t>(k)] - onsets[4], 500 * (k - 4), 60) << k;
}

}  // namespace
}  // namespace arbor
