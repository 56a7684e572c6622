// CD audio: a cache of the drive's status, refreshed at most every 18 ticks
// and advanced 55 ms a tick in between, and the commands that move and play
// the disc. The drive (src/host/cd.h) is opened on first use and closed
// again after about 30 idle ticks; a failed open keeps it shut for 54.
#pragma once

#include <cstdint>
#include <vector>

#include "host/cd.h"

namespace arbor {

inline constexpr int kCdOpenLockout = 54;
inline constexpr int kCdStatusTicks = 18;
inline constexpr int kCdIdleClose = -30;
inline constexpr std::int64_t kCdTickMs = 55;
// A disc has at most 99 tracks; whatever a drive says beyond is ignored.
inline constexpr int kCdMaxTracks = 99;

struct CdState {
  bool device_open = false;
  int OpenLockout = 0;
  int StatusAge = 0;
  // The cache.
  bool MediaPresent = false, Playing = false, PausedCd = false, TrayOpen = false;
  int TrackCount = 0;
  std::int64_t DiscStartMs = 0;  // positions count from the first track's start
  std::int64_t DiscLengthMs = 0;
  int CurrentTrack = 0;
  std::int64_t TrackLengthMs = 0, DiscPositionMs = 0, TrackPositionMs = 0;
  std::vector<std::int64_t> track_lengths;  // TrackCount entries

  void Reset() { *this = CdState{}; }
};

extern CdState g_cd;

// Minutes, seconds and frames (1/75 s) of a position inside a track.
struct Tmsf {
  int track = 0;
  std::int64_t minutes = 0;
  int seconds = 0, frames = 0;
};
Tmsf ToTmsf(int track, std::int64_t ms);
std::int64_t TmsfOffsetMs(const Tmsf& t);  // from the track's start

// 1..count by adding or subtracting count; 0 when there are no tracks.
int WrapTrack(std::int64_t track, int count);

bool OpenCd();
void RefreshCdStatus();
void PlayCdTrack(std::int64_t track);
void StopCd();
void ToggleCdPause();
void SetCdPaused(bool paused);
void SeekCdDisc(double seconds);
void SeekCdTrack(std::int64_t track);
void SeekCdInTrack(double seconds);
void ToggleCdTray();
void SetCdTray(bool open);
// Once per tick, after the wave output.
void PollCd();
// At the end of the run: the disc stops and the drive closes.
void CloseCd();

// The drive the commands reach: the host's, or none without a host.
CdDrive& CdDevice();

}  // namespace arbor
