#include "sound/mpeg_file.h"

#include <algorithm>
#include <cstring>

#include "values/byte_order.h"

namespace arbor {
namespace {

constexpr std::uint16_t kMpeg = 80, kMpegLayer3 = 85;
// How far past its expected place the first frame is looked for: encoders
// leave some junk, and a file of no audio should not be searched whole.
constexpr std::size_t kFrameSearch = 65536;
constexpr std::size_t kId3v1Size = 128;

// Kilobits per second by [MPEG-1 ? 0 : 1][layer - 1][index].
constexpr std::int16_t kBitrates[2][3][15] = {
    {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
     {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
     {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}},
    {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}}};
constexpr std::int32_t kMpeg1Rates[3] = {44100, 48000, 32000};

// Bytes of a frame per (bits per second / rate): 12 slots of 4 bytes in
// layer 1; 144 bytes in layers 2 and 3, 72 in layer 3 of MPEG-2 and 2.5.
std::int64_t SlotFactor(const MpegFrame& f) {
  if (f.layer == 1) return 12;
  return f.layer == 3 && f.version != 1 ? 72 : 144;
}

std::int32_t SlotBytes(const MpegFrame& f) { return f.layer == 1 ? 4 : 1; }

bool Confirms(const MpegFrame& first, const MpegFrame& next) {
  return next.version == first.version && next.layer == first.layer && next.rate == first.rate;
}

// The first frame from `from` whose successor, where one fits before `end`,
// is a frame of the same stream: a lone 0xFF in junk is not taken.
std::optional<std::size_t> FindFrame(std::span<const std::uint8_t> file, std::size_t from, std::size_t end) {
  const std::size_t last = std::min(end, from + kFrameSearch);
  for (std::size_t at = from; at + 4 <= last; ++at) {
    if (file[at] != 0xFF) continue;
    const auto frame = ReadMpegFrame(file.first(end), at);
    if (!frame) continue;
    const std::size_t next = at + static_cast<std::size_t>(frame->length);
    if (next + 4 > end) return at;
    const auto second = ReadMpegFrame(file.first(end), next);
    if (second && Confirms(*frame, *second)) return at;
  }
  return std::nullopt;
}

// The end of an ID3v2 tag at the start of the file by its own (synchsafe)
// size, or 0 when there is none or its size is not one.
std::size_t Id3v2End(std::span<const std::uint8_t> file) {
  if (file.size() < 10 || std::memcmp(file.data(), "ID3", 3) != 0) return 0;
  std::size_t size = 0;
  for (int k = 6; k < 10; ++k) {
    if (file[k] & 0x80) return 0;
    size = size << 7 | file[k];
  }
  const std::size_t footer = file[5] & 0x10 ? 10 : 0;
  return 10 + size + footer;
}

// Where the stream starts. A tag is skipped by its size; when nothing is
// found there (a tag that misstates its size), the search starts over
// just inside it.
std::optional<std::size_t> StreamStart(std::span<const std::uint8_t> file, std::size_t end) {
  const std::size_t tag_end = Id3v2End(file);
  if (tag_end > 0 && tag_end < end)
    if (auto at = FindFrame(file, tag_end, end)) return at;
  const bool tagged = file.size() >= 3 && std::memcmp(file.data(), "ID3", 3) == 0;
  return FindFrame(file, tagged ? 3 : 0, end);
}

// Block align and the layer-3 padding flag: a stream whose frames all have
// one length (the rate divides the bitrate's slots evenly) gives that
// length; one that pads some frames gives 1.
bool EvenFrames(const MpegFrame& f) { return SlotFactor(f) * f.bitrate % f.rate == 0; }

void PutWaveFormat(std::vector<std::uint8_t>& out, const MpegFrame& f, std::uint16_t extra) {
  PutU16(out, f.layer == 3 ? kMpegLayer3 : kMpeg);
  PutU16(out, f.mode == 3 ? 1 : 2);
  PutU32(out, static_cast<std::uint32_t>(f.rate));
  PutU32(out, static_cast<std::uint32_t>(f.bitrate / 8));
  PutU16(out, EvenFrames(f) ? static_cast<std::uint32_t>(f.unpadded_length) : 1);
  PutU16(out, 0);  // bits per sample: not a property of compressed audio
  PutU16(out, extra);
}

void PutLayer3Extension(std::vector<std::uint8_t>& out, const MpegFrame& f) {
  PutU16(out, 1);                      // MPEG
  PutU32(out, EvenFrames(f) ? 2 : 0);  // padding: never, or as the standard says
  PutU16(out, static_cast<std::uint32_t>(f.unpadded_length));
  PutU16(out, 1);     // frames per block
  PutU16(out, 1393);  // codec delay in samples
}

void PutMpegExtension(std::vector<std::uint8_t>& out, const MpegFrame& f) {
  static constexpr std::uint16_t kModes[4] = {1, 2, 4, 8};  // stereo, joint, dual, single
  PutU16(out, f.layer == 1 ? 1 : f.layer == 2 ? 2 : 4);
  PutU32(out, static_cast<std::uint32_t>(f.bitrate));
  PutU16(out, kModes[f.mode]);
  PutU16(out, f.mode == 1 ? 1u << f.mode_extension : 0);
  PutU16(out, static_cast<std::uint32_t>(f.emphasis + 1));
  PutU16(out, (f.private_bit ? 1 : 0) | (f.copyright ? 2 : 0) | (f.original ? 4 : 0) | (f.protection ? 8 : 0) |
                  (f.version == 1 ? 0x10 : 0));
  PutU32(out, 0);  // presentation time stamp, low and high
  PutU32(out, 0);
}

}  // namespace

std::optional<MpegFrame> ReadMpegFrame(std::span<const std::uint8_t> file, std::size_t at) {
  if (at > file.size() || file.size() - at < 4) return std::nullopt;
  const std::uint8_t* h = file.data() + at;
  if (h[0] != 0xFF || (h[1] & 0xE0) != 0xE0) return std::nullopt;
  const int version_bits = (h[1] >> 3) & 3, layer_bits = (h[1] >> 1) & 3;
  const int bitrate_index = h[2] >> 4, rate_index = (h[2] >> 2) & 3;
  if (version_bits == 1 || layer_bits == 0 || bitrate_index == 0 || bitrate_index == 15 || rate_index == 3)
    return std::nullopt;
  MpegFrame f;
  f.version = version_bits == 3 ? 1 : version_bits == 2 ? 2 : 25;
  f.layer = 4 - layer_bits;
  f.bitrate = kBitrates[f.version == 1 ? 0 : 1][f.layer - 1][bitrate_index] * 1000;
  f.rate = kMpeg1Rates[rate_index] / (f.version == 1 ? 1 : f.version == 2 ? 2 : 4);
  f.protection = (h[1] & 1) == 0;  // a CRC follows the header
  f.padding = (h[2] >> 1) & 1;
  f.private_bit = h[2] & 1;
  f.mode = h[3] >> 6;
  f.mode_extension = (h[3] >> 4) & 3;
  f.copyright = (h[3] >> 3) & 1;
  f.original = (h[3] >> 2) & 1;
  f.emphasis = h[3] & 3;
  const std::int64_t slots = SlotFactor(f) * f.bitrate / f.rate;
  f.unpadded_length = static_cast<std::int32_t>(slots * SlotBytes(f));
  f.length = static_cast<std::int32_t>((slots + (f.padding ? 1 : 0)) * SlotBytes(f));
  return f;
}

WavRead ReadMpegFile(std::span<const std::uint8_t> file) {
  WavRead r;
  std::size_t end = file.size();
  if (end >= kId3v1Size && std::memcmp(file.data() + end - kId3v1Size, "TAG", 3) == 0) end -= kId3v1Size;
  const auto start = StreamStart(file, end);
  if (!start) return r;
  const MpegFrame f = *ReadMpegFrame(file, *start);
  const std::uint16_t extra = f.layer == 3 ? 12 : 22;
  const std::size_t header = kWaveFormatSize + extra;
  if (header + (end - *start) > static_cast<std::size_t>(INT32_MAX)) return r;
  r.data.reserve(header + (end - *start));
  PutWaveFormat(r.data, f, extra);
  if (f.layer == 3) PutLayer3Extension(r.data, f);
  else PutMpegExtension(r.data, f);
  r.data.insert(r.data.end(), file.begin() + static_cast<std::ptrdiff_t>(*start),
                file.begin() + static_cast<std::ptrdiff_t>(end));
  r.format = {f.rate, f.layer == 3 ? kMpegLayer3 : kMpeg, f.mode == 3 ? 1 : 2, 0, static_cast<std::int32_t>(header)};
  r.consumed = file.size();
  r.ok = true;
  return r;
}

}  // namespace arbor
