// arbor build and arbor dump end to end, and arbor run on source.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "support/fixtures.h"
#include "support/midi_writer.h"
#include "support/run_arbor.h"

namespace arbor {
namespace {

using test::RunArbor;

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(ArborSource, BuildDumpAndRunAgree) {
  test::TempDir dir;
  std::string text =
      "language en\n"
      "global\n"
      "  NumberVariable n = 5\n"
      "function main\n"
      "  do\n"
      "    NumberVariable n\n"
      "      7\n";
  std::string source = dir.Write("p.arb", std::vector<std::uint8_t>(text.begin(), text.end()));
  std::string exe = dir.Path() + "/p.exe";
  test::RunResult built = RunArbor({"build", source, "-o", exe, "--exe"});
  ASSERT_EQ(built.exit_code, 0) << built.err;
  EXPECT_EQ(RunArbor({"run", exe, "--headless"}).exit_code, 0);
  EXPECT_EQ(RunArbor({"run", source, "--headless"}).exit_code, 0);

  // A program with media dumps its media beside the source.
  ImageWriter w = test::MinimalProgram();
  w.AddRecord(Group::Sound, test::SoundRecord(1, 4));
  test::MidiTrack track;
  std::vector<std::uint8_t> music = test::Smf(0, 96, {track.Note(0, 96).End()});
  music.insert(music.begin(), {static_cast<std::uint8_t>(music.size()), 0, 0, 0});
  w.AddRecord(Group::Music, music);
  std::string image = dir.Write("media.img", w.Build());
  std::string dumped = dir.Path() + "/media.arb";
  test::RunResult dump = RunArbor({"dump", image, "-o", dumped});
  ASSERT_EQ(dump.exit_code, 0) << dump.err;
  EXPECT_NE(ReadText(dumped).find("sound file \"media.sound0.wav\""), std::string::npos) << ReadText(dumped);
  EXPECT_EQ(ReadText(dir.Path() + "/media.sound0.wav").substr(0, 4), "RIFF");
  EXPECT_NE(ReadText(dumped).find("music file \"media.music0.mid\""), std::string::npos) << ReadText(dumped);
  EXPECT_EQ(ReadText(dir.Path() + "/media.music0.mid").substr(0, 4), "MThd");
  std::string rebuilt = dir.Path() + "/rebuilt.img";
  ASSERT_EQ(RunArbor({"build", dumped, "-o", rebuilt}).exit_code, 0);
  EXPECT_EQ(ReadText(rebuilt), ReadText(image));
  // On standard output the same program comes out, media inline.
  test::RunResult out = RunArbor({"dump", image});
  EXPECT_EQ(out.exit_code, 0);
  EXPECT_NE(out.out.find("group SOUND count 1 hex \""), std::string::npos) << out.out;
}

TEST(ArborSource, ErrorsAreReportedWithTheirPlace) {
  test::TempDir dir;
  std::string text = "global\n  NumberVariable n = \n";
  std::string source = dir.Write("bad.arb", std::vector<std::uint8_t>(text.begin(), text.end()));
  test::RunResult build = RunArbor({"build", source, "-o", dir.Path() + "/x.img"});
  EXPECT_EQ(build.exit_code, 1);
  EXPECT_EQ(build.err, source + ":2:21: expected a value after '='\n");
  test::RunResult run = RunArbor({"run", source, "--headless"});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.err, build.err);
  EXPECT_EQ(RunArbor({"dump", dir.Path() + "/missing.exe"}).exit_code, 251);
  EXPECT_EQ(RunArbor({"build", source}).exit_code, 2);  // no -o
  test::RunResult dump = RunArbor({"dump", source});
  EXPECT_EQ(dump.exit_code, 1);
  EXPECT_EQ(dump.err, build.err);
}

// A language the player or the program lacks is named, and the run goes on.
TEST(ArborSource, MissingLanguagesAreNamed) {
  test::TempDir dir;
  const std::string text =
      "language en\nlanguage cs\nglobal\n  TextVariable t = \"hi\" cs:\"ahoj\"\n"
      "function main\n  do\n    ExitCode\n      3\n";
  const std::string source = dir.Write("two.arb", std::vector<std::uint8_t>(text.begin(), text.end()));
  struct Case {
    const char* language;
    std::string err;
  };
  const Case cases[] = {
      {"cs", ""},
      {"de", "arbor: " + source + ": the program has no texts in language de; they are shown in en\n"},
      {"999", "arbor: --language 999: the player knows no such language; English is used\n"},
  };
  for (const Case& c : cases) {
    test::RunResult r = RunArbor({"run", source, "--headless", "--language", c.language});
    EXPECT_EQ(r.exit_code, 3) << c.language;
    EXPECT_EQ(r.err, c.err) << c.language;
  }
}

// Source is dumped as the image it builds; what cannot be written says why,
// and a screenshot that could never be written is refused before the run.
TEST(ArborSource, DumpTakesSourceAndWriteErrorsGiveTheirReason) {
  test::TempDir dir;
  const std::string text = "global\n  NumberVariable n = 5\n\nfunction main\n  do\n    ExitCode\n      NumberVariable n\n";
  const std::string source = dir.Write("good.arb", std::vector<std::uint8_t>(text.begin(), text.end()));
  test::RunResult dump = RunArbor({"dump", source});
  ASSERT_EQ(dump.exit_code, 0) << dump.err;
  const std::string dumped = dir.Write("dumped.arb", std::vector<std::uint8_t>(dump.out.begin(), dump.out.end()));
  EXPECT_EQ(RunArbor({"run", dumped, "--headless"}).exit_code, 5);

  const std::string nowhere = dir.Path() + "/no/such/dir";
  test::RunResult build = RunArbor({"build", source, "-o", nowhere + "/x.img"});
  EXPECT_EQ(build.exit_code, 1);
  EXPECT_EQ(build.err, "arbor: " + nowhere + "/x.img: cannot write the image: No such file or directory\n");
  test::RunResult dumped_to = RunArbor({"dump", source, "-o", nowhere + "/x.arb"});
  EXPECT_EQ(dumped_to.exit_code, 1);
  EXPECT_EQ(dumped_to.err, "arbor: " + nowhere + "/x.arb: cannot write: No such file or directory\n");
  test::RunResult shot = RunArbor({"run", source, "--headless", "--screenshot", nowhere + "/x.png"});
  EXPECT_EQ(shot.exit_code, 2);
  EXPECT_EQ(shot.err, "arbor: --screenshot: '" + nowhere + "/x.png' cannot be written: there is no directory '" +
                          nowhere + "'\n");
}

}  // namespace
}  // namespace arbor

namespace arbor {
namespace {

// The console reads standard input one line at a time, from UTF-8 into the
// program's code page, and writes back in UTF-8.
TEST(ArborConsole, ReadsAndWritesInTheLanguagesCodePage) {
  test::TempDir dir;
  std::string text =
      "language cs\n"
      "global\n"
      "  TextVariable line = \"\"\n"
      "function main\n"
      "  do\n"
      "    ConsoleMode\n"
      "      True\n"
      "    TextVariable line\n"
      "      ConsoleRead\n"
      "    ConsoleWrite\n"
      "      Concat\n"
      "        UpperCase\n"
      "          TextVariable line\n"
      "        \"|\"\n"
      "    ConsoleWrite\n"
      "      ConsoleRead\n";
  std::string source = dir.Write("echo.arb", std::vector<std::uint8_t>(text.begin(), text.end()));
  test::RunResult r = test::RunArbor({"run", source, "--headless", "--language", "cs"}, {}, "žluťoučký kůň\r\nsecond\n");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "ŽLUŤOUČKÝ KŮŇ|second");
}

}  // namespace
}  // namespace arbor

namespace arbor {
namespace {

// The demo that scripts/run shows: it builds from its source and pictures,
// takes its scripted walk without a display and leaves its screen.
// An empty file named as source is an empty program for every command; by
// any other name it is too small to be an image.
TEST(ArborSource, AnEmptySourceIsAnEmptyProgramEverywhere) {
  test::TempDir dir;
  const std::string source = dir.Write("empty.arb", {});
  EXPECT_EQ(RunArbor({"run", source, "--headless"}).exit_code, 0);
  EXPECT_EQ(RunArbor({"build", source, "-o", dir.Path() + "/e.img"}).exit_code, 0);
  EXPECT_EQ(RunArbor({"dump", source}).exit_code, 0);
  EXPECT_EQ(RunArbor({"check", source}).exit_code, 0);
  EXPECT_EQ(RunArbor({"run", dir.Write("empty.exe", {}), "--headless"}).exit_code, 251);
}

// The examples a newcomer starts from: nothing in them is left out, and they
// run.
TEST(ArborExamples, CheckCleanAndRun) {
  for (const char* name : {"hello", "drawing", "sprites", "sounds", "music", "scene3d/scene3d"}) {
    const std::string source = std::string(ARBOR_SOURCE_DIR) + "/examples/" + name + ".arb";
    test::RunResult checked = RunArbor({"check", source});
    EXPECT_EQ(checked.exit_code, 0) << name << ": " << checked.err;
    test::RunResult run = RunArbor({"run", source, "--headless", "--ticks", "20"});
    EXPECT_EQ(run.exit_code, 0) << name << ": " << run.err;
  }
}

TEST(ArborDemo, RunsHeadlessThroughItsWalk) {
  test::TempDir dir;
  const std::string demo = std::string(ARBOR_SOURCE_DIR) + "/examples/demo";
  test::RunResult r = test::RunArbor({"run", demo + "/demo.arb", "--headless", "--ticks", "120", "--input",
                                      demo + "/walk.input", "--screenshot", dir.Path() + "/demo.png"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // The walk ends where the reference was looked at and kept (rewrite it with
  // the same command when the demo changes, and look at it).
  auto bytes = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  EXPECT_TRUE(bytes(dir.Path() + "/demo.png") == bytes(demo + "/demo-screen.png"))
      << "the demo's screen differs from examples/demo/demo-screen.png";
}

}  // namespace
}  // namespace arbor
