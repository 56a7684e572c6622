/*
 * Converts sounds between PCM shapes (8 or 16 bits, mono or stereo, rate) and builds new ones. The
 * conversions, the resampling and Join first pass their input through ToPcm and return it
 * unchanged when that fails or the sound already has the wanted shape. Samples are read by
 * SampleAt and written by PutSample, which fix the layouts: unsigned 8-bit, or signed
 * little-endian 16-bit, interleaved by channel. Results are new blocks from MakePcmSound or
 * MakePcmSound16 with a count of 1 and bytes from MemoryAlloc; Pcm takes only the rate from the
 * sound it is given.
 */
#include "sound/sound_ops.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include "sound/codecs.h"
#include "startup/memory.h"
#include "values/block_alloc.h"

namespace arbor {
namespace {

// Every rounding here is the processor's: to nearest, ties to even.
double Round(double v) { return std::nearbyint(v); }

// An empty span for a null or empty block, so the loops over it do nothing.
std::span<const std::uint8_t> Samples(const Sound& s) {
  if (!s->Data || s->Size <= 0) return {};
  return {s->Data, static_cast<std::size_t>(s->Size)};
}

bool IsPcm(const Sound& s) { return s->FormatTag == kFormatPcm; }

// 16-bit stereo gives 16 / 8 × 2 = 4 bytes.
std::int32_t FrameBytes(const Sound& s) { return s->BitsPerSample / 8 * s->Channels; }

// Sample n (counted over all channels) as a number: 8 bits unsigned, 16 bits
// signed little-endian.
std::int32_t SampleAt(std::span<const std::uint8_t> data, std::int32_t bits, std::size_t n) {
  if (bits == 8) return data[n];
  // Bytes 0x34, 0x12 give 0x1234; bytes 0x00, 0x80 give -32768 through the 16-bit cast.
  return static_cast<std::int16_t>(data[2 * n] | (data[2 * n + 1] << 8));
}

void PutSample(std::vector<std::uint8_t>& out, std::int32_t bits, std::int32_t value) {
  if (bits == 8) {
    // Out-of-range values are clamped rather than wrapped: 300 stores 255 at 8 bits.
    out.push_back(static_cast<std::uint8_t>(std::clamp(value, 0, 255)));
    return;
  }
  const auto v = static_cast<std::uint16_t>(static_cast<std::int16_t>(std::clamp(value, -32768, 32767)));
  out.push_back(static_cast<std::uint8_t>(v & 0xFF));
  // Low byte first, matching SampleAt.
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

Sound Pcm(const Sound& like, std::int32_t channels, std::int32_t bits, const std::vector<std::uint8_t>& data) {
  return MakePcmSound(like->SamplesPerSecond, channels, bits, data);
}

// The rate two joined sounds meet at: the higher one, snapped.
std::int32_t SnappedRate(std::int32_t rate) {
  // 12000 snaps to 22050 and 30000 to 44100.
  if (rate <= 11050) return 11025;
  if (rate <= 22100) return 22050;
  return 44100;
}

}  // namespace

Sound MakePcmSound16(std::int32_t rate, std::int32_t channels, std::span<const std::int16_t> samples) {
  const std::size_t size = samples.size() * 2;
  auto* data = static_cast<std::uint8_t*>(MemoryAlloc(static_cast<std::ptrdiff_t>(size)));
  for (std::size_t n = 0; n < samples.size(); ++n) {
    const auto v = static_cast<std::uint16_t>(samples[n]);
    data[2 * n] = static_cast<std::uint8_t>(v & 0xFF);
    data[2 * n + 1] = static_cast<std::uint8_t>(v >> 8);
  }
  // The handle adopts a block whose count of 1 is its only reference.
  return Sound::Adopt(NewBlock<SoundData>(1u, static_cast<std::int32_t>(size), rate, kFormatPcm, channels, 16, 0, data));
}

Sound MakePcmSound(std::int32_t rate, std::int32_t channels, std::int32_t bits, std::span<const std::uint8_t> samples) {
  auto* data = static_cast<std::uint8_t*>(MemoryAlloc(static_cast<std::ptrdiff_t>(samples.size())));
  if (!samples.empty()) std::memcpy(data, samples.data(), samples.size());
  return Sound::Adopt(NewBlock<SoundData>(1u, static_cast<std::int32_t>(samples.size()), rate, kFormatPcm, channels,
                                          bits, 0, data));
}

// A compressed sound is decoded by its codec into a new 16-bit block; one
// no codec here reads stays as it was. A PCM block of another shape (an
// image may claim 12 bits or 5 channels) is not worked on: the sample
// readers below assume 8 or 16 bits in 1 or 2 channels.
bool ToPcm(Sound& sound) {
  // A PCM sound is never changed here; it is accepted only in the shapes the sample readers
  // handle.
  if (IsPcm(sound))
    return (sound->BitsPerSample == 8 || sound->BitsPerSample == 16) && (sound->Channels == 1 || sound->Channels == 2);
  DecodedPcm pcm;
  if (!DecodeSound(*sound.Get(), pcm)) return false;
  // The caller's handle now points at a new 16-bit block with the decoded rate and channels.
  sound = MakePcmSound16(pcm.rate, pcm.channels, pcm.samples);
  return true;
}

Sound To8Bits(Sound s) {
  if (!ToPcm(s) || s->BitsPerSample != 16) return s;
  const auto in = Samples(s);
  std::vector<std::uint8_t> out;
  out.reserve(in.size() / 2);
  for (std::size_t n = 0; n < in.size() / 2; ++n) out.push_back(static_cast<std::uint8_t>(
      std::min((SampleAt(in, 16, n) + 32768 + 128) >> 8, 255)));
  return Pcm(s, s->Channels, 8, out);
}

Sound To16Bits(Sound s) {
  if (!ToPcm(s) || s->BitsPerSample != 8) return s;
  std::vector<std::uint8_t> out;
  // 128 becomes 0, 0 becomes -32768 and 255 becomes 32512.
  for (std::uint8_t u : Samples(s)) PutSample(out, 16, (u - 128) * 256);
  return Pcm(s, s->Channels, 16, out);
}

Sound ToStereo(Sound s) {
  if (!ToPcm(s) || s->Channels != 1) return s;
  const auto in = Samples(s);
  const std::size_t bytes = static_cast<std::size_t>(s->BitsPerSample / 8);
  std::vector<std::uint8_t> out;
  out.reserve(in.size() * 2);
  // Each sample is written twice, making a left and right pair; a trailing partial sample is
  // dropped.
  for (std::size_t at = 0; at + bytes <= in.size(); at += bytes)
    for (int copy = 0; copy < 2; ++copy) out.insert(out.end(), in.begin() + at, in.begin() + at + bytes);
  return Pcm(s, 2, s->BitsPerSample, out);
}

Sound ToMono(Sound s) {
  if (!ToPcm(s) || s->Channels != 2) return s;
  const auto in = Samples(s);
  const std::int32_t bits = s->BitsPerSample;
  const std::size_t frames = in.size() / static_cast<std::size_t>(FrameBytes(s));
  std::vector<std::uint8_t> out;
  for (std::size_t k = 0; k < frames; ++k) {
    const std::int32_t left = SampleAt(in, bits, 2 * k), right = SampleAt(in, bits, 2 * k + 1);
    // 8 bits round up on every other sample, so that halves do not all fall one way.
    PutSample(out, bits, bits == 16 ? (left + right) / 2 : (left + right + static_cast<std::int32_t>(k % 2)) / 2);
  }
  return Pcm(s, 1, bits, out);
}

Sound Resample(Sound s, double ratio) {
  if (!ToPcm(s)) return s;
  if (std::isnan(ratio)) return s;
  ratio = std::clamp(ratio, 0.01, 100.0);
  // Checked after the clamp, so a ratio of 1 returns the PCM sound itself.
  if (ratio == 1) return s;
  const std::int32_t frame = FrameBytes(s);
  if (frame <= 0) return s;
  const auto in = Samples(s);
  const std::int64_t in_frames = static_cast<std::int64_t>(in.size()) / frame;
  if (in_frames == 0) return s;
  // The output size is the input's byte size over the ratio, rounded, then cut to whole frames:
  // 1000 bytes of 16-bit stereo at ratio 3 gives 333 bytes and 83 frames.
  const auto out_bytes = static_cast<std::int64_t>(Round(static_cast<double>(s->Size) / ratio));
  const std::int64_t out_frames = out_bytes / frame;
  const std::int32_t bits = s->BitsPerSample, channels = s->Channels;
  std::vector<std::uint8_t> out;
  out.reserve(static_cast<std::size_t>(out_frames * frame));
  for (std::int64_t k = 0; k < out_frames; ++k) {
    // Output frame k reads position k × ratio of the input, interpolated between frames i and i +
    // 1: at p = 2.5 with samples 100 and 200 the output is 150. Past the last frame both ends are
    // the last frame.
    const double p = static_cast<double>(k) * ratio;
    const std::int64_t i = std::min(static_cast<std::int64_t>(std::floor(p)), in_frames - 1);
    const std::int64_t j = std::min(i + 1, in_frames - 1);
    for (std::int32_t c = 0; c < channels; ++c) {
      const std::int32_t a = SampleAt(in, bits, static_cast<std::size_t>(i * channels + c));
      const std::int32_t b = SampleAt(in, bits, static_cast<std::size_t>(j * channels + c));
      PutSample(out, bits, a + static_cast<std::int32_t>(Round((b - a) * (p - static_cast<double>(i)))));
    }
  }
  return Pcm(s, channels, bits, out);
}

Sound ResampleToRate(Sound s, std::int32_t rate) {
  if (!ToPcm(s)) return s;
  const std::int32_t old = s->SamplesPerSecond;
  // Rates outside 100 to 200000 are kept as they are, rate and samples alike.
  if (old < 100 || old > 200000 || old == rate) return s;
  Sound out = Resample(s, static_cast<double>(old) / rate);
  // Resample hands back its own input for a sound with no whole frame; a copy is made then so the
  // rate is set on a new block and not on the operand.
  if (out.SameBlock(s)) out = MakePcmSound(rate, s->Channels, s->BitsPerSample, Samples(s));
  out->SamplesPerSecond = rate;
  return out;
}

Sound Join(Sound first, Sound second) {
  if (!ToPcm(first) || !ToPcm(second)) return first;
  // Both are brought to the wider shape in turn: any 16-bit side makes both 16-bit, any stereo
  // makes both stereo, and differing rates go to the snapped higher one, so 22050 and 32000 meet
  // at 44100.
  if (first->BitsPerSample == 16 || second->BitsPerSample == 16) {
    first = To16Bits(first);
    second = To16Bits(second);
  }
  if (first->Channels == 2 || second->Channels == 2) {
    first = ToStereo(first);
    second = ToStereo(second);
  }
  if (first->SamplesPerSecond != second->SamplesPerSecond) {
    const std::int32_t rate = SnappedRate(std::max(first->SamplesPerSecond, second->SamplesPerSecond));
    first = ResampleToRate(first, rate);
    second = ResampleToRate(second, rate);
  }
  const auto a = Samples(first), b = Samples(second);
  const std::size_t frame = static_cast<std::size_t>(std::max(FrameBytes(first), 1));
  // The first sound is cut to whole frames so the second starts on a frame boundary; trailing
  // bytes of the second are kept.
  std::vector<std::uint8_t> out(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(a.size() / frame * frame));
  out.insert(out.end(), b.begin(), b.end());
  return Pcm(first, first->Channels, first->BitsPerSample, out);
}

Sound Tone(double frequency, double seconds) {
  constexpr double kRate = 22050;
  if (std::isnan(frequency)) frequency = 1000;
  if (std::isnan(seconds)) seconds = 0;
  seconds = std::clamp(seconds, 0.0, 3600.0);
  // The size is the frequency's; its sign only turns the wave over.
  const double size = std::clamp(std::fabs(frequency), 1.0, 11025.0);
  frequency = std::copysign(size, frequency);
  // A whole number of cycles, at least one, and the samples they take at 22050 Hz: 1000 Hz for 0.5
  // s gives 500 cycles and 11025 samples.
  const double cycles = std::max(Round(size * seconds), 1.0);
  const auto n = static_cast<std::int64_t>(Round(cycles / size * kRate));
  std::vector<std::uint8_t> out;
  out.reserve(static_cast<std::size_t>(n) * 2);
  for (std::int64_t k = 0; k < n; ++k)
    PutSample(out, 16, static_cast<std::int32_t>(Round(
                           std::sin(static_cast<double>(n - k) * 2 * std::numbers::pi * frequency / kRate) * 32767)));
  return MakePcmSound(22050, 1, 16, out);
}

Sound SeparateCopy(const Sound& s) {
  // A block whose count is at or above kImageBias gets a new block on the same data, again with
  // the image bias; any other gets a copy of its bytes, with the format tag and header size
  // written back because MakePcmSound makes PCM.
  if (s->RefCount >= kImageBias)
    return Sound::Adopt(NewBlock<SoundData>(kImageBias, s->Size, s->SamplesPerSecond, s->FormatTag, s->Channels,
                                            s->BitsPerSample, s->HeaderSize, s->Data));
  Sound copy = MakePcmSound(s->SamplesPerSecond, s->Channels, s->BitsPerSample, Samples(s));
  copy->FormatTag = s->FormatTag;
  copy->HeaderSize = s->HeaderSize;
  return copy;
}

double LengthSeconds(const Sound& s) {
  // Bytes per second from the format: 16-bit stereo at 22050 Hz gives 88200. When bits are below 8
  // this is 0, and half a byte per sample and channel is assumed instead.
  double per_second = static_cast<double>(s->BitsPerSample / 8) * s->SamplesPerSecond * s->Channels;
  if (per_second == 0) {
    per_second = static_cast<double>(s->SamplesPerSecond) * s->Channels / 2;
    // MPEG audio: the format header's average bytes per second.
    if (s->FormatTag >= 80 && s->FormatTag <= 95 && s->Data && s->HeaderSize >= 12 && s->Size >= 12)
      per_second = static_cast<double>(s->Data[8] | (s->Data[9] << 8) | (s->Data[10] << 16) |
                                       (static_cast<std::uint32_t>(s->Data[11]) << 24));
  }
  // A zero rate or channel count would give 0 here, so 1 is used and the division below never
  // divides by zero; the header bytes are not counted in the length.
  if (per_second <= 0) per_second = 1;
  return static_cast<double>(s->Size - s->HeaderSize) / per_second;
}

}  // namespace arbor
