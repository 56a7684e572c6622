// Music in program source: MIDI files in as the player reads them (the
// header and tracks, or the whole RIFF), MIDI files out again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "source_files.h"
#include "startup/image_container.h"
#include "support/fixtures.h"
#include "support/midi_writer.h"
#include "tools/source/source.h"
#include "values/byte_order.h"

namespace arbor {
namespace {

using Bytes = std::vector<std::uint8_t>;
using test::Files;
using test::ReaderOf;

// A small single-track standard MIDI file built with the test MIDI writer; several tests compare
// against it.
Bytes Tune() {
  test::MidiTrack track;
  track.Tempo(0, 600000).Note(0, 96).Note(0, 96, 64).End();
  return test::Smf(0, 96, {track});
}

// A music record is a 32-bit byte count followed by the file bytes; an empty file gives just the
// four count bytes.
Bytes Record(const Bytes& file) {
  Bytes r;
  PutU32(r, static_cast<std::uint32_t>(file.size()));
  r.insert(r.end(), file.begin(), file.end());
  return r;
}

// Returns the raw bytes of the Music group, which are all the music records one after another.
Bytes MusicGroup(const Bytes& image) {
  ImageLayout layout;
  std::string reason;
  EXPECT_TRUE(ParseImageLayout(image, layout, reason)) << reason;
  const auto group = layout.GroupData(Group::Music);
  return {group.begin(), group.end()};
}

// Declares one MusicVariable per entry, with indices 0, 1 and so on, then one music line per entry
// in the same order. An empty name gives a bare "music" line.
std::string Program(const std::vector<std::string>& files) {
  std::string text = "language en\nglobal\n";
  for (std::size_t i = 0; i < files.size(); ++i)
    text += "  MusicVariable m" + std::to_string(i) + " = [" + std::to_string(i) + "]\n";
  text += "function main\n  do\n    ReturnCommand\n";
  for (const std::string& f : files) text += f.empty() ? "music\n" : "music file \"" + f + "\"\n";
  return text;
}

std::string Dump(const Bytes& image, Files& written) {
  DumpFileWriter write = [&](Group g, const Bytes& bytes) {
    std::string name = "group" + std::to_string(static_cast<int>(g)) + ".bin";
    written[name] = bytes;
    return name;
  };
  // Only music records should reach the file writer in these tests.
  DumpPictureWriter write_file = [&](Group g, std::uint32_t index, const Bytes& bytes) {
    EXPECT_EQ(g, Group::Music);
    std::string name = "music" + std::to_string(index) + ".mid";
    written[name] = bytes;
    return name;
  };
  std::string text, error;
  EXPECT_TRUE(DumpProgramImage(image, write, write_file, text, error)) << error;
  return text;
}

// Trailing bytes after the tracks are not music; the dump writes each file
// back as its record holds it, and the empty music as a plain line.
TEST(SourceMusic, MidiFilesRoundTrip) {
  Files files;
  files["tune.mid"] = Tune();
  files["tail.mid"] = Tune();
  files["tail.mid"].insert(files["tail.mid"].end(), {'t', 'a', 'i', 'l'});
  files["tune.rmi"] = test::Rmid(Tune());
  Bytes image;
  SourceError error;
  ASSERT_TRUE(BuildProgramSource(Program({"tune.mid", "tail.mid", "", "tune.rmi"}), ReaderOf(files), image, error))
      << error.message;
  // tail.mid is expected to be stored as Tune() alone, since the four trailing bytes are dropped.
  // The empty entry becomes a zero-length record, and the RIFF file is stored whole.
  Bytes expected = Record(Tune());
  for (const Bytes& r : {Record(Tune()), Record({}), Record(files["tune.rmi"])})
    expected.insert(expected.end(), r.begin(), r.end());
  EXPECT_EQ(MusicGroup(image), expected);

  Files written;
  const std::string text = Dump(image, written);
  // The dump must list the music lines in index order, keeping the empty one as a bare line.
  EXPECT_NE(text.find("music file \"music0.mid\"\nmusic file \"music1.mid\"\nmusic\nmusic file \"music3.mid\"\n"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("group MUSIC"), std::string::npos) << text;
  // The file written back for tail.mid holds only what its record kept.
  EXPECT_EQ(written["music1.mid"], Tune());
  EXPECT_EQ(written["music3.mid"], files["tune.rmi"]);
  Bytes rebuilt;
  ASSERT_TRUE(BuildProgramSource(text, ReaderOf(written), rebuilt, error)) << error.message << "\n" << text;
  EXPECT_EQ(rebuilt, image);
}

TEST(SourceMusic, FilesThatAreNoMusicAreErrors) {
  Files files;
  files["text.mid"] = {'h', 'e', 'l', 'l', 'o'};
  files["damaged.mid"] = Tune();
  // Byte 23 is the first event's status byte in the file Tune() returns; 0x40 there is a data byte
  // with no running status before it.
  files["damaged.mid"][23] = 0x40;  // the first event's status byte, with no status before it
  struct Case {
    const char* file;
    const char* message;
  } cases[] = {{"text.mid", "'text.mid': not a standard MIDI file"},
               {"damaged.mid", "'damaged.mid': a MIDI file whose events are damaged"},
               {"gone.mid", "cannot read 'gone.mid'"}};
  for (const Case& c : cases) {
    Bytes image;
    SourceError error;
    EXPECT_FALSE(BuildProgramSource(Program({c.file}), ReaderOf(files), image, error)) << c.file;
    EXPECT_NE(error.message.find(c.message), std::string::npos) << error.message;
  }
}

// A record no MIDI file gives back (damaged, or with bytes past its
// tracks) keeps the whole group as bytes.
TEST(SourceMusic, RecordsNoFileGivesBackStayOneGroupFile) {
  Bytes tail = Tune();
  tail.push_back(0);
  Bytes damaged = Tune();
  damaged[23] = 0x40;
  // Two records are tried: one with a trailing byte after the tracks, and one with a damaged
  // event.
  for (const Bytes& music : {tail, damaged}) {
    Bytes group = Record(Tune());
    const Bytes record = Record(music);
    group.insert(group.end(), record.begin(), record.end());
    const std::string source = "language en\nfunction main\n  do\n    ReturnCommand\ngroup MUSIC count 2 hex \"" +
                               test::Hex(group) + "\"\n";
    Bytes image;
    SourceError error;
    // The source names no files, so an empty reader is enough.
    ASSERT_TRUE(BuildProgramSource(source, ReaderOf({}), image, error)) << error.message;
    Files written;
    const std::string text = Dump(image, written);
    // Because the second record cannot come back as a MIDI file, the dump keeps the whole Music
    // group as one file, including the first record that would otherwise round-trip.
    EXPECT_EQ(text.find("music file"), std::string::npos) << text;
    EXPECT_NE(text.find("group MUSIC count 2 file"), std::string::npos) << text;
    Bytes rebuilt;
    ASSERT_TRUE(BuildProgramSource(text, ReaderOf(written), rebuilt, error)) << error.message << "\n" << text;
    EXPECT_EQ(rebuilt, image);
  }
}

}  // namespace
}  // namespace arbor
