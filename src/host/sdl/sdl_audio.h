// The desktop's wave output device: SDL2's audio queue. SDL plays from its
// own thread; everything here runs on the interpreter thread, which only
// queues bytes and polls how many are left.
#pragma once

#include <cstdint>
#include <string>

#include "host/audio.h"

namespace arbor {

class SdlAudio : public AudioSink {
 public:
  ~SdlAudio() override;

  // Every open fails, as without a sound card.
  void SetFailing(bool failing) { failing_ = failing; }
  // Says on standard error when the device opens, closes or cannot open.
  void SetVerbose(bool verbose) { verbose_ = verbose; }
  static std::string Version();  // "SDL 2.26.5"

  bool Open(const AudioFormat& format) override;
  void Close() override;
  bool Queue(const std::uint8_t* data, std::size_t bytes) override;
  std::uint64_t PlayedBytes() override;
  void Reset() override;
  void Pause(bool paused) override;

 private:
  bool failing_ = false, verbose_ = false;
  bool initialised_ = false;
  std::uint32_t device_ = 0;
  std::uint64_t queued_ = 0;
  std::string last_error_;
};

}  // namespace arbor
