// The container of a music file, and the file commands that read and write
// one at the file offsets.
#include "sound/midi_file.h"

#include <cstring>
#include <string_view>

#include "system/files.h"
#include "values/byte_order.h"

namespace arbor {
namespace {

constexpr std::size_t kMinSmfSize = 17;
constexpr std::uint32_t kSmfHeaderLength = 6;  // format, tracks, division

// Bounds are checked before comparing, and `at` is tested before the subtraction so it cannot
// wrap.
bool IsTag(std::span<const std::uint8_t> file, std::size_t at, std::string_view tag) {
  return at <= file.size() && file.size() - at >= 4 && std::memcmp(file.data() + at, tag.data(), 4) == 0;
}

// SMF numbers are big-endian, and the caller must have checked that four bytes exist at `at`.
std::uint32_t BigU32At(std::span<const std::uint8_t> file, std::size_t at) {
  const std::uint8_t* p = file.data() + at;
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

// RIFF RMID with the data chunk first: the whole RIFF.
MusicFileRead ReadRmid(std::span<const std::uint8_t> file) {
  if (!IsTag(file, 8, "RMID") || !IsTag(file, 12, "data")) return {};
  // The size field counts the bytes after the 8-byte RIFF header, and the sum is taken in 64 bits
  // so it cannot wrap.
  const std::uint64_t total = std::uint64_t{ReadU32(file.data() + 4)} + 8;
  if (total >= kMaxMusicFileSize || total > file.size() || total < 20) return {};
  return {true, static_cast<std::size_t>(total)};
}

// An MThd header and its tracks, walked by their lengths.
MusicFileRead ReadSmf(std::span<const std::uint8_t> file) {
  if (file.size() < 14 || BigU32At(file, 4) != kSmfHeaderLength) return {};
  // The track count is the big-endian 16-bit value at bytes 10 and 11.
  const std::uint32_t tracks = std::uint32_t{file[10]} << 8 | file[11];
  if (tracks < 1 || tracks > kMaxMusicTracks) return {};
  std::uint64_t at = 8 + kSmfHeaderLength;
  for (std::uint32_t n = 0; n < tracks; ++n) {
    // Subtracting is safe here because `at` never passes the size after each step.
    if (file.size() - at < 8 || !IsTag(file, at, "MTrk")) return {};
    // The sum is taken in 64 bits, so a huge chunk length cannot wrap past the checks that follow.
    at += 8 + std::uint64_t{BigU32At(file, at + 4)};
    if (at > file.size() || at > kMaxMusicFileSize) return {};
  }
  if (at < kMinSmfSize) return {};
  return {true, static_cast<std::size_t>(at)};
}

}  // namespace

MusicFileRead ReadMusicFile(std::span<const std::uint8_t> file) {
  // Files under 16 bytes are refused before any tag is read.
  if (file.size() < 16) return {};
  if (IsTag(file, 0, "RIFF")) return ReadRmid(file);
  if (IsTag(file, 0, "MThd")) return ReadSmf(file);
  return {};
}

void LoadMusicFile(Music& out) {
  const std::uint32_t offset = g_files.ReadOffset;
  std::vector<std::uint8_t> bytes;
  MusicFileRead read;
  if (ReadRestOfReadFile(bytes)) read = ReadMusicFile(bytes);
  const std::span<const std::uint8_t> file = std::span<const std::uint8_t>(bytes).first(read.consumed);
  // A file that fails the container check or MidiTiming::Build empties the music, puts the read
  // offset back and sets a file error.
  if (!read.ok || !MidiTiming::Build(file)) {
    out = Music();
    g_files.ReadOffset = offset;
    SetFileError();
    return;
  }
  out = MakeMusic(file);
  // The offset advances only by the container's bytes, not by all the bytes read.
  MoveReadOffset(static_cast<std::int64_t>(read.consumed));
}

void SaveMusicFile(const Music& music) {
  const std::int32_t size = music->Size;
  // Music with no data or a size of 0 or less writes nothing.
  WriteFileBytes({music->Data, size > 0 && music->Data ? static_cast<std::size_t>(size) : 0});
}

}  // namespace arbor
