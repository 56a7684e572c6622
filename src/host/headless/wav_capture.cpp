#include "host/headless/wav_capture.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace arbor {
namespace {

void PutU32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// The canonical header of a 16-bit stereo WAV of `bytes` of data.
std::vector<std::uint8_t> Header(std::int32_t rate, std::uint32_t bytes) {
  std::vector<std::uint8_t> h(44, 0);
  std::memcpy(h.data(), "RIFF", 4);
  PutU32(&h[4], bytes + 36);
  std::memcpy(&h[8], "WAVEfmt ", 8);
  PutU32(&h[16], 16);
  h[20] = 1;  // PCM
  h[22] = 2;  // channels
  PutU32(&h[24], static_cast<std::uint32_t>(rate));
  PutU32(&h[28], static_cast<std::uint32_t>(rate) * 4);
  h[32] = 4;   // block align
  h[34] = 16;  // bits
  std::memcpy(&h[36], "data", 4);
  PutU32(&h[40], bytes);
  return h;
}

}  // namespace

bool WavCapture::Start(const std::string& path, std::int32_t rate, std::string& error) {
  Finish();
  file_ = std::fopen(path.c_str(), "wb");
  if (!file_) {
    error = std::strerror(errno);
    return false;
  }
  rate_ = rate;
  bytes_ = 0;
  const auto header = Header(rate_, 0);
  std::fwrite(header.data(), 1, header.size(), file_);
  return true;
}

// Little-endian on every machine the player runs on.
void WavCapture::Append(const std::int16_t* stereo, std::size_t frames) {
  if (!file_) return;
  std::fwrite(stereo, 4, frames, file_);
  bytes_ += frames * 4;
}

void WavCapture::AppendSilence(std::size_t frames) {
  static const std::int16_t zeros[2 * 1024] = {};
  while (frames > 0) {
    const std::size_t n = std::min<std::size_t>(frames, 1024);
    Append(zeros, n);
    frames -= n;
  }
}

void WavCapture::Finish() {
  if (!file_) return;
  // A WAV holds at most 4 GiB; a longer recording keeps its first part's sizes.
  const auto bytes = static_cast<std::uint32_t>(std::min<std::uint64_t>(bytes_, 0xFFFFFFFFu - 36));
  const auto header = Header(rate_, bytes);
  std::fseek(file_, 0, SEEK_SET);
  std::fwrite(header.data(), 1, header.size(), file_);
  std::fclose(file_);
  file_ = nullptr;
}

}  // namespace arbor
