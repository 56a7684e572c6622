// --render-log: the 3D scene draws through the recording back-end and its
// calls land in the file, frame by frame as loops and waits draw them.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "support/fixtures.h"
#include "support/run_arbor.h"

namespace arbor {
namespace {

TEST(RenderLog, WaitsDrawFramesIntoTheLog) {
  test::TempDir dir;
  const std::string source = dir.Path() + "/cube.arb";
  std::ofstream(source) << "global\n  NumberVariable o = 0\n\nfunction main\n  do\n"
                           "    NumberVariable o\n      NewCube3D\n"
                           "    Area3D\n      0\n      0\n      4\n      4\n"
                           "    WaitCommand\n      3\n";
  const std::string log = dir.Path() + "/calls.log";
  test::RunResult r = test::RunArbor({"run", source, "--headless", "--ticks", "10", "--render-log", log});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  std::ifstream in(log);
  std::stringstream text;
  text << in.rdbuf();
  const std::string calls = text.str();
  EXPECT_EQ(calls.rfind("start 8 mode 0\n", 0), 0u) << calls;
  EXPECT_NE(calls.find("draw 3 kind 2 group 4"), std::string::npos);
  EXPECT_NE(calls.find("present"), std::string::npos);

  EXPECT_EQ(test::RunArbor({"run", source, "--headless", "--render-log", dir.Path()}).exit_code, 2);
}

}  // namespace
}  // namespace arbor
