// Time without a window: virtual for bounded or scripted runs, the clock's
// otherwise, so that a program that waits does not spin.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "support/fixtures.h"
#include "support/run_arbor.h"

namespace arbor {
namespace {

TEST(HeadlessTime, TicksFollowTheClockUnlessTheRunIsBoundedOrScripted) {
  test::TempDir dir;
  const std::string source = dir.Path() + "/wait.arb";
  std::ofstream(source) << "function main\n  do\n    WaitCommand\n      10\n    ExitCode\n      4\n";
  struct Case {
    std::vector<std::string> options;
    int exit_code;
    std::chrono::milliseconds at_least;
  };
  using std::chrono::milliseconds;
  const Case cases[] = {
      {{}, 4, milliseconds(9 * 20)},                                // the clock: ten ticks of 20 ms
      {{"--ticks", "1000"}, 4, milliseconds(0)},                    // virtual
      {{"--realtime", "--ticks", "5"}, 0, milliseconds(4 * 20)},    // the clock, closed after 5 ticks
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"run", source, "--headless", "--tick-ms", "20"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const auto start = std::chrono::steady_clock::now();
    test::RunResult r = test::RunArbor(args);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(r.exit_code, c.exit_code) << r.err;
    EXPECT_GE(took, c.at_least) << c.options.size();
  }
  EXPECT_EQ(test::RunArbor({"run", source, "--realtime"}).exit_code, 2);  // only with --headless
}

// --verbose tells what start-up found and chose, for a bug report.
TEST(HeadlessTime, VerboseTellsTheStart) {
  test::TempDir dir;
  const std::string source = dir.Path() + "/p.arb";
  std::ofstream(source) << "function main\n  do\n    ExitCode\n      4\n";
  test::RunResult r = test::RunArbor({"run", source, "--headless", "--ticks", "2", "--verbose", "--drive", "C=" + dir.Path()});
  EXPECT_EQ(r.exit_code, 4);
  const std::vector<std::string> parts = {"arbor: no window; ticks in virtual time, closed after 2 ticks\n",
                                          ": image of ", " PROGRAM nodes; ", "drives C:=" + dir.Path(),
                                          "compiled into "};
  for (const std::string& part : parts)
    EXPECT_NE(r.err.find(part), std::string::npos) << part << " in " << r.err;
}

// The user's defaults come from arbor.conf; the command line wins, and a
// line the player cannot take is named.
TEST(HeadlessTime, DefaultsComeFromTheConfigurationFile) {
  test::TempDir dir;
  const std::string source = dir.Path() + "/lang.arb";
  std::ofstream(source) << "language en\nlanguage cs\nglobal\n  TextVariable t = \"hi\" cs:\"ahoj\"\n"
                           "function main\n  do\n    ConsoleMode\n      True\n    ConsoleWrite\n      TextVariable t\n";
  std::filesystem::create_directories(dir.Path() + "/config/arbor");
  std::ofstream(dir.Path() + "/config/arbor/arbor.conf") << "# defaults\nlanguage = cs\nverbos = true\n";
  const std::vector<std::string> env = {"XDG_CONFIG_HOME=" + dir.Path() + "/config"};
  test::RunResult r = test::RunArbor({"run", source, "--headless", "--ticks", "1"}, env);
  EXPECT_EQ(r.out, "ahoj");
  EXPECT_EQ(r.err, "arbor: " + dir.Path() + "/config/arbor/arbor.conf:3: unknown setting 'verbos'; did you mean "
                   "'verbose'?\n");
  EXPECT_EQ(test::RunArbor({"run", source, "--headless", "--ticks", "1", "--language", "en"}, env).out, "hi");
}

}  // namespace
}  // namespace arbor
