// Conditions: chains, short-circuit, the NaN rule, texts and identities.
#include <gtest/gtest.h>

#include "support/program_runner.h"

namespace arbor {
namespace {

// A program that sets `result` to the condition, and counts in `calls` how
// often the function `touch` (which gives true) was evaluated.
std::string Condition(const std::string& condition) {
  // `touch` adds 1 to `calls` each time it runs and gives true, so `calls` counts how many
  // operands a chain evaluated. The PICTURE group holds the two records the icon variables name as
  // [0] and [1].
  return "global\n  BoolVariable result = false\n  NumberVariable calls = 0\n"
         "  TextVariable empty = \"\"\n  TextVariable a = \"a\"\n  TextVariable B = \"B\"\n"
         "  IconVariable icon = [0]\n  IconVariable icon2 = [1]\n"
         "function main\n  do\n    BoolVariable result\n" + condition +
         "\nfunction touch\n  FunctionResult\n    BoolVariable r = true\n  do\n"
         "    NumberVariable calls\n      Add\n        NumberVariable calls\n        1\n"
         "group PICTURE count 2 hex \"0000000000000000\"\n";
}

TEST(Conditions, ChainsShortCircuitAndTheNanRule) {
  struct Case {
    const char* condition;  // indented under the assignment
    bool result;
    // How often `touch` must have run.
    int calls;
  };
  // And stops at the first false operand and Or at the first true one, while Xor evaluates all
  // three. Numeric comparisons hold over every neighbouring pair, so 1 < 2 < 2 is false.
  const Case cases[] = {
      {"      And\n        False\n        Function touch", false, 0},
      {"      And\n        True\n        Function touch", true, 1},
      {"      Or\n        Function touch\n        Function touch", true, 1},
      {"      Or\n        False\n        False", false, 0},
      {"      Xor\n        Function touch\n        Function touch\n        Function touch", true, 3},
      {"      Not\n        True", false, 0},
      {"      NumLess\n        1\n        2\n        2", false, 0},
      {"      NumLess\n        1\n        2\n        3", true, 0},
      {"      NumLess\n        -0.5", true, 0},
      {"      NumNotEqual\n        1\n        2\n        1", true, 0},
      {"      NumEqual\n        2\n        2\n        3\n        NumberVariable calls", false, 0},
      {"      NumGreaterOrEqual\n        3\n        3\n        1", true, 0},
      // NaN (0 x infinity) passes equal, less-or-equal and less; fails the others.
      {"      NumEqual\n        Multiply\n          0\n          Divide\n            1\n            0\n        5", true, 0},
      {"      NumLess\n        5\n        Multiply\n          0\n          Divide\n            1\n            0", true, 0},
      {"      NumGreater\n        5\n        Multiply\n          0\n          Divide\n            1\n            0", false, 0},
      {"      NumNotEqual\n        Multiply\n          0\n          Divide\n            1\n            0", false, 0},
      {"      TextEqual\n        TextVariable empty", true, 0},
      {"      TextGreater\n        TextVariable empty", false, 0},
      {"      TextEqual\n        \"x\"\n        \"x\"\n        \"y\"", false, 0},
      {"      TextGreater\n        TextVariable B\n        TextVariable a", true, 0},
      {"      IconEqual\n        IconVariable icon\n        IconVariable icon", true, 0},
      {"      IconEqual\n        IconVariable icon\n        IconVariable icon2", false, 0},
      {"      IconEqual\n        IconVariable icon", false, 0},
  };
  // Each case builds and runs its own program, so `calls` starts at 0 every time.
  for (const Case& c : cases) {
    test::ProgramRun run(Condition(c.condition));
    ASSERT_TRUE(run.ok()) << run.error() << "\n" << c.condition;
    EXPECT_EQ(run.Boolean("result"), c.result) << c.condition;
    // Comparing against `calls` checks how far each chain ran, as well as its result.
    EXPECT_EQ(run.Number("calls"), c.calls) << c.condition;
  }
}

}  // namespace
}  // namespace arbor
