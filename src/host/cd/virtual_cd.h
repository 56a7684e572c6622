// A virtual CD drive over a directory: its sound files (whatever libsndfile
// reads: WAV, FLAC, Ogg, ...) in name order are the tracks, one after the
// other without gaps. It plays by decoding the current track into an audio
// sink of its own, so its position is what that sink has played; the sink is
// open only while the disc plays.
#pragma once

#include <array>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "host/audio.h"
#include "host/cd.h"

typedef struct sf_private_tag SNDFILE;

namespace arbor {

class VirtualCd : public CdDrive {
 public:
  explicit VirtualCd(AudioSink& sink) : sink_(sink) {}
  ~VirtualCd() override;
  VirtualCd(const VirtualCd&) = delete;
  VirtualCd& operator=(const VirtualCd&) = delete;

  // Puts the disc of `dir` in the drive; without a call there is no drive.
  // Each file that cannot be a track is one line on `messages`.
  void Insert(const std::string& dir, std::ostream& messages);
  bool HasDrive() const { return has_drive_; }

  bool Open() override { return has_drive_; }
  void Close() override {}
  CdMode Mode() override { return mode_; }
  bool MediaPresent() override { return mode_ != CdMode::TrayOpen && !tracks_.empty(); }
  int TrackCount() override { return static_cast<int>(tracks_.size()); }
  std::int64_t TrackLengthMs(int track) override;
  std::int64_t PositionMs() override;
  void Play(std::int64_t from_ms) override;
  void Seek(std::int64_t to_ms) override;
  void Pause() override;
  void Resume() override;
  void Stop() override;
  void SetTrayOpen(bool open) override;
  void KeepPlaying() override;
  void SetGain(double left, double right) override { gain_ = {left, right}; }

 private:
  struct Track {
    std::string path;
    std::int64_t frames = 0;
    std::int32_t rate = 0, channels = 0;
    std::int64_t length_ms = 0;
  };

  std::int64_t TrackStartMs(std::size_t index) const;
  std::int64_t DiscLengthMs() const { return TrackStartMs(tracks_.size()); }
  std::int64_t PlayedFrames();
  bool StartTrack(std::size_t index, std::int64_t frame);
  void Fill();
  void EndPlay();  // keeps the position, lets go of the file and the sink

  AudioSink& sink_;
  bool has_drive_ = false;
  std::vector<Track> tracks_;
  CdMode mode_ = CdMode::Stopped;
  std::int64_t position_ms_ = 0;  // while not playing

  // While playing: the track, the frame of it the sink started at, and the
  // frames given to the sink since.
  std::size_t track_ = 0;
  std::int64_t start_frame_ = 0, queued_frames_ = 0;
  std::int32_t sink_channels_ = 0;
  AudioFormat format_;
  bool sink_open_ = false;
  SNDFILE* file_ = nullptr;
  std::vector<short> in_;           // a chunk as decoded
  std::vector<std::int16_t> out_;   // its first one or two channels
  std::array<double, 2> gain_{1, 1};
  std::vector<std::int16_t> scaled_;  // out_ at the gain
};

}  // namespace arbor
