// CD audio against the virtual disc, tick by tick as the host and the tick
// work make them: track wrapping, positions inside a track, the cached
// status and its refresh, the idle close, the tray; and without a disc, the
// lockout after the failed open.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <sstream>

#include "host/headless/headless_host.h"
#include "interp/waits.h"
#include "sound/audio_tools.h"
#include "sound/cd_audio.h"
#include "startup/memory.h"
#include "startup/runtime.h"
#include "support/fixtures.h"

namespace arbor {
namespace {

class Cd : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(MemoryStart());
    runtime_ = std::make_unique<Runtime>();
    SetHost(&host_);
    g_cd.Reset();
  }
  void TearDown() override {
    CloseCd();
    SetHost(nullptr);
  }
  void Tick(int count = 1) {
    for (int i = 0; i < count; ++i) {
      host_.CdAudioDevice().PlayTick(60);
      PollCd();
    }
  }
  // A fresh status, as the next read after a command gets it.
  static void Read() {
    g_cd.StatusAge = 0;
    RefreshCdStatus();
  }
  VirtualCd& drive() { return host_.VirtualCdDrive(); }

  std::unique_ptr<Runtime> runtime_;
  HeadlessHost host_;
  test::TempDir dir_;
};

// Tracks of 2, 3 and 1 seconds, 44.1 kHz stereo: 60 ms a tick is 2,646 frames.
class VirtualDisc : public Cd {
 protected:
  void SetUp() override {
    Cd::SetUp();
    if (!test::HaveTool("sox")) GTEST_SKIP() << "needs sox (scripts/setup)";
    const char* tracks[][2] = {{"01.wav", "2"}, {"02.wav", "3"}, {"03.wav", "1"}};
    for (const auto& t : tracks)
      ASSERT_TRUE(test::Run("sox -n -r 44100 -c 2 " + dir_.Path() + "/" + t[0] + " synth " + t[1] + " sine 440"));
    std::ostringstream messages;
    drive().Insert(dir_.Path(), messages);
    ASSERT_EQ(messages.str(), "");
  }
};

TEST_F(VirtualDisc, TrackNumbersWrapIntoTheDisc) {
  struct Case {
    std::int64_t track;
    int wrapped;
    std::int64_t start_ms;
  };
  const Case cases[] = {{1, 1, 0}, {3, 3, 5000}, {0, 3, 5000}, {-1, 2, 2000}, {4, 1, 0}, {-5, 1, 0}, {8, 2, 2000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.track);
    StopCd();
    SeekCdTrack(c.track);  // stopped: moves only
    Read();
    EXPECT_FALSE(g_cd.Playing);
    EXPECT_EQ(g_cd.CurrentTrack, c.wrapped);
    EXPECT_EQ(g_cd.DiscPositionMs, c.start_ms);
    PlayCdTrack(c.track);
    Read();
    EXPECT_TRUE(g_cd.Playing);
    EXPECT_EQ(g_cd.CurrentTrack, c.wrapped);
    EXPECT_EQ(g_cd.TrackPositionMs, 0);
  }
}

TEST_F(VirtualDisc, ASeekInsideATrackGoesThroughMinutesSecondsAndFrames) {
  struct Case {
    double seconds;
    int track;
    std::int64_t track_ms;
  };
  const Case cases[] = {
      {1.5, 2, 1506},    // 0:01 and 38 frames of 1/75 s
      {0.994, 2, 1000},  // 994 ms rounds up to the 75th frame: the next second
      {0.006, 2, 0},
      {-1, 2, 0},        // limited to the track
      {3.5, 3, 0},       // limited to the track's length: its end, the next track's start
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seconds);
    SeekCdTrack(2);
    SeekCdInTrack(c.seconds);
    Read();
    EXPECT_EQ(g_cd.CurrentTrack, c.track);
    EXPECT_EQ(g_cd.TrackPositionMs, c.track_ms);
  }
  const Tmsf t = ToTmsf(2, 61506);
  EXPECT_EQ(t.minutes, 1);
  EXPECT_EQ(t.seconds, 1);
  EXPECT_EQ(t.frames, 38);
  EXPECT_EQ(TmsfOffsetMs(t), 61506);
}

TEST_F(VirtualDisc, TheCacheAdvances55MsATickUntilItIsRefreshed) {
  PlayCdTrack(1);
  RefreshCdStatus();
  ASSERT_EQ(g_cd.StatusAge, kCdStatusTicks);
  Tick(5);
  EXPECT_EQ(g_cd.DiscPositionMs, 5 * 55);
  EXPECT_EQ(drive().PositionMs(), 5 * 60);  // what was heard
  RefreshCdStatus();                        // still fresh: the cache stands
  EXPECT_EQ(g_cd.DiscPositionMs, 5 * 55);
  Tick(13);  // the cache stops advancing once it is nearly stale
  EXPECT_EQ(g_cd.StatusAge, 0);
  EXPECT_EQ(g_cd.DiscPositionMs, 16 * 55);
  RefreshCdStatus();
  EXPECT_EQ(g_cd.DiscPositionMs, 18 * 60);
  EXPECT_EQ(g_cd.StatusAge, kCdStatusTicks);
}

TEST_F(VirtualDisc, TheDiscPlaysIntoTheNextTrackAndStopsAtItsEnd) {
  PlayCdTrack(1);
  Tick(40);
  Read();
  EXPECT_EQ(g_cd.CurrentTrack, 2);
  // Track 1 ends a third into tick 34; the rest of that tick is lost.
  EXPECT_EQ(g_cd.TrackPositionMs, 6 * 60);
  SeekCdDisc(-0.1);  // wrapped: 100 ms before the disc's end, playing on
  Tick(3);
  Read();
  EXPECT_FALSE(g_cd.Playing);
  EXPECT_EQ(g_cd.DiscPositionMs, 6000);
  EXPECT_EQ(g_cd.TrackPositionMs, 1000);
  EXPECT_FALSE(host_.CdAudioDevice().IsOpen());
}

TEST_F(VirtualDisc, PausingHoldsThePositionWithNoDeviceOpen) {
  SeekCdTrack(2);
  EXPECT_FALSE(host_.CdAudioDevice().IsOpen());
  ToggleCdPause();  // stopped: neither playing nor paused
  Read();
  EXPECT_FALSE(g_cd.Playing || g_cd.PausedCd);
  PlayCdTrack(2);
  EXPECT_TRUE(host_.CdAudioDevice().IsOpen());
  Tick(10);
  SetCdPaused(true);
  Read();
  EXPECT_TRUE(g_cd.PausedCd);
  EXPECT_FALSE(host_.CdAudioDevice().IsOpen());
  Tick(10);
  Read();
  EXPECT_EQ(g_cd.TrackPositionMs, 600);
  ToggleCdPause();
  Tick(5);
  Read();
  EXPECT_TRUE(g_cd.Playing);
  EXPECT_EQ(g_cd.TrackPositionMs, 900);
  StopCd();
  Read();
  EXPECT_FALSE(g_cd.Playing || g_cd.PausedCd);
  EXPECT_EQ(g_cd.DiscPositionMs, 0);
  EXPECT_FALSE(host_.CdAudioDevice().IsOpen());
}

TEST_F(VirtualDisc, TheDriveClosesThirtyTicksAfterTheStatusWentStaleAndTheDiscPlaysOn) {
  PlayCdTrack(2);
  RefreshCdStatus();
  ASSERT_TRUE(g_cd.device_open);
  Tick(kCdStatusTicks + 29);
  EXPECT_TRUE(g_cd.device_open);
  Tick();
  EXPECT_FALSE(g_cd.device_open);
  EXPECT_EQ(drive().Mode(), CdMode::Playing);
  EXPECT_TRUE(host_.CdAudioDevice().IsOpen());
  RefreshCdStatus();  // the next use opens it again
  EXPECT_TRUE(g_cd.device_open);
  EXPECT_EQ(g_cd.TrackPositionMs, 48 * 60);
}

TEST_F(VirtualDisc, AnOpenTrayHasNoDisc) {
  PlayCdTrack(1);
  ToggleCdTray();  // a disc is in: the tray opens
  Read();
  EXPECT_TRUE(g_cd.TrayOpen);
  EXPECT_FALSE(g_cd.MediaPresent || g_cd.Playing);
  EXPECT_EQ(g_cd.TrackCount, 0);
  EXPECT_FALSE(host_.CdAudioDevice().IsOpen());
  PlayCdTrack(1);  // nothing to play
  Read();
  EXPECT_FALSE(g_cd.Playing);
  ToggleCdTray();  // no disc: the tray closes
  Read();
  EXPECT_FALSE(g_cd.TrayOpen);
  EXPECT_EQ(g_cd.TrackCount, 3);
  EXPECT_EQ(g_cd.DiscLengthMs, 6000);
  SetCdTray(false);
  Read();
  EXPECT_FALSE(g_cd.TrayOpen);
  SetCdTray(true);
  Read();
  EXPECT_TRUE(g_cd.TrayOpen);
}

TEST_F(Cd, WithoutADriveTheOpenFailsAndIsNotTriedFor54Ticks) {
  PlayCdTrack(1);
  EXPECT_FALSE(g_cd.device_open);
  EXPECT_EQ(g_cd.OpenLockout, kCdOpenLockout);
  Tick(kCdOpenLockout - 1);
  RefreshCdStatus();
  EXPECT_EQ(g_cd.OpenLockout, 1);  // not tried
  Tick();
  RefreshCdStatus();
  EXPECT_EQ(g_cd.OpenLockout, kCdOpenLockout);  // tried again, and failed
  EXPECT_EQ(g_cd.TrackCount, 0);
  EXPECT_EQ(g_cd.DiscLengthMs, 0);
  EXPECT_FALSE(g_cd.Playing || g_cd.PausedCd || g_cd.TrayOpen || g_cd.MediaPresent);
}

TEST_F(Cd, FilesThatCannotBeTracksAreSkippedAndAnEmptyDiscPlaysNothing) {
  dir_.Write("a.txt", {'h', 'i', '\n'});
  dir_.Write("b.wav", {'R', 'I', 'F', 'F', 0xFF, 0xFF, 0xFF, 0x7F, 'W', 'A', 'V', 'E'});
  ASSERT_EQ(mkfifo((dir_.Path() + "/c.wav").c_str(), 0600), 0);  // opening it would wait for a writer
  ASSERT_EQ(mkdir((dir_.Path() + "/d.wav").c_str(), 0700), 0);    // a subdirectory is passed over
  std::ostringstream messages;
  drive().Insert(dir_.Path(), messages);
  const std::string text = messages.str();
  EXPECT_NE(text.find("skipped '" + dir_.Path() + "/a.txt': "), std::string::npos) << text;
  EXPECT_NE(text.find("skipped '" + dir_.Path() + "/b.wav': "), std::string::npos) << text;
  EXPECT_NE(text.find("skipped '" + dir_.Path() + "/c.wav': not a regular file"), std::string::npos) << text;
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3);
  // The drive is there, without tracks: wrapping a track must not loop.
  PlayCdTrack(0);
  SeekCdTrack(-1);
  Read();
  EXPECT_TRUE(g_cd.device_open);
  EXPECT_EQ(g_cd.TrackCount, 0);
  EXPECT_FALSE(g_cd.Playing);
  EXPECT_EQ(WrapTrack(-1, 0), 0);
}

}  // namespace
}  // namespace arbor
