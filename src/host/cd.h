// The CD drive as the core sees it. The core keeps the cache, the track
// arithmetic and every decision; a drive only reports its disc and plays.
// Positions are milliseconds from the start of the first track.
//
// Closing lets go of the drive, not of the disc: a disc that plays goes on
// playing, as a real drive does on its own.
//
// Threads: every method is called on the interpreter thread.
#pragma once

#include <cstdint>

namespace arbor {

enum class CdMode { Stopped, Playing, Paused, TrayOpen };

class CdDrive {
 public:
  virtual ~CdDrive() = default;
  // False when there is no drive (or no service that reaches one).
  virtual bool Open() = 0;
  virtual void Close() = 0;

  virtual CdMode Mode() = 0;
  // A disc is in and the tray is closed.
  virtual bool MediaPresent() = 0;
  virtual int TrackCount() = 0;
  // Track numbers from 1; 0 for a track the disc does not have.
  virtual std::int64_t TrackLengthMs(int track) = 0;
  virtual std::int64_t PositionMs() = 0;

  // Plays from the position to the disc's end.
  virtual void Play(std::int64_t from_ms) = 0;
  // Moves without playing; a paused disc stays paused there.
  virtual void Seek(std::int64_t to_ms) = 0;
  virtual void Pause() = 0;
  virtual void Resume() = 0;
  virtual void Stop() = 0;
  // An open tray has no media; opening it stops the disc.
  virtual void SetTrayOpen(bool open) = 0;

  // Once per tick: keeps what plays fed.
  virtual void KeepPlaying() {}
  // How loud the disc is heard, from the player's own mixer: 1 as it
  // comes, 0 silent, for each side. A drive that plays on its own output
  // may ignore it.
  virtual void SetGain(double left, double right) {}
};

// No drive at all: every open fails.
class NoCdDrive : public CdDrive {
 public:
  bool Open() override { return false; }
  void Close() override {}
  CdMode Mode() override { return CdMode::Stopped; }
  bool MediaPresent() override { return false; }
  int TrackCount() override { return 0; }
  std::int64_t TrackLengthMs(int) override { return 0; }
  std::int64_t PositionMs() override { return 0; }
  void Play(std::int64_t) override {}
  void Seek(std::int64_t) override {}
  void Pause() override {}
  void Resume() override {}
  void Stop() override {}
  void SetTrayOpen(bool) override {}
};

}  // namespace arbor
