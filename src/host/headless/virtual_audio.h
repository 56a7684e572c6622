// The headless wave output device: it plays exactly one tick of audio per
// tick of the host's clock, and can record what a listener would hear as a
// 22,050 Hz, 16-bit stereo WAV file: silence while it is closed, paused or
// starved, each buffer when it plays.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/audio.h"
#include "host/headless/wav_capture.h"

namespace arbor {

class VirtualAudio : public AudioSink {
 public:

  // Every open fails, as without a sound card.
  void SetFailing(bool failing) { failing_ = failing; }
  // Starts the recording; false with a reason when the file cannot be made.
  bool StartCapture(const std::string& path, std::string& error);
  // Writes the WAV header's sizes and closes the file.
  void FinishCapture() { capture_.Finish(); }
  // One tick of `period_ms` passes: the device plays what it has.
  void PlayTick(std::uint32_t period_ms);

  bool Open(const AudioFormat& format) override;
  void Close() override;
  bool Queue(const std::uint8_t* data, std::size_t bytes) override;
  std::uint64_t PlayedBytes() override { return played_; }
  void Reset() override;
  void Pause(bool paused) override { paused_ = paused; }

  bool IsOpen() const { return open_; }
  // Whole frames of one tick at `rate`; the fraction left over is carried
  // into the next, so that periods that do not divide the rate lose nothing.
  static std::size_t FramesOf(std::int32_t rate, std::uint32_t period_ms, double& carry);
  std::size_t QueuedBytes() const { return queue_.size() - read_; }

 private:
  // The device's frames of this tick, converted to the recording's.
  void Record(const std::vector<std::int16_t>& stereo, std::size_t out_frames);

  bool failing_ = false;
  bool open_ = false, paused_ = false;
  AudioFormat format_;
  std::vector<std::uint8_t> queue_;
  std::size_t read_ = 0;
  std::uint64_t played_ = 0;
  double device_carry_ = 0, capture_carry_ = 0;

  WavCapture capture_;
};

}  // namespace arbor
