// The MIDI sequencer device as the core sees it: it plays one MIDI file,
// counting in the file's own ticks. The core keeps the state machine (open,
// paused, repeat, the end and retry countdowns) and turns ticks into
// milliseconds with its own tempo map; the device only plays.
//
// Threads: every method is called on the interpreter thread. A device that
// renders on a thread of its own reports the end as a flag read here.
#pragma once

#include <cstdint>
#include <string>

namespace arbor {

class MusicDevice {
 public:
  virtual ~MusicDevice() = default;
  // Opens the synthesizer on a MIDI file, stopped at its start. False when
  // it cannot play (no soundfont, no sound device, a file it refuses).
  virtual bool Open(const std::string& path) = 0;
  virtual void Close() = 0;
  // Plays on from the current position; false when the device refuses.
  virtual bool Play() = 0;
  // Stops where it is, all notes off.
  virtual void Pause() = 0;
  virtual void Seek(std::uint64_t tick) = 0;
  virtual std::uint64_t Position() = 0;  // in ticks of the file
  // True once each time the file has played to its end.
  virtual bool TakeEnded() = 0;
  // How loud it plays, from the player's own mixer: 1 as it comes, 0
  // silent. Kept across opens.
  virtual void SetGain(double gain) {}
};

// No synthesizer: every open fails.
class NoMusicDevice : public MusicDevice {
 public:
  bool Open(const std::string&) override { return false; }
  void Close() override {}
  bool Play() override { return false; }
  void Pause() override {}
  void Seek(std::uint64_t) override {}
  std::uint64_t Position() override { return 0; }
  bool TakeEnded() override { return false; }
};

}  // namespace arbor
