/*
 * Simulates a wave output device on virtual time: Queue appends raw bytes and each PlayTick
 * consumes one period's frames at the device's rate, counting them as played. While a capture is
 * active, each tick's frames are widened to 16-bit stereo and resampled to a fixed rate. The
 * recording therefore grows by a frame count set only by the tick's length, and it is silent while
 * the device is closed or paused. Device and capture keep separate carries for fractional frames.
 */
#include "host/headless/virtual_audio.h"

#include <algorithm>
#include <cstring>

namespace arbor {
namespace {

// Fixed whatever format the device opens with; Record resamples each tick to it.
constexpr std::int32_t kCaptureRate = 22050;

// One frame of the device's format as 16-bit stereo.
void ToStereo16(const std::uint8_t* p, const AudioFormat& f, std::int16_t& left, std::int16_t& right) {
  auto sample = [&](int index) -> std::int16_t {
    // 8-bit samples are unsigned around 128: byte 0 becomes -32768 and byte 255 becomes 32512.
    if (f.bits == 8) return static_cast<std::int16_t>((p[index] - 128) * 256);
    std::int16_t s;
    std::memcpy(&s, p + 2 * index, 2);
    return s;
  };
  left = sample(0);
  right = f.channels == 2 ? sample(1) : left;
}

}  // namespace

bool VirtualAudio::StartCapture(const std::string& path, std::string& error) {
  return capture_.Start(path, kCaptureRate, error);
}

std::size_t VirtualAudio::FramesOf(std::int32_t rate, std::uint32_t period_ms, double& carry) {
  // Example: 22050 Hz and 10 ms give 220.5; the first tick returns 220 and carries 0.5, and the
  // next returns 221 with no carry.
  const double exact = static_cast<double>(rate) * period_ms / 1000.0 + carry;
  const double whole = static_cast<double>(static_cast<std::uint64_t>(exact));
  carry = exact - whole;
  return static_cast<std::size_t>(whole);
}

void VirtualAudio::PlayTick(std::uint32_t period_ms) {
  // Counted before and apart from the device, so the capture's carry advances every tick even
  // while the device is closed or paused.
  const std::size_t out_frames = capture_.Active() ? FramesOf(kCaptureRate, period_ms, capture_carry_) : 0;
  std::vector<std::int16_t> stereo;
  if (open_ && !paused_) {
    const std::size_t frame_bytes = static_cast<std::size_t>(format_.FrameBytes());
    const std::size_t frames = FramesOf(format_.rate, period_ms, device_carry_);
    const std::size_t have = std::min(frames, QueuedBytes() / frame_bytes);
    stereo.resize(2 * frames, 0);  // starved: the rest is silence
    for (std::size_t k = 0; k < have; ++k)
      ToStereo16(&queue_[read_ + k * frame_bytes], format_, stereo[2 * k], stereo[2 * k + 1]);
    read_ += have * frame_bytes;
    played_ += have * frame_bytes;
    if (read_ == queue_.size()) {
      queue_.clear();
      read_ = 0;
    }
  }
  if (capture_.Active()) Record(stereo, out_frames);
}

void VirtualAudio::Record(const std::vector<std::int16_t>& stereo, std::size_t out_frames) {
  std::vector<std::int16_t> out(2 * out_frames, 0);
  const std::size_t in_frames = stereo.size() / 2;
  if (in_frames > 0) {
    // The device's own rate taken to the recording's, nearest frame before.
    for (std::size_t k = 0; k < out_frames; ++k) {
      // Example: with 441 frames in and 220 out, output frame 219 takes input frame 219*441/220 =
      // 438.
      const std::size_t j = std::min(k * in_frames / out_frames, in_frames - 1);
      out[2 * k] = stereo[2 * j];
      out[2 * k + 1] = stereo[2 * j + 1];
    }
  }
  capture_.Append(out.data(), out_frames);
}

bool VirtualAudio::Open(const AudioFormat& format) {
  if (failing_ || format.rate < 1 || (format.bits != 8 && format.bits != 16) ||
      (format.channels != 1 && format.channels != 2))
    return false;
  open_ = true;
  paused_ = false;
  format_ = format;
  Reset();
  device_carry_ = 0;
  return true;
}

void VirtualAudio::Close() {
  open_ = false;
  Reset();
}

bool VirtualAudio::Queue(const std::uint8_t* data, std::size_t bytes) {
  if (!open_) return false;
  queue_.insert(queue_.end(), data, data + bytes);
  return true;
}

void VirtualAudio::Reset() {
  queue_.clear();
  read_ = 0;
  played_ = 0;
}

}  // namespace arbor
