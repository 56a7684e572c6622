// A 16-bit stereo WAV file written as it grows, its sizes set at the end:
// the recordings of --audio-out and --music-out.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace arbor {

class WavCapture {
 public:
  ~WavCapture() { Finish(); }
  // False with a reason when the file cannot be made.
  bool Start(const std::string& path, std::int32_t rate, std::string& error);
  bool Active() const { return file_ != nullptr; }
  std::int32_t Rate() const { return rate_; }
  void Append(const std::int16_t* stereo, std::size_t frames);
  void AppendSilence(std::size_t frames);
  // Writes the header's sizes and closes the file.
  void Finish();

 private:
  std::FILE* file_ = nullptr;
  std::int32_t rate_ = 0;
  std::uint64_t bytes_ = 0;
};

}  // namespace arbor
