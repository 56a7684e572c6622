// An SDL audio device that pulls its samples from a function on SDL's own
// thread: the desktop's music, which the synthesizer renders as it plays.
#pragma once

#include <cstdint>
#include <functional>

namespace arbor {

class SdlPullStream {
 public:
  // Fills `frames` stereo 16-bit frames; called on SDL's audio thread.
  using Fill = std::function<void(std::int16_t* stereo, int frames)>;

  ~SdlPullStream() { Close(); }
  // False when there is no usable device.
  bool Open(std::int32_t rate, Fill fill);
  void Close();

 private:
  static void Callback(void* self, std::uint8_t* stream, int bytes);
  Fill fill_;
  std::uint32_t device_ = 0;
};

}  // namespace arbor
