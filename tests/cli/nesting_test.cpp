// Deep trees, as an attacker would write them: every reader refuses what is
// too deep with a message, and what it takes runs, dumps and builds again.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "support/fixtures.h"
#include "support/run_arbor.h"

namespace arbor {
namespace {

using test::RunArbor;

constexpr std::uint32_t kAbs = 101, kExitCode = 245;

// The main function's body: `prefix` nodes, `repeat` x `repeated`, then
// `suffix`, each the only child of the one before.
std::vector<std::uint8_t> DeepImage(Group tree, std::vector<std::uint32_t> prefix, std::uint32_t repeated,
                                    std::size_t repeat, const std::vector<std::uint32_t>& suffix) {
  prefix.insert(prefix.end(), repeat, repeated);
  prefix.insert(prefix.end(), suffix.begin(), suffix.end());
  ImageWriter w = test::MinimalProgram();
  if (tree == Group::Local) prefix.front() = element::kFunction;  // the LOCAL root keeps its body
  std::vector<std::uint8_t> nodes = test::ChainTree(prefix);
  if (tree == Group::Local) {
    // Data group 4, data index 0: the body is PROGRAM root 0.
    const std::uint8_t fields[8] = {4, 0, 0, 0, 0, 0, 0, 0};
    std::copy(fields, fields + 8, nodes.begin() + 12);
  }
  w.SetGroup(tree, std::move(nodes), static_cast<std::uint32_t>(prefix.size()));
  return w.Build();
}

const std::vector<std::uint32_t> kThree = {element::kNumberLiteral, element::kDigit0 + 3};

TEST(Nesting, DeepImagesAreRefusedAsDamaged) {
  test::TempDir dir;
  struct Case {
    const char* name;
    std::vector<std::uint8_t> image;
    int exit_code;
    const char* message;
  };
  const Case cases[] = {
      {"abs1000", DeepImage(Group::Program, {element::kFunction, kExitCode}, kAbs, 1000, kThree), 3, ""},
      {"abs70000", DeepImage(Group::Program, {element::kFunction, kExitCode}, kAbs, 70000, kThree), 251,
       "damaged PROGRAM group: nesting too deep (70004 levels, at most 4096)"},
      {"groups", DeepImage(Group::Program, {element::kFunction}, element::kGroup, 1000000, {kExitCode}), 251,
       "damaged PROGRAM group: nesting too deep (1000002 levels"},
      {"local", DeepImage(Group::Local, {element::kFunction}, element::kGroup, 5000, {}), 251,
       "damaged LOCAL group: nesting too deep"},
  };
  for (const Case& c : cases) {
    const std::string path = dir.Write(std::string(c.name) + ".img", c.image);
    test::RunResult run = RunArbor({"run", path, "--headless"});
    EXPECT_EQ(run.exit_code, c.exit_code) << c.name << ": " << run.err;
    if (c.exit_code != 251) continue;
    test::RunResult dump = RunArbor({"dump", path});
    EXPECT_EQ(dump.exit_code, 251) << c.name;
    for (const std::string& err : {run.err, dump.err}) {
      EXPECT_EQ(err.rfind("arbor: " + path + ": " + c.message, 0), 0u) << err;
      EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    }
  }
}

// Source nested `levels` deep in its body: ExitCode, then Abs down to a 3.
std::string NestedSource(int levels) {
  std::ostringstream s;
  s << "function main\n  do\n    ExitCode\n";
  std::string indent = "      ";
  for (int k = 0; k < levels - 3; ++k) {
    s << indent << "Abs\n";
    indent += ' ';
  }
  s << indent << "3\n";
  return s.str();
}

TEST(Nesting, SourceIsRefusedWhereItNestsTooDeep) {
  test::TempDir dir;
  // Levels 1 (the body) to 4096 (the literal's digit) are allowed.
  const std::string deepest = dir.Write("deepest.arb", {});
  std::ofstream(deepest) << NestedSource(4095);
  EXPECT_EQ(RunArbor({"run", deepest, "--headless"}).exit_code, 3);
  const std::string deep = dir.Write("deep.arb", {});
  std::ofstream(deep) << NestedSource(4200);
  test::RunResult r = RunArbor({"run", deep, "--headless"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, deep + ":4098:4101: nesting too deep (4097 levels, at most 4096)\n");
  const std::string digits = dir.Write("digits.arb", {});
  std::ofstream(digits) << NestedSource(4096);
  r = RunArbor({"build", digits, "-o", dir.Path() + "/x.img"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find(":4097:4100: nesting too deep (4097 levels"), std::string::npos) << r.err;
}

TEST(Nesting, AProgramNestedAThousandDeepRunsAndDumpsByteForByte) {
  test::TempDir dir;
  const std::string source = dir.Write("deep.arb", {});
  std::ofstream(source) << NestedSource(1000);
  const std::string image = dir.Path() + "/deep.img", dumped = dir.Path() + "/dumped.arb",
                    rebuilt = dir.Path() + "/rebuilt.img";
  ASSERT_EQ(RunArbor({"build", source, "-o", image}).exit_code, 0);
  EXPECT_EQ(RunArbor({"run", image, "--headless"}).exit_code, 3);
  ASSERT_EQ(RunArbor({"dump", image, "-o", dumped}).exit_code, 0);
  ASSERT_EQ(RunArbor({"build", dumped, "-o", rebuilt}).exit_code, 0);
  std::ifstream a(image, std::ios::binary), b(rebuilt, std::ios::binary);
  std::stringstream first, second;
  first << a.rdbuf();
  second << b.rdbuf();
  EXPECT_TRUE(first.str() == second.str());
}

// 3,000 levels of Abs around a recursive call: the call count alone would
// allow 200 such bodies on the stack at once; the calls the stack cannot
// take are skipped as calls past the depth limit are.
TEST(Nesting, DeepExpressionsAroundRecursionEndNormally) {
  test::TempDir dir;
  const std::string source = dir.Write("recursion.arb", {});
  std::ofstream(source) << test::RecursionInsideAbs(3000);
  test::RunResult r = RunArbor({"run", source, "--headless"});
  EXPECT_GE(r.exit_code, 2) << r.err;
  EXPECT_LE(r.exit_code, 199) << r.err;
  EXPECT_EQ(r.err, "");
}

}  // namespace
}  // namespace arbor
