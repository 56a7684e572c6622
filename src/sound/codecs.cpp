#include "sound/codecs.h"

#include "sound/codec_decoders.h"
#include "values/byte_order.h"

namespace arbor {
namespace {

constexpr std::uint16_t kMpeg = 80, kMpegLayer3 = 85;

// The format header as the data holds it: at least the 18 bytes of the wave
// format record, and its extra bytes inside the sound.
bool HeaderFits(const SoundData& s) {
  if (!s.Data || s.Size < kWaveFormatSize || s.HeaderSize < kWaveFormatSize || s.HeaderSize > s.Size) return false;
  return kWaveFormatSize + ReadU16(s.Data + 16) <= s.HeaderSize;
}

}  // namespace

bool DecodeSound(const SoundData& sound, DecodedPcm& out) {
  out = {};
  if (sound.FormatTag == kFormatPcm || !HeaderFits(sound)) return false;
  const std::span<const std::uint8_t> all(sound.Data, static_cast<std::size_t>(sound.Size));
  const auto header = all.first(static_cast<std::size_t>(sound.HeaderSize));
  const auto data = all.subspan(header.size());
  // The codec is the header's: it is what describes the bytes behind it.
  const std::uint16_t tag = ReadU16(header.data());
  const std::uint16_t channels = ReadU16(header.data() + 2);
  if (channels != 1 && channels != 2) return false;
  const bool ok = tag == kMpeg || tag == kMpegLayer3 ? codecs::DecodeMpeg(data, out)
                                                      : codecs::DecodeWave(header, data, out);
  if (!ok || out.samples.empty() || out.rate <= 0 || (out.channels != 1 && out.channels != 2)) {
    out = {};
    return false;
  }
  return true;
}

}  // namespace arbor
