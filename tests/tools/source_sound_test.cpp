// Sounds in program source: WAV files in as the player reads them, WAV
// files out where they give back the same record.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "source_files.h"
#include "support/fixtures.h"
#include "startup/image_container.h"
#include "tools/source/source.h"
#include "values/byte_order.h"

namespace arbor {
namespace {

using Bytes = std::vector<std::uint8_t>;
using test::Files;
using test::ReaderOf;

// A WAV file with one fmt chunk (format record and `extra` bytes) and data.
Bytes Wav(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits, const Bytes& extra,
          const Bytes& data) {
  // The fmt body is 16 bytes for PCM (tag 1). Any other tag adds a 2-byte size field and the extra
  // bytes, so the IMA file's fmt body is 16 + 2 + 2 = 20 bytes.
  Bytes fmt;
  PutU16(fmt, tag);
  PutU16(fmt, channels);
  PutU32(fmt, rate);
  PutU32(fmt, rate * channels * 2);
  // Block align is channels × bits / 8 for PCM: 2 × 16 / 8 = 4 for pcm.wav and 1 × 8 / 8 = 1 for
  // 48k.wav. Every other tag gets 256.
  PutU16(fmt, tag == 1 ? channels * bits / 8u : 256u);
  PutU16(fmt, bits);
  if (tag != 1) {
    PutU16(fmt, static_cast<std::uint32_t>(extra.size()));
    fmt.insert(fmt.end(), extra.begin(), extra.end());
  }
  Bytes out = {'R', 'I', 'F', 'F'};
  // The RIFF size counts "WAVE", the fmt chunk header, the fmt body, the data chunk header and the
  // data. For pcm.wav that is 4 + 8 + 16 + 8 + 8 = 44, eight less than the 52-byte file.
  PutU32(out, static_cast<std::uint32_t>(4 + 8 + fmt.size() + 8 + data.size()));
  out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  PutU32(out, static_cast<std::uint32_t>(fmt.size()));
  out.insert(out.end(), fmt.begin(), fmt.end());
  out.insert(out.end(), {'d', 'a', 't', 'a'});
  PutU32(out, static_cast<std::uint32_t>(data.size()));
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

// A sound record in the SOUND group is a 12-byte header (data size, rate, format tag, channels,
// bits) followed by the data. With kSamples each record is 20 bytes.
Bytes Record(std::uint32_t rate, std::uint16_t tag, std::uint8_t channels, std::uint8_t bits, const Bytes& data) {
  Bytes r;
  PutU32(r, static_cast<std::uint32_t>(data.size()));
  PutU32(r, rate);
  PutU16(r, tag);
  r.push_back(channels);
  r.push_back(bits);
  r.insert(r.end(), data.begin(), data.end());
  return r;
}

// Copies the SOUND group out of a built image. A layout that fails to parse is reported through
// the test expectation.
Bytes SoundGroup(const Bytes& image) {
  ImageLayout layout;
  std::string reason;
  EXPECT_TRUE(ParseImageLayout(image, layout, reason)) << reason;
  const auto group = layout.GroupData(Group::Sound);
  return {group.begin(), group.end()};
}

// Each file gets a SoundVariable that refers to sound index i, followed by one `sound` line in the
// same order. An empty name gives a bare `sound`.
std::string Program(const std::vector<std::string>& files) {
  std::string text = "language en\nglobal\n";
  for (std::size_t i = 0; i < files.size(); ++i)
    text += "  SoundVariable s" + std::to_string(i) + " = [" + std::to_string(i) + "]\n";
  text += "function main\n  do\n    ReturnCommand\n";
  for (const std::string& f : files) text += f.empty() ? "sound\n" : "sound file \"" + f + "\"\n";
  return text;
}

const Bytes kSamples = {1, 2, 3, 4, 5, 6, 7, 8};
const Bytes kImaExtra = {0xF9, 0x01};  // 505 samples per block

TEST(SourceSound, WavFilesBecomeTheRecordsThePlayerWouldRead) {
  Files files;
  files["pcm.wav"] = Wav(1, 2, 22050, 16, {}, kSamples);
  files["48k.wav"] = Wav(1, 1, 48000, 8, {}, kSamples);  // plays at 44,100 Hz
  files["ima.wav"] = Wav(0x11, 1, 22050, 4, kImaExtra, kSamples);
  std::vector<std::uint8_t> image;
  SourceError error;
  ASSERT_TRUE(BuildProgramSource(Program({"pcm.wav", "48k.wav", "ima.wav"}), ReaderOf(files), image, error))
      << error.message;

  // Bytes 20 to 40 skip the 12-byte RIFF header and the 8-byte fmt chunk header, leaving the
  // 20-byte IMA fmt body. The record keeps that body ahead of the samples.
  Bytes ima_data(files["ima.wav"].begin() + 20, files["ima.wav"].begin() + 40);  // the format record
  ima_data.insert(ima_data.end(), kSamples.begin(), kSamples.end());
  // The records are expected in the order of the `sound` lines: pcm, then 48k, then ima.
  Bytes expected = Record(22050, 1, 2, 16, kSamples);
  const Bytes snapped = Record(44100, 1, 1, 8, kSamples), ima = Record(22050, 0x11, 1, 4, ima_data);
  expected.insert(expected.end(), snapped.begin(), snapped.end());
  expected.insert(expected.end(), ima.begin(), ima.end());
  EXPECT_EQ(SoundGroup(image), expected);
}

TEST(SourceSound, FilesThatAreNoSoundAreErrors) {
  Files files;
  files["text.wav"] = {'h', 'e', 'l', 'l', 'o'};
  std::vector<std::uint8_t> image;
  SourceError error;
  EXPECT_FALSE(BuildProgramSource(Program({"text.wav"}), ReaderOf(files), image, error));
  // A file that is present but unreadable as WAV and a file that is absent give different
  // messages.
  EXPECT_NE(error.message.find("'text.wav': not a WAV file"), std::string::npos) << error.message;
  EXPECT_FALSE(BuildProgramSource(Program({"gone.wav"}), ReaderOf(files), image, error));
  EXPECT_NE(error.message.find("cannot read 'gone.wav'"), std::string::npos) << error.message;
  // Only a sound may be empty: icons and pictures need their file.
  for (const char* line : {"icon\n", "picture [2]\n"}) {
    EXPECT_FALSE(BuildProgramSource(std::string("language en\n") + line, ReaderOf(files), image, error)) << line;
    EXPECT_EQ(error.message, "expected file \"PATH\"") << line;
  }
}

// Raw groups and sound files go into the same map. Raw groups are named by group number and sounds
// by their index, so the rebuild can read both back through ReaderOf.
std::string Dump(const Bytes& image, Files& written) {
  DumpFileWriter write = [&](Group g, const Bytes& bytes) {
    std::string name = "group" + std::to_string(static_cast<int>(g)) + ".bin";
    written[name] = bytes;
    return name;
  };
  DumpPictureWriter write_file = [&](Group g, std::uint32_t index, const Bytes& bytes) {
    EXPECT_EQ(g, Group::Sound);
    std::string name = "sound" + std::to_string(index) + ".wav";
    written[name] = bytes;
    return name;
  };
  std::string text, error;
  EXPECT_TRUE(DumpProgramImage(image, write, write_file, text, error)) << error;
  return text;
}

TEST(SourceSound, DumpWritesWavFilesThatBuildTheSameImage) {
  Files files;
  files["pcm.wav"] = Wav(1, 2, 22050, 16, {}, kSamples);
  files["ima.wav"] = Wav(0x11, 1, 22050, 4, kImaExtra, kSamples);
  Bytes image;
  SourceError error;
  ASSERT_TRUE(BuildProgramSource(Program({"pcm.wav", "ima.wav", ""}), ReaderOf(files), image, error)) << error.message;
  // A plain `sound` is the empty sound.
  const Bytes group = SoundGroup(image);
  // The bare `sound` is the third record, so it ends the group as a 12-byte header at 22050 Hz,
  // mono, 16 bits, with no data.
  const Bytes empty = Record(22050, 1, 1, 16, {});
  ASSERT_GE(group.size(), empty.size());
  EXPECT_TRUE(std::equal(empty.begin(), empty.end(), group.end() - static_cast<std::ptrdiff_t>(empty.size())));

  Files written;
  const std::string text = Dump(image, written);
  // Each record a WAV gives back becomes its own `sound` line in index order, and no raw SOUND
  // group is written.
  EXPECT_NE(text.find("sound file \"sound0.wav\"\nsound file \"sound1.wav\"\nsound\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("group SOUND"), std::string::npos) << text;
  // Files in the layout the player writes are written back as they were.
  EXPECT_EQ(written["sound0.wav"], files["pcm.wav"]);
  EXPECT_EQ(written["sound1.wav"], files["ima.wav"]);
  Bytes rebuilt;
  ASSERT_TRUE(BuildProgramSource(text, ReaderOf(written), rebuilt, error)) << error.message << "\n" << text;
  EXPECT_EQ(rebuilt, image);
}

// A record a WAV file cannot give back (a rate the reader snaps, a format
// header that disagrees with the record) keeps the whole group as bytes.
TEST(SourceSound, RecordsNoWavGivesBackStayOneGroupFile) {
  Bytes ima_data(20, 0);
  ima_data[0] = 0x11, ima_data[2] = 2, ima_data[16] = 2;  // a stereo header in a mono record
  // The first two cases fail for the reasons in the comment above the test; the third is a record
  // with three channels.
  const Bytes cases[] = {Record(16000, 1, 1, 16, kSamples), Record(22050, 0x11, 1, 4, ima_data),
                         Record(22050, 1, 3, 16, kSamples)};
  for (const Bytes& record : cases) {
    // A plain record that a WAV could give back comes first. One record that cannot be stated is
    // enough to send both out as a single group file.
    Bytes group = Record(22050, 1, 1, 16, kSamples);
    group.insert(group.end(), record.begin(), record.end());
    const std::string source = "language en\nfunction main\n  do\n    ReturnCommand\ngroup SOUND count 2 hex \"" +
                               test::Hex(group) + "\"\n";
    Bytes image;
    SourceError error;
    ASSERT_TRUE(BuildProgramSource(source, ReaderOf({}), image, error)) << error.message;
    Files written;
    const std::string text = Dump(image, written);
    EXPECT_EQ(text.find("sound file"), std::string::npos) << text;
    EXPECT_NE(text.find("group SOUND count 2 file"), std::string::npos) << text;
    Bytes rebuilt;
    ASSERT_TRUE(BuildProgramSource(text, ReaderOf(written), rebuilt, error)) << error.message << "\n" << text;
    EXPECT_EQ(rebuilt, image);
  }
}

}  // namespace
}  // namespace arbor
