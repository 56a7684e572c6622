// `arbor run --port COMn=PATH` end to end: a program opens COM7 by a loose
// spelling of its name and sends to the device given for it; bad option
// values are refused, and a device that is not there is worth a warning.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/fixtures.h"
#include "support/run_arbor.h"

namespace arbor {
namespace {

using test::RunArbor;

constexpr const char* kProgram = R"(function main
  do
    ConsoleMode
      True
    ConsoleWrite
      Concat
        NumToText
          OpenPort
            " com 7 "
        " "
        NumToText
          OpenPort
            "COM9999"
        "\n"
    PortText
      "hi"
)";

std::string ReadAvailable(int fd) {
  std::string got;
  char buffer[64];
  for (pollfd p{fd, POLLIN, 0}; poll(&p, 1, 200) == 1 && (p.revents & POLLIN);) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    got.append(buffer, static_cast<std::size_t>(n));
  }
  return got;
}

TEST(ArborRunPort, AProgramReachesTheDeviceGivenForItsPort) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const std::string device = ptsname(master);
  test::TempDir dir;
  const std::string program = dir.Write("port.arb", std::vector<std::uint8_t>(kProgram, kProgram + std::string(kProgram).size()));
  const std::vector<std::string> run = {"run", program, "--headless", "--ticks", "5", "--language", "en"};

  std::vector<std::string> given = run;
  given.insert(given.end(), {"--port", "COM7=" + device});
  const test::RunResult sent = RunArbor(given);
  EXPECT_EQ(sent.exit_code, 0) << sent.err;
  EXPECT_EQ(sent.out, "0 -1\n");
  EXPECT_EQ(sent.err, "");
  EXPECT_EQ(ReadAvailable(master), "hi");
  close(master);

  // Missing: a warning, and the port does not open. A sandboxed program
  // gets no COM port that was not given.
  std::vector<std::string> missing = run;
  missing.insert(missing.end(), {"--port", "com7=" + dir.Path() + "/ttyUSB9"});
  const test::RunResult absent = RunArbor(missing);
  EXPECT_EQ(absent.out, "-1 -1\n");
  EXPECT_EQ(absent.err, "arbor: --port COM7: '" + dir.Path() + "/ttyUSB9' does not exist; the program cannot open the port while that is so\n");
  std::vector<std::string> sandboxed = run;
  sandboxed.push_back("--sandbox");
  EXPECT_EQ(RunArbor(sandboxed).out, "-1 -1\n");

  for (const char* bad : {"COM0=/dev/null", "COM3", "COM3=", "LPT1=/dev/null", "COM01=/dev/null"}) {
    std::vector<std::string> args = run;
    args.insert(args.end(), {"--port", bad});
    const test::RunResult refused = RunArbor(args);
    EXPECT_EQ(refused.exit_code, 2) << bad;
    EXPECT_NE(refused.err.find("--port needs COMn=PATH"), std::string::npos) << refused.err;
  }
  const test::RunResult help = RunArbor({"run", "--help"});
  EXPECT_NE(help.out.find("--port COMn=PATH"), std::string::npos);
}

}  // namespace
}  // namespace arbor
