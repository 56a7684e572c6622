/*
 * Keeps a cached copy of the drive's status in g_cd and turns the program's CD commands into drive
 * calls. Each command first calls RefreshCdStatus through Ready, which opens the drive if needed
 * and asks it again only once StatusAge has run down to 0 or below. After its drive call, each
 * command zeroes StatusAge through Changed so the next read asks the drive. PollCd runs once a
 * tick: it counts StatusAge and the open lockout down, closes a drive left idle, and moves the
 * cached positions on while playing.
 */
#include "sound/cd_audio.h"

#include <algorithm>
#include <cmath>

#include "host/host.h"
#include "interp/waits.h"

namespace arbor {

CdState g_cd;

// With no current host, commands reach a static NoCdDrive instead.
CdDrive& CdDevice() {
  static NoCdDrive none;
  Host* host = CurrentHost();
  return host ? host->Cd() : none;
}

namespace {

// A drive's track longer than a day is taken to be a day long.
constexpr std::int64_t kMaxTrackMs = 86'400'000;

// Sums track lengths to find the track holding DiscPositionMs, and a position past the end falls
// to the last track: with lengths 60000 and 90000 and position 70000, track 1 fails, start becomes
// 60000 and track 2 gets TrackPositionMs 10000.
void LocateTrack() {
  g_cd.CurrentTrack = 0;
  g_cd.TrackLengthMs = g_cd.TrackPositionMs = 0;
  std::int64_t start = 0;
  for (int t = 1; t <= g_cd.TrackCount; ++t) {
    const std::int64_t length = g_cd.track_lengths[static_cast<std::size_t>(t - 1)];
    if (g_cd.DiscPositionMs < start + length || t == g_cd.TrackCount) {
      g_cd.CurrentTrack = t;
      g_cd.TrackLengthMs = length;
      g_cd.TrackPositionMs = std::clamp<std::int64_t>(g_cd.DiscPositionMs - start, 0, length);
      return;
    }
    start += length;
  }
}

// What the drive says, bounded: it is a device like any other input.
void ReadStatus() {
  CdDrive& drive = CdDevice();
  const CdMode mode = drive.Mode();
  g_cd.Playing = mode == CdMode::Playing;
  g_cd.PausedCd = mode == CdMode::Paused;
  g_cd.TrayOpen = mode == CdMode::TrayOpen;
  g_cd.MediaPresent = !g_cd.TrayOpen && drive.MediaPresent();
  // The count is clamped to 0..kCdMaxTracks, so track_lengths holds at most 99 entries whatever
  // the drive reports.
  g_cd.TrackCount = g_cd.MediaPresent ? std::clamp(drive.TrackCount(), 0, kCdMaxTracks) : 0;
  g_cd.track_lengths.assign(static_cast<std::size_t>(g_cd.TrackCount), 0);
  g_cd.DiscLengthMs = 0;
  for (int t = 1; t <= g_cd.TrackCount; ++t) {
    const std::int64_t length = std::clamp<std::int64_t>(drive.TrackLengthMs(t), 0, kMaxTrackMs);
    g_cd.track_lengths[static_cast<std::size_t>(t - 1)] = length;
    g_cd.DiscLengthMs += length;
  }
  g_cd.DiscStartMs = 0;
  // The position is clamped to the summed lengths before LocateTrack places it.
  g_cd.DiscPositionMs = g_cd.MediaPresent ? std::clamp<std::int64_t>(drive.PositionMs(), 0, g_cd.DiscLengthMs) : 0;
  LocateTrack();
}

std::int64_t TrackStartMs(int track) {
  std::int64_t start = 0;
  // Sums the lengths of the tracks before this one, so track 1 starts at 0.
  for (int t = 1; t < track && t <= g_cd.TrackCount; ++t) start += g_cd.track_lengths[static_cast<std::size_t>(t - 1)];
  return start;
}

// Every command starts from a fresh status and leaves it stale, so that the
// next read asks the drive again.
bool Ready() {
  // This is false while the drive is shut, including during the lockout after a failed open.
  RefreshCdStatus();
  return g_cd.device_open;
}
// Zero makes the next RefreshCdStatus ask the drive, because it skips only while StatusAge is
// above 0.
void Changed() { g_cd.StatusAge = 0; }

void MoveTo(std::int64_t disc_ms) {
  disc_ms = std::clamp<std::int64_t>(disc_ms, 0, g_cd.DiscLengthMs);
  // A drive that is not playing only seeks, so a paused or stopped drive stays that way.
  if (g_cd.Playing) CdDevice().Play(disc_ms);
  else CdDevice().Seek(disc_ms);
}

// Whole milliseconds of a program's seconds; not-a-number is 0.
double Milliseconds(double seconds) {
  const double ms = std::nearbyint(seconds * 1000);
  return std::isnan(ms) ? 0 : ms;
}

}  // namespace

Tmsf ToTmsf(int track, std::int64_t ms) {
  // Frames round the leftover to the nearest 75th: 61500 ms gives 1 min, 1 s and (500*75+500)/1000
  // = 38 frames; a leftover of 999 ms gives 75.
  ms = std::max<std::int64_t>(ms, 0);
  Tmsf t;
  t.track = track;
  t.minutes = ms / 60000;
  t.seconds = static_cast<int>(ms / 1000 % 60);
  t.frames = static_cast<int>((ms % 1000 * 75 + 500) / 1000);
  return t;
}

// Truncates: 1 min, 1 s and 38 frames give (61*75+38)*1000/75 = 61506 ms.
std::int64_t TmsfOffsetMs(const Tmsf& t) { return ((t.minutes * 60 + t.seconds) * 75 + t.frames) * 1000 / 75; }

int WrapTrack(std::int64_t track, int count) {
  if (count <= 0) return 0;  // no tracks: nothing to wrap into
  // The % operator keeps the dividend's sign, so negatives are raised by count: track 0 of 10
  // gives r = -1, then 9, which is track 10.
  std::int64_t r = (track - 1) % count;
  if (r < 0) r += count;
  return static_cast<int>(r + 1);
}

bool OpenCd() {
  if (g_cd.device_open) return true;
  if (g_cd.OpenLockout > 0) return false;
  g_cd.device_open = CdDevice().Open();
  if (!g_cd.device_open) g_cd.OpenLockout = kCdOpenLockout;
  return g_cd.device_open;
}

void RefreshCdStatus() {
  // A fresh read holds for kCdStatusTicks ticks.
  if (g_cd.StatusAge > 0 || !OpenCd()) return;
  ReadStatus();
  g_cd.StatusAge = kCdStatusTicks;
}

void PlayCdTrack(std::int64_t track) {
  if (!Ready()) return;
  const int t = WrapTrack(track, g_cd.TrackCount);
  if (t == 0) return;
  CdDevice().Play(TrackStartMs(t));
  Changed();
}

void StopCd() {
  if (!Ready()) return;
  CdDevice().Stop();
  // Seeks back to the disc's start after stopping.
  CdDevice().Seek(0);
  Changed();
}

void ToggleCdPause() {
  if (!Ready()) return;
  // When the drive is neither paused nor playing nothing is sent, but the status is still marked
  // stale.
  if (g_cd.PausedCd) CdDevice().Resume();
  else if (g_cd.Playing) CdDevice().Pause();
  Changed();
}

void SetCdPaused(bool paused) {
  if (!Ready()) return;
  if (paused && !g_cd.PausedCd && g_cd.Playing) CdDevice().Pause();
  if (!paused && g_cd.PausedCd) CdDevice().Resume();
  Changed();
}

void SeekCdDisc(double seconds) {
  if (!Ready() || g_cd.DiscLengthMs <= 0) return;
  const double length = static_cast<double>(g_cd.DiscLengthMs);
  // Positions wrap around the disc: on a 3,600,000 ms disc, 3700 s becomes 100,000 ms and -10 s
  // becomes 3,590,000 ms.
  double ms = std::fmod(Milliseconds(seconds), length);
  if (!std::isfinite(ms)) ms = 0;  // an infinite position
  if (ms < 0) ms += length;
  MoveTo(static_cast<std::int64_t>(ms));
  Changed();
}

void SeekCdTrack(std::int64_t track) {
  if (!Ready()) return;
  const int t = WrapTrack(track, g_cd.TrackCount);
  if (t == 0) return;
  MoveTo(TrackStartMs(t));
  Changed();
}

void SeekCdInTrack(double seconds) {
  if (!Ready() || g_cd.CurrentTrack == 0) return;
  // The clamp sends a negative or infinite position to the track's start or end.
  const double ms = std::clamp(Milliseconds(seconds), 0.0, static_cast<double>(g_cd.TrackLengthMs));
  // Passing through minutes, seconds and frames puts the position on a 1/75 s grid.
  const Tmsf t = ToTmsf(g_cd.CurrentTrack, static_cast<std::int64_t>(ms));
  // A position rounded up to the 75th frame stays inside the track.
  MoveTo(TrackStartMs(t.track) + std::min(TmsfOffsetMs(t), g_cd.TrackLengthMs));
  Changed();
}

void ToggleCdTray() {
  if (!Ready()) return;
  // An open tray counts as no media, so the tray opens when a disc is in and closes otherwise.
  CdDevice().SetTrayOpen(g_cd.MediaPresent);
  Changed();
}

void SetCdTray(bool open) {
  if (!Ready()) return;
  CdDevice().SetTrayOpen(open);
  Changed();
}

void PollCd() {
  CdDevice().KeepPlaying();
  if (g_cd.OpenLockout > 0) --g_cd.OpenLockout;
  // After the cache goes stale, StatusAge keeps falling, and reaching kCdIdleClose (30 ticks with
  // no read or command) closes the drive; the next refresh opens it again.
  if (g_cd.StatusAge > kCdIdleClose) {
    --g_cd.StatusAge;
    if (g_cd.StatusAge == kCdIdleClose && g_cd.device_open) {
      CdDevice().Close();
      g_cd.device_open = false;
    }
  }
  // Between reads the cached positions advance but the track number stays as it was.
  if (g_cd.Playing && g_cd.StatusAge > 1) {
    g_cd.DiscPositionMs = std::min(g_cd.DiscPositionMs + kCdTickMs, g_cd.DiscLengthMs);
    g_cd.TrackPositionMs = std::min(g_cd.TrackPositionMs + kCdTickMs, g_cd.TrackLengthMs);
  }
}

// The disc is heard through the player's own process: it ends with it.
void CloseCd() {
  // Stop is sent even when the drive is not open.
  CdDevice().Stop();
  if (g_cd.device_open) CdDevice().Close();
  g_cd.device_open = false;
}

}  // namespace arbor
