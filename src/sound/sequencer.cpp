/*
 * PlayMusic writes the music to a temporary file and opens it on the host's music device, and the
 * pause, seek and close calls keep that device and the shared g_sequencer state in step.
 * PollMusic, once per tick, counts down retries, turns the device's end into MusicEnded and tracks
 * the position. After a failed open or play, RetryCountdown runs from kRetryTicks and PlayMusic
 * ignores calls meanwhile; on its last tick ToggleMusicPause is called for a paused sequencer.
 */
#include "sound/sequencer.h"

#include <algorithm>
#include <cmath>

#include "host/host.h"
#include "interp/waits.h"
#include "system/host_files.h"

namespace arbor {

Sequencer g_sequencer;

namespace {

Sequencer& S() { return g_sequencer; }

// With no current host the calls go to a static NoMusicDevice, so the state still changes.
MusicDevice& Device() {
  static NoMusicDevice none;
  Host* host = CurrentHost();
  return host ? host->Music() : none;
}

void RemoveTempFile() {
  if (S().TempFile.empty()) return;
  hostfs::RemoveFile(S().TempFile);
  S().TempFile.clear();
}

// The music as a file of its own, which is what the device plays.
bool WriteTempFile(const MusicData& music) {
  if (!hostfs::CreateTemporaryFile("ZID", S().TempFile)) return false;
  const int fd = hostfs::OpenForWriting(S().TempFile, false, false, true);
  if (fd < 0) return false;
  const bool written = music.Size <= 0 || hostfs::WriteAt(fd, music.Data, static_cast<std::size_t>(music.Size), 0);
  return hostfs::Close(fd) && written;
}

void SeekDevice(double ms) { Device().Seek(S().clock.to_ticks(ms)); }

bool Playing() { return S().Opened && !S().Paused; }

}  // namespace

void PlayMusic(const Music& music, bool repeat) {
  if (S().RetryCountdown >= 0) return;
  // Paused is set true on open, and only a sequencer that was playing before is toggled back to
  // play after the seek.
  const bool was_paused = S().Paused;
  CloseMusic();
  MusicClock clock;
  if (!MusicClockOf(*music.Get(), clock) || !WriteTempFile(*music.Get()) || !Device().Open(S().TempFile)) {
    RemoveTempFile();
    S().RetryCountdown = kRetryTicks;
    return;
  }
  S().device_open = true;
  S().clock = std::move(clock);
  // Whole milliseconds from 1 up to kClosedLengthMs: 1234.7 ms gives 1234.
  S().LengthMs = std::clamp(std::floor(S().clock.length_ms), 1.0, kClosedLengthMs);
  S().Opened = true;
  S().Repeat = repeat;
  S().Paused = true;
  S().EndCountdown = kEndTicks;
  // A position set while no device was open carries into the new music; CloseMusic sets it to 0
  // only when a device was open.
  if (S().PositionMs > 0) SeekMusic(S().PositionMs);
  if (!was_paused) ToggleMusicPause();
}

void ToggleMusicPause() {
  S().EndCountdown = kEndTicks;
  S().Paused = !S().Paused;
  if (!S().Opened) return;
  S().RetryCountdown = -1;
  if (S().Paused) {
    Device().Pause();
  } else if (!Device().Play()) {
    S().Paused = true;
    S().RetryCountdown = kRetryTicks;
  }
}

void SetMusicPaused(bool paused) {
  if (paused != S().Paused) ToggleMusicPause();
  if (S().Opened) S().RetryCountdown = -1;
}

void SeekMusic(double ms) {
  if (std::isnan(ms)) ms = 0;
  // A seek to 5000 in music of 3000 ms lands at 2999.
  S().PositionMs = std::clamp(ms, 0.0, std::max(S().LengthMs - 1, 0.0));
  S().EndCountdown = kEndTicks;
  if (!S().Opened) return;
  if (S().Paused) return SeekDevice(S().PositionMs);
  Device().Pause();
  SeekDevice(S().PositionMs);
  Device().Play();
}

void CloseMusic() {
  S().Opened = false;
  S().RetryCountdown = -1;
  if (S().device_open) {
    Device().Close();
    S().device_open = false;
    S().clock = MusicClock{};
    S().LengthMs = kClosedLengthMs;
    S().PositionMs = 0;
  }
  RemoveTempFile();
}

void MusicEnded() {
  S().EndCountdown = kEndTicks;
  S().RetryCountdown = -1;
  if (!S().Opened) return;
  if (!S().Repeat) return CloseMusic();
  S().Paused = true;
  SeekMusic(0);
  ToggleMusicPause();
}

void PollMusic() {
  const bool retry_due = S().RetryCountdown == 1;
  if (S().RetryCountdown >= 0) --S().RetryCountdown;
  // The device's end, as its notification would come in the window's messages.
  if (S().Opened && Device().TakeEnded()) {
    if (S().NotifyPending) MusicEnded();
    S().NotifyPending = true;
  }
  if (S().NotifyPending) {
    S().NotifyPending = false;
    MusicEnded();
  }
  if (S().Opened) {
    const double at = std::clamp(std::floor(S().clock.to_ms(Device().Position())), 0.0, S().LengthMs);
    // Playing within 20 ms of the length with the position unchanged since the last poll counts
    // down from 72, and the music ends when the count passes below 0, 73 polls later.
    if (Playing() && at >= S().LengthMs - 20 && at == S().PositionMs) {
      if (--S().EndCountdown < 0) MusicEnded();
    } else {
      S().PositionMs = at;
      S().EndCountdown = kEndTicks;
    }
  }
  // retry_due was read before the decrement, so this runs on the poll where the countdown goes
  // from 1 to 0.
  if (retry_due && S().Paused) ToggleMusicPause();
}

}  // namespace arbor
