// What the compiler leaves out of a program is told, with its reason and
// place: arbor check, the warnings of arbor build, arbor run --warnings.
#include <gtest/gtest.h>

#include <fstream>

#include "support/fixtures.h"
#include "support/run_arbor.h"

namespace arbor {
namespace {

using test::RunArbor;

std::string Program(const std::string& body) {
  return "global\n  NumberVariable score = 0\n\nfunction main\n  do\n" + body;
}

TEST(ArborCheck, EachCommandLeftOutIsNamedWithItsReason) {
  struct Case {
    const char* body;  // commands at line 6 on
    const char* warning;  // after "FILE:6:5: warning: "; empty for none
  };
  const Case cases[] = {
      {"    ExitCode\n      3\n", ""},
      {"    ConsoleWrite\n      42\n", "'ConsoleWrite' takes a text: a number is not one; the command is left out"},
      {"    ExitCode\n", "'ExitCode' needs an operand: a number; the command is left out"},
      {"    ExitCode\n      1\n      2\n", "'ExitCode' takes 1 operand; 1 more is ignored"},
      {"    Abs\n      3\n", "'Abs' gives a number; it is not a command and is left out"},
      {"    NumberVariable score\n      \"text\"\n",
       "the value assigned to a number variable should be a number: a text is not one; the command is left out"},
      {"    id:903\n", "unknown instruction id:903 is left out"},
      {"    CursorArea\n      1\n      2\n", "'CursorArea' is not built into this player yet; it is left out"},
  };
  test::TempDir dir;
  for (const Case& c : cases) {
    const std::string source = dir.Path() + "/p.arb";
    std::ofstream(source) << Program(c.body);
    test::RunResult r = RunArbor({"check", source});
    if (*c.warning) {
      EXPECT_EQ(r.exit_code, 1) << c.body;
      EXPECT_EQ(r.err, source + ":6:5: warning: " + c.warning + "\n") << c.body;
    } else {
      EXPECT_EQ(r.exit_code, 0) << c.body;
      EXPECT_EQ(r.err, "") << c.body;
    }
  }
}

// The same notes reach the author of an image (by node), of a build and of
// a run; neither stops.
TEST(ArborCheck, BuildRunAndImagesTellTheSame) {
  test::TempDir dir;
  const std::string source = dir.Path() + "/p.arb";
  std::ofstream(source) << Program("    ConsoleWrite\n      42\n    ExitCode\n      4\n");
  const std::string warning = "warning: 'ConsoleWrite' takes a text: a number is not one; the command is left out\n";
  const std::string image = dir.Path() + "/p.img";
  test::RunResult built = RunArbor({"build", source, "-o", image});
  EXPECT_EQ(built.exit_code, 0);
  EXPECT_EQ(built.err, source + ":6:5: " + warning);
  test::RunResult checked = RunArbor({"check", image});
  EXPECT_EQ(checked.exit_code, 1);
  EXPECT_EQ(checked.err, image + ": PROGRAM node 1: " + warning);
  test::RunResult run = RunArbor({"run", source, "--headless", "--warnings"});
  EXPECT_EQ(run.exit_code, 4);
  EXPECT_EQ(run.err, source + ":6:5: " + warning);
  EXPECT_EQ(RunArbor({"run", source, "--headless"}).err, "");  // only when asked for
  EXPECT_EQ(RunArbor({"check", dir.Path() + "/missing.img"}).exit_code, 251);
  EXPECT_EQ(RunArbor({"check"}).exit_code, 2);
}

// The commonest silent mistake, the console used while it is off, is told
// once during a run with --warnings.
TEST(ArborCheck, ConsoleUsedWhileOffIsToldOnce) {
  test::TempDir dir;
  const std::string source = dir.Path() + "/p.arb";
  std::ofstream(source) << "function main\n  do\n    ConsoleWrite\n      \"hi\"\n    ConsoleWrite\n      \"again\"\n";
  test::RunResult r = RunArbor({"run", source, "--headless", "--warnings"});
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "arbor: warning: the console is used while ConsoleMode is off, so nothing is written or read "
            "(ConsoleMode True turns it on)\n");
}

}  // namespace
}  // namespace arbor
