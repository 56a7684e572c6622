/*
 * Parses a RIFF/WAVE file into a SoundFormat and a byte buffer, writes a sound back out as a WAV
 * file, and ties both to the file commands. ReadWavFile locates the format and data chunks with
 * FindChunk, keeps PCM samples as they are, and for other formats puts a rebuilt wave format
 * record in front of the compressed data, the layout SoundData describes with HeaderSize.
 * LoadSoundFile reads the rest of the read file, parses it as WAV or else MPEG, and on success
 * moves the read offset by the bytes the parse consumed; on failure it sets the offset back and
 * sets the file error.
 */
#include "sound/wav_file.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "sound/mpeg_file.h"
#include "sound/sound_ops.h"
#include "startup/memory.h"
#include "system/files.h"
#include "values/block_alloc.h"
#include "values/byte_order.h"

namespace arbor {
namespace {

constexpr std::uint32_t kMaxFormatChunk = 100000;
constexpr std::uint16_t kMpegLayer3 = 85;

bool IsTag(std::span<const std::uint8_t> file, std::size_t at, std::string_view tag) {
  return at + 4 <= file.size() && std::memcmp(file.data() + at, tag.data(), 4) == 0;
}

std::uint32_t U32At(std::span<const std::uint8_t> file, std::size_t at) { return ReadU32(file.data() + at); }
std::uint16_t U16At(std::span<const std::uint8_t> file, std::size_t at) { return ReadU16(file.data() + at); }

struct Chunk {
  std::size_t body;  // offset of the chunk's bytes
  std::uint32_t size;
};

// The chunk called `tag` among those from `at` to `end`; odd chunks carry a
// pad byte. False for a chunk that runs past the end or a negative size.
bool FindChunk(std::span<const std::uint8_t> file, std::size_t at, std::size_t end, std::string_view tag, Chunk& out) {
  while (at + 8 <= end) {
    const std::uint32_t size = U32At(file, at + 4);
    // A size above INT32_MAX or past what is left stops the search, so a found body lies wholly
    // before end.
    if (size > INT32_MAX || size > end - at - 8) return false;
    if (IsTag(file, at, tag)) {
      out = {at + 8, size};
      return true;
    }
    // A 5-byte chunk at 12 is followed by the next one at 12 + 8 + 5 + 1 = 26.
    at += 8 + static_cast<std::size_t>(size) + (size & 1);
  }
  return false;
}

std::int32_t SnappedRate(std::uint32_t rate) {
  // The bounds lie midway between the three rates: 16000 snaps to 11025, 32000 to 22050 and 48000
  // to 44100.
  if (rate < 16537) return 11025;
  if (rate < 33076) return 22050;
  return 44100;
}

}  // namespace

WavRead ReadWavFile(std::span<const std::uint8_t> file) {
  WavRead r;
  if (file.size() < 36 || !IsTag(file, 0, "RIFF") || !IsTag(file, 8, "WAVE")) return r;
  const std::uint32_t riff_size = U32At(file, 4);
  if (riff_size < 36) return r;
  // The RIFF's own size sets the end, cut to the bytes present; bytes after the RIFF are left for
  // the next read.
  const std::size_t end = std::min<std::size_t>(file.size(), std::size_t{8} + riff_size);
  Chunk fmt, data;
  // The format chunk is looked for among the chunks (a LIST or JUNK chunk
  // may come first), then the data.
  if (!FindChunk(file, 12, end, "fmt ", fmt) || fmt.size > kMaxFormatChunk) return r;
  if (!FindChunk(file, 12, end, "data", data)) return r;
  std::uint32_t fmt_size = fmt.size;
  // A tag is read only when the chunk holds its two bytes; chunks under 16 bytes are rejected just
  // after.
  std::uint16_t tag = fmt_size >= 2 ? U16At(file, fmt.body) : 1;
  if (fmt_size < 16) return r;
  // A 16- or 17-byte record is taken as PCM whatever tag it names.
  if (fmt_size < 18) {  // a plain PCM format record
    fmt_size = 16;
    tag = kFormatPcm;
  }
  const std::uint16_t channels = U16At(file, fmt.body + 2);
  const std::uint32_t rate = U32At(file, fmt.body + 4);
  const std::uint16_t bits = U16At(file, fmt.body + 14);
  // In range because FindChunk kept the data chunk inside end.
  const std::span<const std::uint8_t> samples = file.subspan(data.body, data.size);
  if (tag == kFormatPcm) {
    // Only 2 channels stays stereo and only 16 bits stays 16-bit; any other value becomes mono or
    // 8 bits with the bytes unchanged.
    r.format = {SnappedRate(rate), kFormatPcm, channels == 2 ? 2 : 1, bits == 16 ? 16 : 8, 0};
    r.data.assign(samples.begin(), samples.end());
  } else {
    // MPEG layer 3 gets a 12-byte extra; other formats keep the chunk's bytes past 18, so a
    // 40-byte chunk gives 22 extras and a 40-byte header.
    const std::uint32_t extra = tag == kMpegLayer3 ? 12 : fmt_size - 18;
    const std::uint32_t header = kWaveFormatSize + extra;
    if (std::size_t{header} + samples.size() > static_cast<std::size_t>(INT32_MAX)) return r;
    r.format = {static_cast<std::int32_t>(rate), tag, channels, bits, static_cast<std::int32_t>(header)};
    r.data.assign(header, 0);
    // No more than the chunk holds is copied; header bytes it lacks stay zero.
    std::memcpy(r.data.data(), file.data() + fmt.body, std::min(header, fmt.size));
    // Bytes 16 and 17 of the record hold the extra count, little-endian, set to match the header
    // built here.
    r.data[16] = static_cast<std::uint8_t>(extra & 0xFF);
    r.data[17] = static_cast<std::uint8_t>(extra >> 8);
    r.data.insert(r.data.end(), samples.begin(), samples.end());
  }
  r.consumed = end;
  r.ok = true;
  return r;
}

std::vector<std::uint8_t> WriteWavFile(const SoundData& s) {
  std::vector<std::uint8_t> out;
  const auto size = static_cast<std::uint32_t>(std::max(s.Size, 0));
  const bool pcm = s.FormatTag == kFormatPcm;
  const auto header = static_cast<std::uint32_t>(pcm ? 16 : std::clamp(s.HeaderSize, 0, s.Size));
  // RIFF chunks start on even offsets: an odd format header is padded, or
  // the data chunk after it would not be found.
  const std::uint32_t pad = header & 1;
  out.insert(out.end(), {'R', 'I', 'F', 'F'});
  // The RIFF size counts "WAVE", both chunk headers and both bodies: PCM adds 4 + 24 + 8 = 36, and
  // a 100-byte compressed sound with an 18-byte header gives 4 + 26 + 8 + 82 = 120.
  PutU32(out, pcm ? size + 36 : size + 20 + pad);
  out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  PutU32(out, header);
  if (pcm) {
    // Bytes per frame: 16-bit stereo gives 4, and the byte rate after it is 4 × the sample rate.
    const std::uint32_t block = static_cast<std::uint32_t>(s.BitsPerSample / 8 * s.Channels);
    PutU16(out, kFormatPcm);
    PutU16(out, static_cast<std::uint32_t>(s.Channels));
    PutU32(out, static_cast<std::uint32_t>(s.SamplesPerSecond));
    PutU32(out, block * static_cast<std::uint32_t>(s.SamplesPerSecond));
    PutU16(out, block);
    PutU16(out, static_cast<std::uint32_t>(s.BitsPerSample));
  } else if (header > 0) {
    out.insert(out.end(), s.Data, s.Data + header);
    if (pad) out.push_back(0);
  }
  out.insert(out.end(), {'d', 'a', 't', 'a'});
  // For a compressed sound the header sits in the format chunk, so only the bytes after it go in
  // the data chunk.
  PutU32(out, size - (pcm ? 0 : header));
  if (size > 0) out.insert(out.end(), s.Data + (pcm ? 0 : header), s.Data + size);
  return out;
}

void LoadSoundFile(Sound& out) {
  const std::uint32_t offset = g_files.ReadOffset;
  std::vector<std::uint8_t> bytes;
  WavRead read;
  // A file starting with RIFF is read only as WAV; anything else goes to ReadMpegFile, and a
  // failed read of the file leaves read.ok false.
  if (ReadRestOfReadFile(bytes)) read = IsTag(bytes, 0, "RIFF") ? ReadWavFile(bytes) : ReadMpegFile(bytes);
  if (!read.ok) {
    out = Sound();
    // The read offset is set back to its value on entry.
    g_files.ReadOffset = offset;
    SetFileError();
    return;
  }
  Sound sound = MakePcmSound(read.format.rate, read.format.channels, read.format.bits, read.data);
  // MakePcmSound marks the block PCM, so a compressed format's tag and header size are written
  // over it here.
  sound->FormatTag = read.format.format_tag;
  sound->HeaderSize = read.format.header_size;
  out = std::move(sound);
  // Moves past the bytes the parse used, so a read file with more after the sound keeps them for
  // the next read.
  MoveReadOffset(static_cast<std::int64_t>(read.consumed));
}

void SaveWavFile(const Sound& sound) { WriteFileBytes(WriteWavFile(sound)); }

}  // namespace arbor
