// Music files: what the container check takes, the timing of tempo maps,
// what a damaged file is refused for, and the file function and command.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>

#include "sound/midi_file.h"
#include "support/fixtures.h"
#include "support/midi_writer.h"
#include "support/program_runner.h"

namespace arbor {
namespace {

using test::MidiBytes;
using test::MidiTrack;
using test::Smf;

// 480 ticks a quarter: 960 ticks at 500,000 us (1,000 ms), 960 at 250,000
// (500 ms), then 1,080 ticks at 1,000,000 us, 2.25 quarters (2,250 ms): the
// last event, a note off in the second track at tick 3,000, is at 3,750 ms.
MidiBytes ThreeTempos() {
  MidiTrack conductor, melody;
  // Each delta counts from the previous event, so the tempos fall at ticks 0, 960 and 1920, and
  // the conductor ends at 2400, before the melody's last event.
  conductor.Tempo(0, 500000).Tempo(960, 250000).Tempo(960, 1000000).End(480);
  // With relative deltas, the notes run from 100 to 960 and from 1960 to 3000, so the length comes
  // from the latest event in any track, not from the conductor's end.
  melody.Event(0, {0xC0, 5}).Note(100, 860).Note(1000, 1040);
  return Smf(1, 480, {conductor, melody});
}

TEST(MidiFile, LengthFollowsTheTempoMap) {
  MidiTrack plain;  // running status after the first note on
  // The status 0x90 carries over to the bytes that follow it, and velocity 0 ends a note: 192
  // ticks at 96 a quarter is two quarters, 1,000 ms at the default tempo.
  plain.Event(0, {0x90, 60, 100}).Event(96, {60, 0}).Event(0, {64, 100}).Event(96, {64, 0}).End();
  MidiTrack slow, short_track, smpte;
  // In format 2 the slow track's tempo of 1 s a quarter also times the other track, so its 192
  // ticks come to 2,000 ms.
  slow.Tempo(0, 1000000).End(96);
  short_track.Note(0, 192);
  // At 1 ms a tick, the delta 34 plus the note length 1200 gives the expected 1,234 ms.
  smpte.Tempo(0, 250000).Note(34, 1200);  // tempo means nothing with frames
  struct Case {
    const char* what;
    MidiBytes file;
    double length_ms;
  } cases[] = {
      {"format 0 at the default 120 bpm", Smf(0, 96, {plain}), 1000},
      {"format 1, three tempos", ThreeTempos(), 3750},
      {"RMID around it", test::Rmid(ThreeTempos()), 3750},
      {"format 2: one map for all tracks", Smf(2, 96, {slow, short_track}), 2000},
      {"SMPTE 25 fps x 40 ticks: 1 ms a tick", Smf(0, 0xE728, {smpte}), 1234},
      {"SMPTE 29.97 fps x 10 ticks", Smf(0, 0xE30A, {short_track}), 192 * 1000 / 299.7},
  };
  // Every case must pass both the container check and the timing build, and land within 1 ms of
  // its length.
  for (const Case& c : cases) {
    ASSERT_TRUE(ReadMusicFile(c.file).ok) << c.what;
    const std::optional<MidiTiming> timing = MidiTiming::Build(c.file);
    ASSERT_TRUE(timing) << c.what;
    EXPECT_NEAR(timing->LengthMs(), c.length_ms, 1.0) << c.what;
  }
}

TEST(MidiFile, TicksAndMillisecondsConvertBothWays) {
  const std::optional<MidiTiming> t = MidiTiming::Build(ThreeTempos());
  ASSERT_TRUE(t);
  // One entry for each tempo event, the first of them at tick 0.
  EXPECT_EQ(t->TempoMap().size(), 3u);
  // Runs past the last event at tick 3000, so the conversion continues under the final tempo.
  for (std::uint64_t tick = 0; tick <= 4000; tick += 7) EXPECT_EQ(t->MsToTicks(t->TicksToMs(tick)), tick) << tick;
  EXPECT_DOUBLE_EQ(t->TicksToMs(960), 1000);
  // 480 ticks past 960 at 250,000 us a quarter add 250 ms.
  EXPECT_DOUBLE_EQ(t->TicksToMs(1440), 1250);
  EXPECT_EQ(t->MsToTicks(1250), 1440u);
  EXPECT_EQ(t->MsToTicks(3750), 3000u);
  // At 1.92 ticks a ms, 0.2 ms is about 0.38 of a tick, which rounds back to 960.
  EXPECT_EQ(t->MsToTicks(1000.2), 960u);  // the nearest tick
  // Negative and NaN input clamp to 0, and infinity to 2^53, where doubles stop holding every
  // integer.
  EXPECT_EQ(t->MsToTicks(-5), 0u);
  EXPECT_EQ(t->MsToTicks(std::nan("")), 0u);
  EXPECT_EQ(t->MsToTicks(std::numeric_limits<double>::infinity()), std::uint64_t{1} << 53);
}

// The header length is fixed at 6 and its fields are big-endian, so the stated track count need
// not match the chunks that follow.
MidiBytes WithHeader(std::uint16_t format, std::uint16_t tracks, std::uint16_t division, const MidiBytes& rest) {
  MidiBytes out = {'M', 'T', 'h', 'd', 0, 0, 0, 6};
  test::PutBig(out, format, 2);
  test::PutBig(out, tracks, 2);
  test::PutBig(out, division, 2);
  out.insert(out.end(), rest.begin(), rest.end());
  return out;
}

MidiBytes Joined(MidiBytes a, const MidiBytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

MidiBytes OneTrack(const MidiBytes& events) { return test::Chunk("MTrk", events); }

// Each track holds only an end-of-track meta event.
MidiBytes EmptyTracks(int count) {
  MidiBytes out;
  for (int n = 0; n < count; ++n) {
    const MidiBytes chunk = OneTrack({0, 0xFF, 0x2F, 0});
    out.insert(out.end(), chunk.begin(), chunk.end());
  }
  return out;
}

TEST(MidiFile, DamagedFilesAreRefused) {
  const MidiBytes good = ThreeTempos();
  MidiBytes big_riff = test::Rmid(good);
  // The RIFF size becomes far larger than the bytes present.
  big_riff[4] = big_riff[5] = big_riff[6] = big_riff[7] = 0xFF;
  // The LIST chunk comes ahead of the data chunk, inside a RIFF size of 20.
  MidiBytes data_second = {'R', 'I', 'F', 'F', 20, 0, 0, 0, 'R', 'M', 'I', 'D', 'L', 'I', 'S', 'T', 0, 0, 0, 0,
                           'd', 'a', 't', 'a', 0, 0, 0, 0};
  MidiBytes long_header = good;
  // This changes the header length from 6 to 8.
  long_header[7] = 8;
  struct Case {
    const char* what;
    MidiBytes file;
    bool container_ok;
  } cases[] = {
      {"0 tracks", WithHeader(1, 0, 96, EmptyTracks(1)), false},
      {"1,001 tracks", WithHeader(1, 1001, 96, EmptyTracks(1001)), false},
      {"another chunk among the tracks", WithHeader(1, 2, 96, Joined(EmptyTracks(1), test::Chunk("XTrk", {}))), false},
      {"16 bytes", MidiBytes(good.begin(), good.begin() + 16), false},
      {"a track cut short", MidiBytes(good.begin(), good.end() - 1), false},
      {"a header of 8 bytes", long_header, false},
      {"RIFF too big", big_riff, false},
      {"RIFF without data first", data_second, false},
      {"neither MThd nor RIFF", MidiBytes(24, 'x'), false},
      {"running status without a status", WithHeader(0, 1, 96, OneTrack({0, 60, 100})), true},
      {"a delta of five bytes", WithHeader(0, 1, 96, OneTrack({0x81, 0x80, 0x80, 0x80, 0, 0xFF, 0x2F, 0})), true},
      {"a meta event past the chunk", WithHeader(0, 1, 96, OneTrack({0, 0xFF, 0x01, 0x10, 'a'})), true},
      {"a sysex past the chunk", WithHeader(0, 1, 96, OneTrack({0, 0xF0, 0x05, 1, 0xF7})), true},
      {"a note cut short", WithHeader(0, 1, 96, OneTrack({0, 0x90, 60})), true},
      {"a data byte with its top bit", WithHeader(0, 1, 96, OneTrack({0, 0x90, 60, 0x90})), true},
      {"running status after a meta event", WithHeader(0, 1, 96, OneTrack({0, 0x90, 60, 1, 0, 0xFF, 1, 0, 0, 60, 0})),
       true},
      {"a system common message", WithHeader(0, 1, 96, OneTrack({0, 0xF2, 0, 0})), true},
      {"a tempo of two bytes", WithHeader(0, 1, 96, OneTrack({0, 0xFF, 0x51, 2, 1, 1})), true},
      {"a tempo of 0", WithHeader(0, 1, 96, OneTrack({0, 0xFF, 0x51, 3, 0, 0, 0})), true},
      {"division 0", WithHeader(0, 1, 0, EmptyTracks(1)), true},
      {"SMPTE at 26 fps", WithHeader(0, 1, 0xE628, EmptyTracks(1)), true},
      {"format 3", WithHeader(3, 1, 96, EmptyTracks(1)), true},
      {"RMID around a damaged SMF", test::Rmid(WithHeader(0, 1, 96, OneTrack({0, 60, 100}))), true},
  };
  // Every case fails the timing build; container_ok splits the faults the container check catches
  // from those found only when the events are parsed.
  for (const Case& c : cases) {
    EXPECT_EQ(ReadMusicFile(c.file).ok, c.container_ok) << c.what;
    EXPECT_FALSE(MidiTiming::Build(c.file)) << c.what;
  }
  // A thousand tracks is the most accepted, since 1,001 is refused above.
  const MidiBytes most = WithHeader(1, 1000, 96, EmptyTracks(1000));
  EXPECT_TRUE(MidiTiming::Build(most));
  MidiBytes trailing = good;
  trailing.insert(trailing.end(), {'j', 'u', 'n', 'k'});
  // The bytes after the tracks are not consumed, so a reader can continue right after the music.
  EXPECT_EQ(ReadMusicFile(trailing).consumed, good.size());
}

// Only the tempo map is kept, so memory is bounded by its cap: a million
// changes are timed, one more is refused.
TEST(MidiFile, TempoChangesAreCapped) {
  for (int extra : {0, 1}) {
    MidiTrack track;
    // Every change sits one tick after the last, and the values alternate so that no two
    // neighbours are equal.
    for (int n = 0; n < 1000000 + extra; ++n) track.Tempo(1, n % 2 ? 400000 : 600000);
    const std::optional<MidiTiming> timing = MidiTiming::Build(Smf(0, 1, {track}));
    EXPECT_EQ(timing.has_value(), extra == 0);
    // The first change is at tick 1, so the map also holds the default tempo at tick 0, one entry
    // more than the changes.
    if (timing) EXPECT_EQ(timing->TempoMap().size(), 1000001u);
  }
}

// A program reads music at the read offset and writes it back; a file that
// is no music gives the empty music, keeps the offset and sets the error
// flag.
TEST(MidiFile, AProgramReadsAndWritesMusic) {
  test::TempDir dir;
  const MidiBytes music = ThreeTempos();
  // The music sits after three prefix bytes and before two trailing ones.
  MidiBytes file = {'a', 'b', 'c'};
  file.insert(file.end(), music.begin(), music.end());
  file.insert(file.end(), {'x', 'y'});
  dir.Write("in.bin", file);
  test::RunSetup setup;
  setup.ticks = 1;
  // Drive C maps onto the temporary directory, so the program's paths land there.
  setup.drives = {{'C', dir.Path()}};
  test::ProgramRun run(R"(global
  MusicVariable tune = [0]
  MusicVariable bad = [0]
  NumberVariable after = 0
  NumberVariable after_bad = 0
  BoolVariable error_before = true
  BoolVariable error = false

function main
  do
    ReadFileName
      "C:\\in.bin"
    ReadOffset
      3
    MusicVariable tune
      FileMusic
    NumberVariable after
      ReadOffset
    BoolVariable error_before
      FileError
    WriteFileName
      "C:\\out.mid"
    FileMusic
      MusicVariable tune
    ReadOffset
      1
    MusicVariable bad
      FileMusic
    NumberVariable after_bad
      ReadOffset
    BoolVariable error
      FileError
    WriteFileName
      "C:\\none.mid"
    FileMusic
      MusicVariable bad

music
)",
                       setup);
  ASSERT_TRUE(run.ok()) << run.error();
  // The read stops at the end of the music, leaving the two trailing bytes unread.
  EXPECT_EQ(run.Number("after"), 3.0 + static_cast<double>(music.size()));
  EXPECT_FALSE(run.Boolean("error_before"));
  // The read at offset 1 starts at 'b', which is no music, so the offset stays put.
  EXPECT_EQ(run.Number("after_bad"), 1.0);
  EXPECT_TRUE(run.Boolean("error"));
  std::ifstream out(dir.Path() + "/out.mid", std::ios::binary);
  EXPECT_EQ(MidiBytes(std::istreambuf_iterator<char>(out), {}), music);
  std::ifstream none(dir.Path() + "/none.mid", std::ios::binary);
  // Writing the empty music produces a file of zero bytes.
  EXPECT_EQ(MidiBytes(std::istreambuf_iterator<char>(none), {}), MidiBytes{});
}

}  // namespace
}  // namespace arbor
