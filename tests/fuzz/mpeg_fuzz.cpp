// libFuzzer target: any bytes given to the MPEG audio reader give a
// compressed sound or a failure; decoding the sound gives PCM or leaves it
// alone.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "sound/mpeg_file.h"
#include "sound/sound_ops.h"
#include "startup/memory.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const arbor::WavRead read = arbor::ReadMpegFile(std::span(data, size));
  if (!read.ok) return 0;
  if (read.consumed != size || read.data.size() < static_cast<std::size_t>(read.format.header_size)) std::abort();
  if (!arbor::MemoryStart()) return 0;
  arbor::Sound sound = arbor::MakePcmSound(read.format.rate, read.format.channels, read.format.bits, read.data);
  sound->FormatTag = read.format.format_tag;
  sound->HeaderSize = read.format.header_size;
  arbor::Sound decoded = sound;
  if (!arbor::ToPcm(decoded)) {
    if (!decoded.SameBlock(sound)) std::abort();
  } else if (decoded->FormatTag != arbor::kFormatPcm || (decoded->Channels != 1 && decoded->Channels != 2)) {
    std::abort();
  }
  return 0;
}
