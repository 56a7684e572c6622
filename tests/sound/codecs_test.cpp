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
