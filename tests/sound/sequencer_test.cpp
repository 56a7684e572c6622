// The music sequencer's state machine, tick by tick against a device that
// does what the test says: the end by notification and by the position
// standing still, the retry after a failure, a seek with nothing open, the
// paused state kept across plays, repeats, and the temporary file.
#include <gtest/gtest.h>

#include <filesystem>
#include <utility>
#include <vector>

#include "four_notes.h"
#include "host/headless/headless_host.h"
#include "interp/waits.h"
#include "sound/sequencer.h"
#include "startup/memory.h"
#include "startup/runtime.h"

namespace arbor {
namespace {

using test::kFourNotes;


struct FakeMusic : MusicDevice {
  bool open_ok = true, play_ok = true;
  bool open = false, playing = false, ended = false;
  std::uint64_t position = 0;
  int opens = 0, plays = 0;
  std::string path;
  bool Open(const std::string& p) override {
    ++opens;
    path = p;
    open = open_ok;
    position = 0;
    return open_ok;
  }
  void Close() override { open = playing = false; }
  bool Play() override {
    ++plays;
    playing = play_ok;
    return play_ok;
  }
  void Pause() override { playing = false; }
  void Seek(std::uint64_t tick) override { position = tick; }
  std::uint64_t Position() override { return position; }
  bool TakeEnded() override { return std::exchange(ended, false); }
};

struct FakeHost : HeadlessHost {
  FakeMusic fake;
  MusicDevice& Music() override { return fake; }
};

class SequencerTrace : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(MemoryStart());
    runtime_ = std::make_unique<Runtime>();
    SetHost(&host_);
    music_ = MakeImageMusic(kFourNotes.data(), static_cast<std::int32_t>(kFourNotes.size()));
  }
  void TearDown() override {
    CloseMusic();
    SetHost(nullptr);
  }
  void Poll(int ticks = 1) {
    for (int i = 0; i < ticks; ++i) PollMusic();
  }
  FakeMusic& fake() { return host_.fake; }
  Sequencer& seq() { return g_sequencer; }

  std::unique_ptr<Runtime> runtime_;
  FakeHost host_;
  Music music_;
};

TEST_F(SequencerTrace, PlaysFromATemporaryFileThatLivesWhileTheMusicIsOpen) {
  PlayMusic(music_, false);
  ASSERT_TRUE(seq().Opened);
  EXPECT_FALSE(seq().Paused);
  EXPECT_EQ(fake().plays, 1);
  EXPECT_DOUBLE_EQ(seq().LengthMs, 3000);
  ASSERT_FALSE(seq().TempFile.empty());
  EXPECT_EQ(fake().path, seq().TempFile);
  EXPECT_EQ(std::filesystem::file_size(seq().TempFile), kFourNotes.size());
  EXPECT_NE(std::filesystem::path(seq().TempFile).filename().string().rfind("ZID", 0), std::string::npos);
  const std::string file = seq().TempFile;
  fake().position = 960;  // the third note, at 1,000 ms
  Poll();
  EXPECT_DOUBLE_EQ(seq().PositionMs, 1000);
  CloseMusic();
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_TRUE(seq().TempFile.empty());
  EXPECT_DOUBLE_EQ(seq().LengthMs, kClosedLengthMs);
  EXPECT_EQ(seq().PositionMs, 0);
}

TEST_F(SequencerTrace, EndsByTheDevicesNotification) {
  PlayMusic(music_, false);
  fake().ended = true;
  Poll();
  EXPECT_FALSE(seq().Opened);
  EXPECT_FALSE(fake().open);
}

TEST_F(SequencerTrace, EndsAfterThePositionStoodAtTheEndFor72Ticks) {
  PlayMusic(music_, false);
  fake().position = 1920;
  Poll();  // the position reaches the end
  Poll(kEndTicks);
  EXPECT_TRUE(seq().Opened);
  EXPECT_EQ(seq().EndCountdown, 0);
  Poll();
  EXPECT_FALSE(seq().Opened);
  // Paused at the end, it never ends.
  PlayMusic(music_, false);
  fake().position = 1920;
  ToggleMusicPause();
  Poll(200);
  EXPECT_TRUE(seq().Opened);
}

TEST_F(SequencerTrace, RepeatingMusicStartsAgainAtItsEnd) {
  PlayMusic(music_, true);
  fake().position = 1900;
  fake().ended = true;
  Poll();
  EXPECT_TRUE(seq().Opened);
  EXPECT_FALSE(seq().Paused);
  EXPECT_EQ(fake().position, 0u);
  EXPECT_EQ(fake().plays, 2);
}

TEST_F(SequencerTrace, AFailedOpenIsRetriedAfter90Ticks) {
  fake().open_ok = false;
  PlayMusic(music_, false);
  EXPECT_FALSE(seq().Opened);
  EXPECT_EQ(seq().RetryCountdown, kRetryTicks);
  EXPECT_TRUE(seq().TempFile.empty());
  fake().open_ok = true;
  Poll(kRetryTicks);
  PlayMusic(music_, false);  // still waiting: the countdown is at 0
  EXPECT_EQ(fake().opens, 1);
  Poll();
  PlayMusic(music_, false);
  EXPECT_EQ(fake().opens, 2);
  EXPECT_TRUE(seq().Opened);
}

TEST_F(SequencerTrace, ASeekWithNothingOpenStartsTheNextMusicThere) {
  SeekMusic(1500);
  EXPECT_DOUBLE_EQ(seq().PositionMs, 1500);
  PlayMusic(music_, false);
  EXPECT_EQ(fake().position, 1200u);  // 1,000 ms at 960 a second, 500 at 480
  SeekMusic(99999);  // no further than the last millisecond
  EXPECT_DOUBLE_EQ(seq().PositionMs, 2999);
}

TEST_F(SequencerTrace, ThePausedStateIsKeptAcrossPlays) {
  SetMusicPaused(true);  // nothing open: only the state
  EXPECT_TRUE(seq().Paused);
  PlayMusic(music_, false);
  EXPECT_TRUE(seq().Opened);
  EXPECT_TRUE(seq().Paused);
  EXPECT_EQ(fake().plays, 0);
  SetMusicPaused(false);
  EXPECT_EQ(fake().plays, 1);
  EXPECT_TRUE(fake().playing);
  // A play the device refuses pauses and retries.
  ToggleMusicPause();
  fake().play_ok = false;
  ToggleMusicPause();
  EXPECT_TRUE(seq().Paused);
  EXPECT_EQ(seq().RetryCountdown, kRetryTicks);
  fake().play_ok = true;
  Poll(kRetryTicks);
  EXPECT_FALSE(seq().Paused);
  EXPECT_TRUE(fake().playing);
}

}  // namespace
}  // namespace arbor
