// MPEG audio files (MP1, MP2, MP3, possibly behind an ID3 tag) read into a
// compressed sound: a wave format header built from the first frame,
// followed by the stream.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "sound/wav_file.h"

namespace arbor {

// One frame header, by the MPEG audio tables.
struct MpegFrame {
  int version = 0;  // 1 (MPEG-1), 2 (MPEG-2) or 25 (MPEG-2.5)
  int layer = 0;    // 1 to 3
  std::int32_t bitrate = 0;  // bits per second
  std::int32_t rate = 0;
  int mode = 0;  // 0 stereo, 1 joint stereo, 2 dual channel, 3 mono
  int mode_extension = 0;
  int emphasis = 0;
  bool padding = false, protection = false, private_bit = false, copyright = false, original = false;
  std::int32_t length = 0;           // bytes of this frame
  std::int32_t unpadded_length = 0;  // bytes of a frame without the padding slot
};

// The frame header at `at`, if the four bytes there are one (free-format
// and reserved values are not).
std::optional<MpegFrame> ReadMpegFrame(std::span<const std::uint8_t> file, std::size_t at);

// The file as a compressed sound, or not ok when no frame is found. The
// stream runs from the first frame to the end, less an ID3v1 tag.
WavRead ReadMpegFile(std::span<const std::uint8_t> file);

}  // namespace arbor
