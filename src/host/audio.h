// The wave output device as the core sees it: a sink that takes PCM bytes
// and plays them in order. The core keeps every decision (voices, the three
// buffers, when to open and close); a sink only plays and counts.
//
// Threads: every method is called on the interpreter thread. A sink may
// play on a thread of its own (the desktop's SDL queue does), but what it
// reports is read by polling here, once per tick.
#pragma once

#include <cstddef>
#include <cstdint>

namespace arbor {

struct AudioFormat {
  std::int32_t rate = 22050;
  std::int32_t channels = 2;  // 1 or 2
  std::int32_t bits = 16;     // 8 (unsigned) or 16 (signed, little-endian)
  std::int32_t FrameBytes() const { return bits / 8 * channels; }
};

class AudioSink {
 public:
  virtual ~AudioSink() = default;
  // False when there is no usable device (no card, no sound server).
  virtual bool Open(const AudioFormat& format) = 0;
  virtual void Close() = 0;
  // Appends whole frames to what plays; false when the device refuses them.
  virtual bool Queue(const std::uint8_t* data, std::size_t bytes) = 0;
  // Bytes played since the open or the last reset.
  virtual std::uint64_t PlayedBytes() = 0;
  // Drops everything queued; the count of played bytes starts again at 0.
  virtual void Reset() = 0;
  virtual void Pause(bool paused) = 0;
};

// No device at all: every open fails.
class NoAudioSink : public AudioSink {
 public:
  bool Open(const AudioFormat&) override { return false; }
  void Close() override {}
  bool Queue(const std::uint8_t*, std::size_t) override { return false; }
  std::uint64_t PlayedBytes() override { return 0; }
  void Reset() override {}
  void Pause(bool) override {}
};

}  // namespace arbor
