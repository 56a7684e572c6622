// libsndfile reads every codec a WAV file may carry; it is handed the
// sound as a WAV file in memory, through its virtual I/O.
#include <sndfile.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "sound/codec_decoders.h"
#include "values/byte_order.h"

namespace arbor::codecs {
namespace {

std::vector<std::uint8_t> WaveFile(std::span<const std::uint8_t> header, std::span<const std::uint8_t> data) {
  std::vector<std::uint8_t> file = {'R', 'I', 'F', 'F'};
  const std::size_t pad = header.size() & 1;
  PutU32(file, static_cast<std::uint32_t>(4 + 8 + header.size() + pad + 8 + data.size()));
  file.insert(file.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  PutU32(file, static_cast<std::uint32_t>(header.size()));
  file.insert(file.end(), header.begin(), header.end());
  if (pad) file.push_back(0);
  file.insert(file.end(), {'d', 'a', 't', 'a'});
  PutU32(file, static_cast<std::uint32_t>(data.size()));
  file.insert(file.end(), data.begin(), data.end());
  return file;
}

struct MemoryFile {
  std::span<const std::uint8_t> bytes;
  sf_count_t at = 0;
};

MemoryFile& Of(void* user) { return *static_cast<MemoryFile*>(user); }

sf_count_t Length(void* user) { return static_cast<sf_count_t>(Of(user).bytes.size()); }

sf_count_t Seek(sf_count_t offset, int whence, void* user) {
  MemoryFile& f = Of(user);
  const sf_count_t base = whence == SEEK_CUR ? f.at : whence == SEEK_END ? Length(user) : 0;
  if (offset < -base || offset > Length(user) - base) return -1;
  f.at = base + offset;
  return f.at;
}

sf_count_t Read(void* to, sf_count_t count, void* user) {
  MemoryFile& f = Of(user);
  const sf_count_t n = std::clamp<sf_count_t>(count, 0, Length(user) - f.at);
  if (n > 0) std::memcpy(to, f.bytes.data() + f.at, static_cast<std::size_t>(n));
  f.at += n;
  return n;
}

sf_count_t Write(const void*, sf_count_t, void*) { return 0; }
sf_count_t Tell(void* user) { return Of(user).at; }

// The frames whole blocks hold, for the codecs whose header says how many
// a block holds (MS and IMA ADPCM, GSM 6.10): libsndfile may decode one
// block more than the data has, which is noise.
std::size_t FramesInBlocks(std::span<const std::uint8_t> header, std::size_t data_size) {
  constexpr std::uint16_t kMsAdpcm = 2, kImaAdpcm = 0x11, kGsm610 = 0x31;
  const std::uint16_t tag = ReadU16(header.data()), block = ReadU16(header.data() + 12);
  if ((tag != kMsAdpcm && tag != kImaAdpcm && tag != kGsm610) || header.size() < 20 || block == 0) return SIZE_MAX;
  return data_size / block * ReadU16(header.data() + 18);
}

// Reads in pieces: the frame count a header claims is not trusted.
bool ReadAll(SNDFILE* file, const SF_INFO& info, std::size_t max_frames, DecodedPcm& out) {
  constexpr sf_count_t kPiece = 16384;
  const std::size_t limit = kMaxDecodedBytes / sizeof(std::int16_t);
  const auto channels = static_cast<std::size_t>(info.channels);
  std::vector<std::int16_t> piece(static_cast<std::size_t>(kPiece) * channels);
  for (;;) {
    const sf_count_t frames = sf_readf_short(file, piece.data(), kPiece);
    if (frames <= 0) break;
    const std::size_t room = max_frames - out.samples.size() / channels;
    const std::size_t n = std::min(static_cast<std::size_t>(frames), room) * channels;
    if (out.samples.size() + n > limit) return false;
    out.samples.insert(out.samples.end(), piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(n));
    if (out.samples.size() / channels >= max_frames) break;
  }
  out.rate = info.samplerate;
  out.channels = info.channels;
  return true;
}

}  // namespace

bool DecodeWave(std::span<const std::uint8_t> header, std::span<const std::uint8_t> data, DecodedPcm& out) {
  // The codecs work in whole blocks; a piece of one at the end (a writer's
  // pad byte, a cut file) would decode as a block of noise.
  const std::uint16_t block = ReadU16(header.data() + 12);
  if (block > 0) data = data.first(data.size() - data.size() % block);
  const std::vector<std::uint8_t> wav = WaveFile(header, data);
  MemoryFile memory{wav};
  SF_VIRTUAL_IO io{Length, Seek, Read, Write, Tell};
  SF_INFO info{};
  SNDFILE* file = sf_open_virtual(&io, SFM_READ, &info, &memory);
  if (!file) return false;
  // Float data past full scale is clipped rather than wrapped round.
  sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
  const bool ok = (info.channels == 1 || info.channels == 2) && info.samplerate > 0 &&
                  ReadAll(file, info, FramesInBlocks(header, data.size()), out);
  sf_close(file);
  return ok;
}

}  // namespace arbor::codecs
