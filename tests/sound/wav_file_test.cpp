// WAV files in and out: the chunks a reader meets, the snapping of PCM
// formats, and what it refuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio_tools.h"
#include "sound/sound_ops.h"
#include "sound/wav_file.h"
#include "startup/memory.h"
#include "support/fixtures.h"
#include "support/program_runner.h"
#include "values/byte_order.h"

namespace arbor {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Builds one RIFF chunk from the tag's bytes, a 32-bit body size, the body itself, and a zero pad
// byte when the body length is odd. The stated size leaves the pad out, and the pad puts the next
// chunk on an even offset. For example, the 5-byte LIST body in the cases below becomes 4 + 4 + 5
// + 1 = 14 bytes.
Bytes Chunk(const std::string& tag, const Bytes& body) {
  Bytes out(tag.begin(), tag.end());
  PutU32(out, static_cast<std::uint32_t>(body.size()));
  out.insert(out.end(), body.begin(), body.end());
  if (body.size() % 2) out.push_back(0);  // the pad byte
  return out;
}

// Writes a fmt body: tag, channels, rate, byte rate, block align and bits. An extra of -1 leaves
// the 16-byte form. Any extra of zero or more adds a 16-bit extra size and that many 0xAB filler
// bytes, so the body is 18 + extra bytes long.
Bytes Format(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits, int extra = -1) {
  Bytes f;
  PutU16(f, tag);
  PutU16(f, channels);
  PutU32(f, rate);
  // Byte rate is rate x channels x bits / 8; stereo 16-bit at 22,050 Hz gives 88,200.
  PutU32(f, rate * channels * bits / 8);
  PutU16(f, static_cast<std::uint32_t>(channels * bits / 8));
  PutU16(f, bits);
  if (extra >= 0) {
    PutU16(f, static_cast<std::uint32_t>(extra));
    f.insert(f.end(), static_cast<std::size_t>(extra), 0xAB);
  }
  return f;
}

// The RIFF size counts "WAVE" plus every chunk. A negative size_change makes the header claim less
// than the chunks hold, as in the "a RIFF too small" case.
Bytes Riff(const std::vector<Bytes>& chunks, int size_change = 0) {
  Bytes body = {'W', 'A', 'V', 'E'};
  for (const Bytes& c : chunks) body.insert(body.end(), c.begin(), c.end());
  Bytes out = {'R', 'I', 'F', 'F'};
  PutU32(out, static_cast<std::uint32_t>(static_cast<int>(body.size()) + size_change));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

// A data chunk that claims more than the file holds.
Bytes Overstated(const Bytes& samples) {
  Bytes file = Riff({Chunk("fmt ", Format(1, 1, 22050, 16)), Chunk("data", samples)});
  // The data chunk comes last, and with the even 40-byte sample count no pad follows it, so its
  // size field sits just 4 bytes before the samples.
  const std::size_t size_at = file.size() - samples.size() - 4;
  // The size 40 is stored as 40, 0, 0, 0; setting the third byte makes it 40 + 65,536 = 65,576,
  // past the end of the file.
  file[size_at + 2] = 0x01;  // 65,536 bytes more
  return file;
}

TEST(WavFile, ReadsWhatItMeets) {
  const Bytes samples(40, 7);
  struct Case {
    const char* name;
    Bytes file;
    bool ok;
    // header is the number of format-header bytes the reader keeps in front of the samples; tag is
    // the format tag.
    std::int32_t rate, channels, bits, tag, header;
  };
  // The expected values show how the reader snaps formats: 16,000 Hz plays as 11,025, 48,000 Hz as
  // 44,100, and 3 channels of 24 bits become mono 8-bit. ADPCM keeps its 18 + 32-byte fmt body as
  // header.
  const Case cases[] = {
      {"plain", Riff({Chunk("fmt ", Format(1, 2, 22050, 16)), Chunk("data", samples)}), true, 22050, 2, 16, 1, 0},
      {"16 kHz plays at 11,025", Riff({Chunk("fmt ", Format(1, 1, 16000, 16)), Chunk("data", samples)}), true, 11025, 1,
       16, 1, 0},
      {"48 kHz at 44,100", Riff({Chunk("fmt ", Format(1, 1, 48000, 8)), Chunk("data", samples)}), true, 44100, 1, 8, 1, 0},
      {"odd channels and bits", Riff({Chunk("fmt ", Format(1, 3, 22050, 24)), Chunk("data", samples)}), true, 22050, 1,
       8, 1, 0},
      {"LIST first, an odd chunk padded",
       Riff({Chunk("LIST", Bytes(5, 1)), Chunk("fmt ", Format(1, 1, 22050, 16, 0)), Chunk("data", samples)}), true,
       22050, 1, 16, 1, 0},
      {"ADPCM keeps its header", Riff({Chunk("fmt ", Format(2, 1, 22050, 4, 32)), Chunk("data", samples)}), true,
       22050, 1, 4, 2, 18 + 32},
      {"no data", Riff({Chunk("fmt ", Format(1, 1, 22050, 16))}), false, 0, 0, 0, 0, 0},
      {"a chunk past the end", Overstated(samples), false, 0, 0, 0, 0, 0},
      {"a RIFF too small", Riff({Chunk("fmt ", Format(1, 1, 22050, 16)), Chunk("data", samples)}, -60), false, 0, 0, 0,
       0, 0},
      {"not RIFF", Bytes(64, 0), false, 0, 0, 0, 0, 0},
      {"short", Bytes(20, 0), false, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    const Bytes& file = c.file;
    const WavRead r = ReadWavFile(file);
    EXPECT_EQ(r.ok, c.ok) << c.name;
    // A refused file is checked only for its ok flag; its other fields are not compared.
    if (!c.ok) continue;
    EXPECT_EQ(r.format.rate, c.rate) << c.name;
    EXPECT_EQ(r.format.channels, c.channels) << c.name;
    EXPECT_EQ(r.format.bits, c.bits) << c.name;
    EXPECT_EQ(r.format.format_tag, c.tag) << c.name;
    EXPECT_EQ(r.format.header_size, c.header) << c.name;
    // The data holds the kept header followed by the samples; for the ADPCM case that is 50 + 40 =
    // 90 bytes.
    EXPECT_EQ(r.data.size(), samples.size() + static_cast<std::size_t>(c.header)) << c.name;
    // consumed must cover the whole file, including the pad byte after the odd LIST chunk.
    EXPECT_EQ(r.consumed, file.size()) << c.name;
  }
}

TEST(WavFile, WrittenFilesReadBack) {
  ASSERT_TRUE(MemoryStart());
  const Sound tone = Tone(440, 0.1);
  const WavRead pcm = ReadWavFile(WriteWavFile(tone));
  ASSERT_TRUE(pcm.ok);
  EXPECT_EQ(pcm.format.rate, 22050);
  EXPECT_EQ(pcm.data, Bytes(tone->Data, tone->Data + tone->Size));
  // A PCM file is its samples plus 44 bytes of header: 12 for RIFF and WAVE, 8 + 16 for the fmt
  // chunk, and 8 for the data chunk header.
  EXPECT_EQ(WriteWavFile(tone).size(), static_cast<std::size_t>(tone->Size) + 44);
  // A compressed sound goes out with its own format header and comes back the same.
  const WavRead adpcm = ReadWavFile(Riff({Chunk("fmt ", Format(2, 1, 22050, 4, 32)), Chunk("data", Bytes(40, 7))}));
  ASSERT_TRUE(adpcm.ok);
  // MakePcmSound takes only the rate, channels, bits and bytes, so the tag and header size are set
  // by hand afterwards. Without them the kept header would be written out as samples.
  Sound compressed = MakePcmSound(adpcm.format.rate, adpcm.format.channels, adpcm.format.bits, adpcm.data);
  compressed->FormatTag = adpcm.format.format_tag;
  compressed->HeaderSize = adpcm.format.header_size;
  const WavRead again = ReadWavFile(WriteWavFile(compressed));
  ASSERT_TRUE(again.ok);
  // The rewritten file must carry the kept header as its fmt body, so a second read returns the
  // same header and samples.
  EXPECT_EQ(again.data, adpcm.data);
  // An odd format header is padded so that the data chunk is found after it.
  const WavRead odd = ReadWavFile(Riff({Chunk("fmt ", Format(2, 1, 22050, 4, 31)), Chunk("data", Bytes(40, 7))}));
  ASSERT_TRUE(odd.ok);
  const WavRead odd_again = ReadWavFile(WriteWavFile(test::SoundOf(odd)));
  ASSERT_TRUE(odd_again.ok);
  EXPECT_EQ(odd_again.data, odd.data);
}

// A program writes a tone to a file and reads it back; a file that is no
// sound gives the empty one and sets the error flag.
TEST(WavFile, AProgramWritesAndReadsASound) {
  test::TempDir dir;
  test::RunSetup setup;
  // One tick is enough, since main runs all its steps in a single do block.
  setup.ticks = 1;
  // The program's C: drive maps to the temporary folder, so its files disappear with the test.
  setup.drives = {{'C', dir.Path()}};
  test::ProgramRun run(R"(global
  NumberVariable length = 0
  NumberVariable bad = 0

function main
  do
    WriteFileName
      "C:\\tone.wav"
    FileSound
      SineTone
        1000
        0.5
    WriteFileName
      "C:\\other.txt"
    ReadFileName
      "C:\\tone.wav"
    NumberVariable length
      SoundLength
        FileSound
    ReadFileName
      "C:\\other.txt"
    NumberVariable bad
      SoundLength
        FileSound
)",
                       setup);
  ASSERT_TRUE(run.ok()) << run.error();
  // The sine tone's 0.5-second length must survive the write to tone.wav and the read back from
  // it.
  EXPECT_DOUBLE_EQ(run.Number("length"), 0.5);
  EXPECT_DOUBLE_EQ(run.Number("bad"), 0.0);
}

}  // namespace
}  // namespace arbor
