// libFuzzer target: any bytes given to the WAV reader give a sound's format
// and data, or a failure; a sound read is written and read back the same,
// and decoding it (ADPCM and the other codecs) gives PCM or leaves it alone.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "sound/sound_ops.h"
#include "sound/wav_file.h"
#include "startup/memory.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const arbor::WavRead read = arbor::ReadWavFile(std::span(data, size));
  if (!read.ok) return 0;
  if (read.consumed > size) std::abort();
  if (!arbor::MemoryStart()) return 0;
  arbor::Sound sound = arbor::MakePcmSound(read.format.rate, read.format.channels, read.format.bits, read.data);
  sound->FormatTag = read.format.format_tag;
  sound->HeaderSize = read.format.header_size;
  const arbor::WavRead again = arbor::ReadWavFile(arbor::WriteWavFile(sound));
  if (!again.ok || again.data != read.data || again.format.format_tag != read.format.format_tag) std::abort();
  arbor::Sound decoded = sound;
  if (!arbor::ToPcm(decoded)) {
    if (!decoded.SameBlock(sound)) std::abort();
  } else if (decoded->FormatTag != arbor::kFormatPcm || (decoded->Channels != 1 && decoded->Channels != 2)) {
    std::abort();
  }
  return 0;
}
