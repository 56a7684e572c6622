/*
 * Converts between WAV or MPEG audio files and SOUND records. A record's 12-byte head holds data
 * size, rate, format tag, channels and bits, followed by the sample data. Export runs the written
 * WAV back through the import and succeeds only when the bytes match the record.
 */
#include "tools/sound_records.h"

#include <algorithm>

#include "sound/mpeg_file.h"
#include "sound/wav_file.h"
#include "values/byte_order.h"

namespace arbor {

namespace {
constexpr std::size_t kRecordHead = 12;
}  // namespace

bool SoundRecordFromWav(std::span<const std::uint8_t> file, std::vector<std::uint8_t>& record, std::string& error) {
  WavRead read = ReadWavFile(file);
  // MPEG is tried only when the WAV read fails and the file does not begin with "RIFF", so a
  // damaged RIFF file is reported as an unreadable WAV.
  if (!read.ok && !(file.size() >= 4 && std::equal(file.begin(), file.begin() + 4, "RIFF"))) read = ReadMpegFile(file);
  if (!read.ok) {
    error = "not a WAV file (RIFF WAVE with fmt and data chunks) or MPEG audio file the player reads";
    return false;
  }
  // Channels and bits are stored in one byte each, and the rate must be positive.
  if (read.format.channels < 1 || read.format.channels > 255 || read.format.bits < 0 || read.format.bits > 255 ||
      read.format.rate <= 0) {
    error = "a sound of " + std::to_string(read.format.channels) + " channels, " + std::to_string(read.format.bits) +
            " bits at " + std::to_string(read.format.rate) + " Hz does not fit a sound record";
    return false;
  }
  record.clear();
  PutU32(record, static_cast<std::uint32_t>(read.data.size()));
  PutU32(record, static_cast<std::uint32_t>(read.format.rate));
  PutU16(record, static_cast<std::uint32_t>(read.format.format_tag));
  record.push_back(static_cast<std::uint8_t>(read.format.channels));
  record.push_back(static_cast<std::uint8_t>(read.format.bits));
  record.insert(record.end(), read.data.begin(), read.data.end());
  return true;
}

// A zero-length 22050 Hz record with tag 1, one channel and 16 bits.
std::vector<std::uint8_t> EmptySoundRecord() {
  std::vector<std::uint8_t> record;
  PutU32(record, 0);
  PutU32(record, 22050);
  PutU16(record, 1);
  record.push_back(1);
  record.push_back(16);
  return record;
}

bool SoundRecordAsWav(std::span<const std::uint8_t> record, std::vector<std::uint8_t>& wav) {
  if (record.size() < kRecordHead) return false;
  const std::uint32_t size = ReadU32(record.data()), rate = ReadU32(record.data() + 4);
  const std::uint16_t tag = ReadU16(record.data() + 8);
  if (size > INT32_MAX || rate > INT32_MAX || record.size() - kRecordHead != size) return false;
  const std::uint8_t* data = record.data() + kRecordHead;
  std::int32_t header = 0;
  if (tag != kFormatPcm) {
    if (size < static_cast<std::uint32_t>(kWaveFormatSize)) return false;
    // A non-PCM record's data starts with a format header. Its length is kWaveFormatSize plus the
    // u16 at offset 16 of the data, and it must fit within the data.
    header = kWaveFormatSize + ReadU16(data + 16);
    if (static_cast<std::uint32_t>(header) > size) return false;
  }
  const SoundData sound{1, static_cast<std::int32_t>(size), static_cast<std::int32_t>(rate), tag, record[10],
                        record[11], header, data};
  wav = WriteWavFile(sound);
  std::vector<std::uint8_t> back;
  std::string error;
  // Any difference after re-import, such as a rate the import changes, makes the export fail.
  return SoundRecordFromWav(wav, back, error) && std::equal(back.begin(), back.end(), record.begin(), record.end());
}

}  // namespace arbor
