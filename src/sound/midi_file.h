// Standard MIDI files: the container check that decides how many bytes a
// music takes from a file, the timing of a music (ticks <-> milliseconds
// through its tempo map), and the file commands that read and write one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "sound/music.h"

namespace arbor {

inline constexpr std::uint32_t kMaxMusicFileSize = 100000000;
inline constexpr std::uint32_t kMaxMusicTracks = 1000;

struct MusicFileRead {
  bool ok = false;
  std::size_t consumed = 0;  // the whole RIFF, or the header and the tracks
};

// A RIFF RMID file whose first chunk is "data" (all of it), or an MThd
// header with 1 to 1,000 tracks followed by that many MTrk chunks and
// nothing else in between. Only the container is checked here; the events
// are checked by MidiTiming::Build.
MusicFileRead ReadMusicFile(std::span<const std::uint8_t> file);

// The timing of a music: its division and tempo map. Built from a file
// ReadMusicFile accepts (for RMID, the SMF in its data chunk); building
// walks every event of every track and refuses a damaged stream, so a
// music whose timing builds is one a synthesizer can read.
//
// All tracks share one tempo map, merged from the tempo events of every
// track in tick order (at the same tick the later track wins). Format 2
// files are timed the same way: the synthesizer plays their tracks
// together, not one after another. With an SMPTE division tempo events do
// not change the timing.
class MidiTiming {
 public:
  static std::optional<MidiTiming> Build(std::span<const std::uint8_t> file);

  // Milliseconds from the start at `tick`.
  double TicksToMs(std::uint64_t tick) const;
  // The tick nearest to `ms` (0 for negative or NaN; the result is capped
  // at 2^53).
  std::uint64_t MsToTicks(double ms) const;
  // The time of the last event (end-of-track included) of any track.
  double LengthMs() const { return TicksToMs(last_tick_); }
  std::uint64_t LastTick() const { return last_tick_; }

  int Format() const { return format_; }
  int Tracks() const { return tracks_; }
  // Ticks per quarter note, or 0 with an SMPTE division.
  int TicksPerQuarter() const { return ticks_per_quarter_; }
  bool Smpte() const { return ticks_per_quarter_ == 0; }

  struct TempoChange {
    std::uint64_t tick;
    double ms;                   // time at `tick`
    std::uint32_t us_per_quarter;
  };
  const std::vector<TempoChange>& TempoMap() const { return tempo_; }

 private:
  friend struct MidiTimingBuilder;
  double MsPerTick(std::uint32_t us_per_quarter) const;

  int format_ = 0;
  int tracks_ = 0;
  int ticks_per_quarter_ = 0;
  double smpte_ms_per_tick_ = 0;
  std::uint64_t last_tick_ = 0;
  std::vector<TempoChange> tempo_;  // starts at tick 0, ascending ticks
};

// The file commands (function and command 480): read a music at the read
// offset (the empty music, the offset kept and the error flag set when it
// is no music whose timing builds), write one at the write offset.
void LoadMusicFile(Music& out);
void SaveMusicFile(const Music& music);

}  // namespace arbor
