// `arbor run --cd DIR` end to end: a program plays a track of the virtual
// disc and reads where it is; without a disc every CD value is 0.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sound/audio_tools.h"
#include "support/fixtures.h"
#include "support/run_arbor.h"

namespace arbor {
namespace {

using test::RunArbor;

// Track 5 of three is track 2; after 20 ticks of 60 ms it is 1.2 s in.
// Then it pauses, and the tray opens (a disc is in).
constexpr const char* kProgram = R"(function main
  do
    ConsoleMode
      True
    CdPlayTrack
      5
    WaitCommand
      20
    ConsoleWrite
      Concat
        NumToText
          CdTrackCount
        " "
        NumToText
          CdTrack
        " "
        NumToText
          CdTrackPosition
        " "
        NumToText
          CdDiscLength
        "\n"
    CdPaused
      True
    IfElse
      IfCondition
        And
          CdPaused
          Not
            CdPlaying
      ThenBranch
        ConsoleWrite
          "paused\n"
    CdTrayOpen
    IfElse
      IfCondition
        CdTrayOpen
      ThenBranch
        ConsoleWrite
          "tray open\n"
)";

TEST(ArborRunCd, AProgramPlaysTheVirtualDiscAndWithoutOneReadsZeros) {
  if (!test::HaveTool("sox")) GTEST_SKIP() << "needs sox (scripts/setup)";
  test::TempDir dir;
  const std::string program = dir.Write("cd.arb", std::vector<std::uint8_t>(kProgram, kProgram + std::string(kProgram).size()));
  const std::string disc = dir.Path() + "/disc";
  ASSERT_TRUE(test::Run("mkdir " + disc));
  const char* tracks[][2] = {{"1.wav", "2"}, {"2.flac", "3"}, {"3.wav", "1"}};
  for (const auto& t : tracks)
    ASSERT_TRUE(test::Run("sox -n -r 44100 -c 2 " + disc + "/" + t[0] + " synth " + t[1] + " sine 440"));
  dir.Write("disc/notes.txt", {'x', '\n'});

  const std::vector<std::string> run = {"run", program, "--headless", "--ticks", "100", "--language", "en"};
  std::vector<std::string> with_disc = run;
  with_disc.insert(with_disc.end(), {"--cd", disc});
  const test::RunResult played = RunArbor(with_disc);
  EXPECT_EQ(played.exit_code, 0) << played.err;
  EXPECT_EQ(played.out, "3 2 1.2 6\npaused\ntray open\n");
  EXPECT_EQ(played.err, "arbor: --cd: skipped '" + disc + "/notes.txt': Format not recognised.\n");

  const test::RunResult none = RunArbor(run);
  EXPECT_EQ(none.out, "0 0 0 0\n");
  EXPECT_EQ(none.err, "");

  with_disc.back() = disc + "/1.wav";
  const test::RunResult not_a_directory = RunArbor(with_disc);
  EXPECT_EQ(not_a_directory.exit_code, 2);
  EXPECT_NE(not_a_directory.err.find("--cd needs an existing directory"), std::string::npos);
}

}  // namespace
}  // namespace arbor
