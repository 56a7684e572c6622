// The FluidSynth sequencer device, rendered by hand as the headless host
// renders it: it plays from where it is, pauses in place, seeks before and
// while playing, reports its end once, and refuses what it cannot play.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "host/synth/fluid_music.h"
#include "four_notes.h"
#include "support/fixtures.h"

namespace arbor {
namespace {

using test::kFourNotes;


constexpr int kTickFrames = FluidMusic::kRate * 60 / 1000;

class FluidDevice : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::ifstream(kDefaultSoundfont)) GTEST_SKIP() << "no soundfont at " << kDefaultSoundfont << " (scripts/setup)";
    path_ = dir_.Path() + "/four.mid";
    std::ofstream(path_, std::ios::binary).write(reinterpret_cast<const char*>(kFourNotes.data()), kFourNotes.size());
  }
  // Renders ticks of 60 ms; the loudest sample heard.
  int Ticks(int count) {
    std::vector<std::int16_t> out(2 * kTickFrames);
    int loudest = 0;
    for (int i = 0; i < count; ++i) {
      music_.Render(out.data(), kTickFrames);
      for (std::int16_t s : out) loudest = std::max(loudest, std::abs(static_cast<int>(s)));
    }
    return loudest;
  }
  test::TempDir dir_;
  std::string path_;
  FluidMusic music_{kDefaultSoundfont};
};

TEST_F(FluidDevice, PlaysPausesInPlaceAndEndsOnce) {
  ASSERT_TRUE(music_.Open(path_));
  EXPECT_LE(Ticks(3), 2);  // opened stopped: silence (but for dither)
  EXPECT_EQ(music_.Position(), 0u);
  ASSERT_TRUE(music_.Play());
  EXPECT_GT(Ticks(5), 200);  // 0.3 s: the first note sounds
  const std::uint64_t at = music_.Position();
  EXPECT_NEAR(static_cast<double>(at), 288, 30);  // 0.3 s at 960 ticks a second
  music_.Pause();
  Ticks(20);
  EXPECT_EQ(music_.Position(), at);
  ASSERT_TRUE(music_.Play());
  Ticks(10);
  EXPECT_GT(music_.Position(), at + 400);
  EXPECT_FALSE(music_.TakeEnded());
  Ticks(60);  // well past the end
  EXPECT_TRUE(music_.TakeEnded());
  EXPECT_FALSE(music_.TakeEnded());
  music_.Close();
  EXPECT_FALSE(music_.IsOpen());
}

TEST_F(FluidDevice, SeeksBeforeAndWhilePlaying) {
  ASSERT_TRUE(music_.Open(path_));
  music_.Seek(1440);  // the last note
  EXPECT_EQ(music_.Position(), 1440u);
  ASSERT_TRUE(music_.Play());
  Ticks(1);
  EXPECT_GE(music_.Position(), 1440u);
  EXPECT_LT(music_.Position(), 1500u);
  music_.Seek(0);
  Ticks(1);
  EXPECT_LT(music_.Position(), 100u);
  // After the end a seek and a play start it again.
  Ticks(60);
  EXPECT_TRUE(music_.TakeEnded());
  music_.Seek(0);
  ASSERT_TRUE(music_.Play());
  EXPECT_GT(Ticks(5), 200);
  EXPECT_LT(music_.Position(), 400u);
}

// A damaged file never gets here: the player checks every file it loads.
TEST_F(FluidDevice, RefusesWhatItCannotPlay) {
  EXPECT_FALSE(music_.Open(dir_.Path() + "/missing.mid"));
  std::vector<std::uint8_t> smpte = test::kFourNotes;
  smpte[12] = 0xE7, smpte[13] = 0x28;  // 25 frames of 40 ticks
  const std::string smpte_path = dir_.Path() + "/smpte.mid";
  std::ofstream(smpte_path, std::ios::binary).write(reinterpret_cast<const char*>(smpte.data()), static_cast<std::streamsize>(smpte.size()));
  EXPECT_FALSE(music_.Open(smpte_path));
  FluidMusic no_font(dir_.Path() + "/missing.sf2");
  EXPECT_FALSE(no_font.Open(path_));
  EXPECT_FALSE(no_font.Play());
}

}  // namespace
}  // namespace arbor
