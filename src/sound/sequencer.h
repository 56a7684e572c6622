// The music sequencer: a MIDI file written to a temporary file and played
// by the host's sequencer device, with play, pause, seek, repeat and close,
// and a poll once per tick that notices the end. Positions are milliseconds,
// from the file's own tempo map.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "sound/music.h"

namespace arbor {

inline constexpr std::int32_t kEndTicks = 72;    // ticks the position must stay at the end
inline constexpr std::int32_t kRetryTicks = 90;  // ticks before a failed play is tried again
inline constexpr double kClosedLengthMs = 86400000;

// The ticks of a MIDI file and milliseconds, both ways.
struct MusicClock {
  std::function<double(std::uint64_t)> to_ms;
  std::function<std::uint64_t(double)> to_ticks;
  double length_ms = 0;
};
// False when the music's data is no MIDI file the player reads.
bool MusicClockOf(const MusicData& music, MusicClock& clock);

struct Sequencer {
  bool Opened = false;
  bool Paused = false;  // true from an open to the first play
  bool Repeat = false;
  std::string TempFile;  // host path; empty when none
  double LengthMs = kClosedLengthMs;
  double PositionMs = 0;
  std::int32_t EndCountdown = kEndTicks;
  std::int32_t RetryCountdown = -1;  // -1: idle
  bool NotifyPending = false;
  bool device_open = false;
  MusicClock clock;  // of the open music

  void Reset() { *this = Sequencer{}; }
};

extern Sequencer g_sequencer;

void PlayMusic(const Music& music, bool repeat);
void ToggleMusicPause();
void SetMusicPaused(bool paused);
void SeekMusic(double ms);
void CloseMusic();
void MusicEnded();
// Once per tick, after the wave output's refill.
void PollMusic();

}  // namespace arbor
