// Compressed sounds decoded by the codecs: what sox writes decodes as sox
// decodes it, MPEG audio as long and as high as the tone it was made of,
// and damaged data leaves the sound alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "audio_tools.h"
#include "sound/codecs.h"
#include "sound/mpeg_file.h"
#include "sound/sound_ops.h"
#include "sound/wav_file.h"
#include "startup/memory.h"
#include "support/fixtures.h"
#include "support/program_runner.h"
#include "values/byte_order.h"

namespace arbor {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Rising zero crossings of the first channel per second.
double Frequency(const DecodedPcm& pcm) {
  int rises = 0;
  const std::size_t step = static_cast<std::size_t>(pcm.channels);
  for (std::size_t at = step; at < pcm.samples.size(); at += step)
    if (pcm.samples[at - step] < 0 && pcm.samples[at] >= 0) ++rises;
  const double seconds = static_cast<double>(pcm.samples.size() / step) / pcm.rate;
  return rises / seconds;
}

class Codecs : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(MemoryStart());
    if (!test::HaveTool("sox") || !test::HaveTool("lame")) GTEST_SKIP() << "needs sox and lame (scripts/setup)";
  }
  // A 440 Hz tone of half a second, as a WAV of 16-bit PCM.
  std::string Tone(int rate, int channels) {
    const std::string path = dir_.Path() + "/tone" + std::to_string(rate) + "x" + std::to_string(channels) + ".wav";
    EXPECT_TRUE(test::Run("sox -n -r " + std::to_string(rate) + " -c " + std::to_string(channels) + " -b 16 " + path +
                          " synth 0.5 sine 440 vol 0.5"));
    return path;
  }
  // A tone as MP3, with lame's options (tags).
  Bytes Mp3(const std::string& options) {
    const std::string out = dir_.Path() + "/tone.mp3";
    EXPECT_TRUE(test::Run("lame --quiet -b 128 " + options + " " + Tone(44100, 2) + " " + out));
    return test::ReadBytes(out);
  }
  test::TempDir dir_;
};

TEST_F(Codecs, DecodeWavCodecsAsSoxDoes) {
  struct Case {
    const char* encoding;
    int rate, channels;
  };
  const Case cases[] = {
      {"ima-adpcm", 22050, 1}, {"ima-adpcm", 11025, 2}, {"ms-adpcm", 22050, 1}, {"ms-adpcm", 8000, 2},
      {"u-law", 8000, 1},      {"a-law", 44100, 2},     {"gsm-full-rate", 8000, 1},
  };
  for (const Case& c : cases) {
    const std::string name = std::string(c.encoding) + " " + std::to_string(c.channels);
    const std::string wav = dir_.Path() + "/coded.wav", raw = dir_.Path() + "/reference.raw";
    ASSERT_TRUE(test::Run("sox " + Tone(c.rate, c.channels) + " -e " + c.encoding + " " + wav)) << name;
    ASSERT_TRUE(test::Run("sox " + wav + " -t raw -e signed -b 16 " + raw)) << name;
    const std::vector<std::int16_t> reference = test::RawSamples(raw);
    const WavRead read = ReadWavFile(test::ReadBytes(wav));
    ASSERT_TRUE(read.ok) << name;
    ASSERT_NE(read.format.format_tag, kFormatPcm) << name;

    Sound sound = test::SoundOf(read);
    ASSERT_TRUE(ToPcm(sound)) << name;
    EXPECT_EQ(sound->FormatTag, kFormatPcm) << name;
    EXPECT_EQ(sound->BitsPerSample, 16) << name;
    EXPECT_EQ(sound->SamplesPerSecond, c.rate) << name;
    EXPECT_EQ(sound->Channels, c.channels) << name;
    ASSERT_EQ(static_cast<std::size_t>(sound->Size), reference.size() * 2) << name;
    int worst = 0;
    for (std::size_t n = 0; n < reference.size(); ++n) {
      const auto got = static_cast<std::int16_t>(sound->Data[2 * n] | (sound->Data[2 * n + 1] << 8));
      worst = std::max(worst, std::abs(got - reference[n]));
    }
    EXPECT_EQ(worst, 0) << name;
  }
}

TEST_F(Codecs, Mp3DecodesToItsToneBehindAnyTag) {
  // A large ID3v2 tag whose text starts with a byte-order mark 0xFF 0xFE:
  // the first 0xFF is not the audio.
  Bytes big_tag = {'I', 'D', '3', 3, 0, 0, 0, 0, 0x28, 0x00};  // 5,120 bytes
  big_tag.insert(big_tag.end(), {'C', 'O', 'M', 'M', 0, 0, 0x13, 0xF6, 0, 0, 1, 0xFF, 0xFE});
  big_tag.resize(10 + 5120, 0xFF);
  struct Case {
    const char* name;
    std::string options;
    Bytes before;
  };
  const Case cases[] = {
      {"plain", "", {}},
      {"title", "--tt Tone", {}},
      {"ID3v2", "--add-id3v2 --tt Tone", {}},
      {"ID3v1 only", "--id3v1-only --tt Tone", {}},
      {"cover-sized ID3v2", "", big_tag},
  };
  for (const Case& c : cases) {
    Bytes file = c.before;
    const Bytes mp3 = Mp3(c.options);
    file.insert(file.end(), mp3.begin(), mp3.end());
    const WavRead read = ReadMpegFile(file);
    ASSERT_TRUE(read.ok) << c.name;
    EXPECT_EQ(read.format.format_tag, 85) << c.name;
    EXPECT_EQ(read.format.rate, 44100) << c.name;
    EXPECT_EQ(read.format.channels, 2) << c.name;
    EXPECT_EQ(read.format.header_size, 30) << c.name;
    EXPECT_EQ(ReadU32(read.data.data() + 8), 16000u) << c.name;  // 128 kbit/s
    EXPECT_EQ(read.data[18], 1) << c.name;                       // wID
    EXPECT_EQ(ReadU16(read.data.data() + 28), 1393) << c.name;   // codec delay
    // The stream starts with a frame and leaves an ID3v1 tag out.
    EXPECT_EQ(read.data[30], 0xFF) << c.name;
    const bool v1 = std::equal(mp3.end() - 128, mp3.end() - 125, "TAG");
    EXPECT_EQ(read.data.size() - 30 + (v1 ? 128 : 0) + (mp3.size() - file.size() + c.before.size()),
              mp3.size() - (std::search(mp3.begin(), mp3.end(), read.data.begin() + 30, read.data.begin() + 34) -
                            mp3.begin()))
        << c.name;

    DecodedPcm pcm;
    ASSERT_TRUE(DecodeSound(*test::SoundOf(read).Get(), pcm)) << c.name;
    EXPECT_EQ(pcm.rate, 44100) << c.name;
    EXPECT_EQ(pcm.channels, 2) << c.name;
    // lame's delay and padding are taken off by its own tag: half a second.
    EXPECT_NEAR(static_cast<double>(pcm.samples.size() / 2), 22050, 1152) << c.name;
    EXPECT_NEAR(Frequency(pcm), 440, 6) << c.name;
  }
}

// Cut or tagged files with no audio: found frames decode to what they
// hold, and nothing is taken for a frame that is not one.
TEST_F(Codecs, DamagedMp3Files) {
  const Bytes mp3 = Mp3("");
  const Bytes tag = {'I', 'D', '3', 3, 0, 0, 0, 0, 0, 20};
  auto with = [](Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  Bytes junk(3000, 0x20);
  for (std::size_t at = 0; at < junk.size(); at += 97) junk[at] = 0xFF;
  struct Case {
    const char* name;
    Bytes file;
    bool found;   // a stream is found
    bool decodes;
  };
  const Case cases[] = {
      {"cut in half", Bytes(mp3.begin(), mp3.begin() + static_cast<std::ptrdiff_t>(mp3.size() / 2)), true, true},
      {"cut inside its first audio frame", Bytes(mp3.begin(), mp3.begin() + 500), true, false},
      {"a tag and nothing after it", with(tag, Bytes(20, 0)), false, false},
      {"a tag and junk with 0xFF in it", with(tag, junk), false, false},
      {"junk", junk, false, false},
  };
  for (const Case& c : cases) {
    const WavRead read = ReadMpegFile(c.file);
    EXPECT_EQ(read.ok, c.found) << c.name;
    if (!read.ok) continue;
    const Sound original = test::SoundOf(read);
    Sound sound = original;
    EXPECT_EQ(ToPcm(sound), c.decodes) << c.name;
    EXPECT_EQ(sound.SameBlock(original), !c.decodes) << c.name;
    if (c.decodes) EXPECT_NEAR(sound->Size / 4, 22050 / 2, 1152) << c.name;
  }
}

// A program reads an MP3 as a sound: its length comes from the bit rate.
TEST_F(Codecs, AProgramReadsAnMp3) {
  const Bytes mp3 = Mp3("--add-id3v2 --tt Tone");
  dir_.Write("tone.mp3", mp3);
  test::RunSetup setup;
  setup.ticks = 1;
  setup.drives = {{'C', dir_.Path()}};
  test::ProgramRun run(R"(global
  NumberVariable length = 0
  NumberVariable bits = 0
  NumberVariable rate = 0

function main
  do
    ReadFileName
      "C:\\tone.mp3"
    NumberVariable length
      SoundLength
        FileSound
    ReadFileName
      "C:\\tone.mp3"
    NumberVariable bits
      SoundBits
        SoundToPcm
          FileSound
    ReadFileName
      "C:\\tone.mp3"
    NumberVariable rate
      SoundRate
        SoundToMono
          FileSound
)",
                       setup);
  ASSERT_TRUE(run.ok()) << run.error();
  EXPECT_NEAR(run.Number("length"), 0.5, 0.1);
  EXPECT_EQ(run.Number("bits"), 16);
  EXPECT_EQ(run.Number("rate"), 44100);
}

}  // namespace
}  // namespace arbor

namespace arbor {
namespace {

TEST(MpegFile, FrameHeaders) {
  struct Case {
    std::uint8_t bytes[4];
    int version, layer;
    std::int32_t bitrate, rate, length;
  };
  const Case cases[] = {
      {{0xFF, 0xFB, 0x90, 0x64}, 1, 3, 128000, 44100, 417},
      {{0xFF, 0xFB, 0x92, 0x64}, 1, 3, 128000, 44100, 418},  // padded
      {{0xFF, 0xFD, 0x74, 0xC0}, 1, 2, 112000, 48000, 336},
      {{0xFF, 0xFF, 0xC8, 0x00}, 1, 1, 384000, 32000, 576},
      {{0xFF, 0xFF, 0xCA, 0x00}, 1, 1, 384000, 32000, 580},  // a padding slot is 4 bytes
      {{0xFF, 0xF3, 0x84, 0x00}, 2, 3, 64000, 24000, 192},
      {{0xFF, 0xE3, 0x88, 0x00}, 25, 3, 64000, 8000, 576},
  };
  for (const Case& c : cases) {
    const auto frame = ReadMpegFrame(c.bytes, 0);
    ASSERT_TRUE(frame) << c.length;
    EXPECT_EQ(frame->version, c.version) << c.length;
    EXPECT_EQ(frame->layer, c.layer) << c.length;
    EXPECT_EQ(frame->bitrate, c.bitrate) << c.length;
    EXPECT_EQ(frame->rate, c.rate) << c.length;
    EXPECT_EQ(frame->length, c.length) << c.length;
  }
  const std::uint8_t refused[][4] = {
      {0xFF, 0xFB, 0x00, 0x64},  // free format
      {0xFF, 0xFB, 0xF0, 0x64},  // bit rate index 15
      {0xFF, 0xFB, 0x9C, 0x64},  // sampling rate index 3
      {0xFF, 0xEB, 0x90, 0x64},  // reserved version
      {0xFF, 0xF9, 0x90, 0x64},  // reserved layer
      {0xFF, 0x7B, 0x90, 0x64},  // no sync
  };
  for (const auto& bytes : refused) EXPECT_FALSE(ReadMpegFrame(bytes, 0)) << int{bytes[1]} << " " << int{bytes[2]};
  EXPECT_FALSE(ReadMpegFrame(cases[0].bytes, 1)) << "past the end";
}

// Layers 1 and 2 get the 22-byte MPEG extension; the stream is every frame
// from the first one on.
TEST(MpegFile, Layer2Header) {
  Bytes frame(336, 0);
  frame[0] = 0xFF, frame[1] = 0xFD, frame[2] = 0x74, frame[3] = 0x40;  // 112 kbit/s, 48 kHz, joint stereo
  Bytes file = {'j', 'u', 'n', 'k', 0xFF};
  for (int k = 0; k < 3; ++k) file.insert(file.end(), frame.begin(), frame.end());
  const WavRead read = ReadMpegFile(file);
  ASSERT_TRUE(read.ok);
  EXPECT_EQ(read.format.format_tag, 80);
  EXPECT_EQ(read.format.header_size, 40);
  EXPECT_EQ(read.format.channels, 2);
  EXPECT_EQ(ReadU32(read.data.data() + 8), 14000u);  // bytes per second
  EXPECT_EQ(ReadU16(read.data.data() + 12), 336);    // every frame is as long
  EXPECT_EQ(ReadU16(read.data.data() + 16), 22);
  EXPECT_EQ(ReadU16(read.data.data() + 18), 2);          // layer 2
  EXPECT_EQ(ReadU32(read.data.data() + 20), 112000u);    // bits per second
  EXPECT_EQ(ReadU16(read.data.data() + 24), 2);          // joint stereo
  EXPECT_EQ(ReadU16(read.data.data() + 30) & 0x10, 0x10);  // MPEG-1
  EXPECT_EQ(read.data.size(), 40u + 3 * 336);
  EXPECT_EQ(read.consumed, file.size());
}

// What the codecs cannot read leaves the sound as it was.
TEST(DamagedSounds, StayAsTheyWere) {
  ASSERT_TRUE(MemoryStart());
  auto sound = [](std::uint16_t tag, std::uint16_t channels, std::uint16_t block, std::uint16_t extra, Bytes data) {
    Bytes bytes;
    PutU16(bytes, tag);
    PutU16(bytes, channels);
    PutU32(bytes, 22050);
    PutU32(bytes, 11100);
    PutU16(bytes, block);
    PutU16(bytes, 4);
    PutU16(bytes, extra);
    if (extra >= 2) PutU16(bytes, 1017);  // samples per block
    bytes.resize(18 + std::min<std::size_t>(extra, 64), 0);
    bytes.insert(bytes.end(), data.begin(), data.end());
    Sound s = MakePcmSound(22050, channels, 4, bytes);
    s->FormatTag = tag;
    s->HeaderSize = 18 + extra;
    return s;
  };
  const Bytes noise(4096, 0x5A);
  struct Case {
    const char* name;
    Sound sound;
  };
  const Case cases[] = {
      {"no channels", sound(0x11, 0, 512, 2, noise)},
      {"three channels", sound(0x11, 3, 512, 2, noise)},
      {"65,535 channels", sound(0x11, 65535, 512, 2, noise)},
      {"no block align", sound(0x11, 1, 0, 2, noise)},
      {"a header longer than the sound", sound(0x11, 1, 512, 9000, noise)},
      {"an unknown format", sound(0x1234, 1, 512, 2, noise)},
      {"MPEG of noise", sound(85, 2, 1, 12, noise)},
      {"MPEG of nothing", sound(80, 2, 1, 22, {})},
      {"ADPCM of nothing", sound(0x11, 1, 512, 2, {})},
  };
  for (const Case& c : cases) {
    Sound s = c.sound;
    EXPECT_FALSE(ToPcm(s)) << c.name;
    EXPECT_TRUE(s.SameBlock(c.sound)) << c.name;
    EXPECT_NE(s->FormatTag, kFormatPcm) << c.name;
  }
  Sound short_header = sound(0x11, 1, 512, 2, {});
  short_header->Size = 10;
  DecodedPcm pcm;
  EXPECT_FALSE(DecodeSound(*short_header.Get(), pcm));
}

}  // namespace
}  // namespace arbor
