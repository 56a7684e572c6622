// Fused items must compute exactly what the items they replace compute:
// each program runs with and without fusing, and every number it leaves
// behind must agree to the bit.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "compiler/compiler.h"
#include "compiler/run_buffer.h"
#include "interp/run.h"
#include "startup/runtime.h"
#include "startup/startup.h"
#include "tools/source/source.h"

namespace arbor {
namespace {

// The global numbers after a run, as bits.
std::vector<std::uint64_t> RunNumbers(const std::string& source, bool fuse) {
  // A build failure is reported with its source line and message.
  std::vector<std::uint8_t> image;
  SourceError error;
  EXPECT_TRUE(BuildProgramSource(source, nullptr, image, error)) << error.line << ": " << error.message;
  // Each call gets its own Runtime, so the plain and the fused run both start from freshly loaded
  // values.
  Runtime runtime;
  EXPECT_TRUE(LoadProgramBytes(runtime, "test", image).ok);
  // The flag is set only around CompileProgram and set back to true straight after, so other
  // compiles keep fusing on. RunProgram runs after the reset, so the plain run depends on the
  // choice already being fixed when the program is compiled.
  g_fuse_items = fuse;
  CompileProgram(runtime.image, runtime.values);
  g_fuse_items = true;
  RunProgram();
  // Numbers are compared as 64-bit patterns, not as doubles. A NaN never equals itself as a double
  // and 0.0 equals -0.0, so only bit equality catches a different NaN or a zero of the wrong sign.
  std::vector<std::uint64_t> bits;
  // Every entry of runtime.values.numbers is taken in order, so a value written to the wrong slot
  // also shows up as a mismatch.
  for (int i = 0; i < runtime.values.numbers.Count(); ++i) {
    std::uint64_t b;
    // memcpy moves the double's bytes into the integer without breaking the aliasing rules that a
    // pointer cast would break.
    std::memcpy(&b, &runtime.values.numbers[static_cast<std::size_t>(i)], sizeof b);
    bits.push_back(b);
  }
  // The vector is as long as numbers.Count(), so runs that end with different numbers of values
  // also compare unequal.
  return bits;
}

// These globals are shared by all cases: a and b as inputs, nan and inf for special values the
// cases compute, r1 to r4 for results, and a list v of 5 elements starting at 1 with index 0 and
// step 1. The cases write into these, so their results land in the numbers RunNumbers collects.
const char* const kGlobals = R"(global
  NumberVariable a = 7
  NumberVariable b = -2.5
  NumberVariable nan = 0
  NumberVariable inf = 0
  NumberVariable r1 = 0
  NumberVariable r2 = 0
  NumberVariable r3 = 0
  NumberVariable r4 = 0
  List
    NumberVariable v = 1
    ListSize
      5
    ListIndex = 0
    ListStep = 1
)";

// One program: a name used in failure messages, and the function text appended after kGlobals.
struct Case {
  const char* name;
  // Holds one or more functions, with main first. They may declare locals, local lists and
  // function results.
  const char* main;
};

// Each case targets a tree or body shape that fused items replace. Together they cover nested
// sums, differences and products; list elements as operands, targets and indexes, including NaN,
// huge and negative index values and steps of 0 and -1; comparisons that drive loops and branches
// with a NaN operand; loop bodies left midway by LeaveLoop; text copies between variables, list
// elements and frames; and recursive calls with locals. The results of Sqrt of -1 and Divide of 1
// by 0 are stored and fed through the arithmetic. The twice function writes r after ReturnCommand,
// so both builds must stop its body at the same point.
const Case kCases[] = {
    {"trees of sums, differences and products", R"(
function main
  NumberVariable i = 3
  NumberVariable x = 0
  do
    NumberVariable nan
      Sqrt
        -1
    NumberVariable inf
      Divide
        1
        0
    NumberVariable x
      Subtract
        Multiply
          NumberVariable i
          0.1
        Add
          NumberVariable b
          0.7
    NumberVariable r1
      Add
        Subtract
          NumberVariable x
          NumberVariable nan
        Multiply
          NumberVariable inf
          0
    NumberVariable r2
      Multiply
        Add
          NumberVariable a
          1e308
        Add
          NumberVariable a
          1e308
    NumberVariable r3
      Subtract
        Add
          0.1
          0.2
        Multiply
          NumberVariable x
          3
    NumberVariable r4
      Add
        NumberVariable x
        1
        2
)"},
    {"list elements as operands and targets", R"(
function main
  do
    NumberVariable v
      Add
        NumberVariable v
        NumberVariable a
    NumberVariable v
      Multiply
        NumberVariable v
        Subtract
          NumberVariable v
          NumberVariable b
    NumberVariable r1
      Add
        NumberVariable v
        NumberVariable v
    ListIndex v
      7
    NumberVariable r2
      Subtract
        NumberVariable v
        NumberVariable v
)"},
    {"comparisons in loops and branches, NaN included", R"(
function main
  NumberVariable i = 0
  do
    NumberVariable nan
      Sqrt
        -1
    WhileLoop
      WhileCondition
        NumLess
          NumberVariable i
          10.5
      LoopBody
        NumberVariable i
          Add
            NumberVariable i
            1
        IfElse
          IfCondition
            NumGreater
              NumberVariable i
              NumberVariable nan
          ThenBranch
            NumberVariable r1
              Add
                NumberVariable r1
                1
          ElseBranch
            NumberVariable r2
              Add
                NumberVariable r2
                NumberVariable i
        IfElse
          IfCondition
            NumNotEqual
              NumberVariable i
              4
          ThenBranch
            NumberVariable r3
              Add
                NumberVariable r3
                NumberVariable i
    WhileLoop
      WhileCondition
        NumEqual
          NumberVariable nan
          1
      LoopBody
        NumberVariable r4
          Add
            NumberVariable r4
            1
        IfElse
          IfCondition
            NumGreaterOrEqual
              NumberVariable r4
              3
          ThenBranch
            LeaveLoop
)"},
    {"bodies of plain writes and branches only, and a body left in its middle", R"(
function main
  NumberVariable j = 0
  NumberVariable t = 0
  do
    WhileLoop
      WhileCondition
        NumLess
          NumberVariable j
          23
      LoopBody
        ListIndex v
          Subtract
            NumberVariable j
            1
        NumberVariable t
          NumberVariable v
        ListIndex v
          NumberVariable j
        NumberVariable t
          Add
            NumberVariable t
            NumberVariable v
        IfElse
          IfCondition
            NumGreaterOrEqual
              NumberVariable t
              7
          ThenBranch
            NumberVariable t
              Subtract
                NumberVariable t
                7
            NumberVariable r1
              Add
                NumberVariable r1
                1
          ElseBranch
            NumberVariable r2
              Add
                NumberVariable r2
                NumberVariable t
        NumberVariable v
          NumberVariable t
        NumberVariable j
          Add
            NumberVariable j
            1
    WhileLoop
      WhileCondition
        NumLess
          NumberVariable r3
          100
      LoopBody
        NumberVariable r3
          Add
            NumberVariable r3
            1
        IfElse
          IfCondition
            NumGreaterOrEqual
              NumberVariable r3
              5
          ThenBranch
            LeaveLoop
        NumberVariable r4
          Add
            NumberVariable r4
            NumberVariable r3
)"},
    {"list indexes set from operands and trees, elements read and written", R"(
function main
  List
    NumberVariable w = 2
    ListSize
      3
    ListIndex = 0
    ListStep = 0
  NumberVariable i = 0
  do
    NumberVariable nan
      Sqrt
        -1
    WhileLoop
      WhileCondition
        NumLess
          NumberVariable i
          12
      LoopBody
        ListIndex v
          Subtract
            NumberVariable i
            3
        NumberVariable v
          Add
            NumberVariable v
            NumberVariable i
        ListIndex w
          Multiply
            NumberVariable i
            -1.5
        NumberVariable w
          Add
            NumberVariable w
            NumberVariable v
        NumberVariable r1
          Add
            Multiply
              NumberVariable r1
              7
            ListIndex v
        NumberVariable r2
          Add
            Multiply
              NumberVariable r2
              5
            Add
              ListIndex w
              NumberVariable w
        NumberVariable i
          Add
            NumberVariable i
            1
    ListIndex v
      NumberVariable nan
    NumberVariable r3
      ListIndex v
    ListIndex v
      1e12
    NumberVariable r3
      Add
        Multiply
          NumberVariable r3
          10
        ListIndex v
    ListIndex v
      0
    ListStep v
      -1
    NumberVariable r4
      Add
        NumberVariable v
        Multiply
          NumberVariable v
          100
    NumberVariable r4
      Add
        Multiply
          NumberVariable r4
          10
        ListIndex v
    ListIndex w
      2.5
    NumberVariable a
      NumberVariable w
    ListIndex w
      -4
    NumberVariable b
      NumberVariable w
)"},
    {"index assignments and element writes paired with the write after them", R"(
function main
  List
    NumberVariable w = 4
    ListSize
      3
    ListIndex = 0
    ListStep = 2
  NumberVariable i = -7
  NumberVariable x = 0
  do
    NumberVariable nan
      Sqrt
        -1
    WhileLoop
      WhileCondition
        NumLess
          NumberVariable i
          9
      LoopBody
        ListIndex v
          Subtract
            NumberVariable i
            1
        NumberVariable r1
          Add
            NumberVariable r1
            NumberVariable v
        ListIndex v
          NumberVariable i
        NumberVariable v
          Multiply
            NumberVariable v
            NumberVariable i
        ListIndex v
          Add
            NumberVariable v
            NumberVariable i
        NumberVariable x
          Subtract
            NumberVariable v
            NumberVariable v
        ListIndex v
          Multiply
            NumberVariable x
            0.5
        NumberVariable r2
          Add
            NumberVariable r2
            NumberVariable v
        IfElse
          IfCondition
            NumGreaterOrEqual
              NumberVariable x
              3
          ThenBranch
            ListIndex v
              NumberVariable x
            NumberVariable r3
              NumberVariable v
        NumberVariable v
          Subtract
            NumberVariable v
            NumberVariable x
        NumberVariable i
          Add
            NumberVariable i
            1
    IfElse
      IfCondition
        NumLess
          NumberVariable a
          100
      ThenBranch
        ListIndex v
          NumberVariable nan
        NumberVariable r4
          NumberVariable v
        ListIndex v
          1e300
        NumberVariable v
          Add
            NumberVariable a
            NumberVariable x
        ListIndex v
          -2147483649
        NumberVariable b
          NumberVariable v
    ListIndex w
      NumberVariable i
    NumberVariable w
      NumberVariable v
    NumberVariable a
      Add
        NumberVariable a
        NumberVariable w
)"},
    {"plain leaves: constants, globals, locals in frames, stepping list elements", R"(
function main
  NumberVariable k = 0
  NumberVariable m = 2.5
  do
    ListStep v
      1
    WhileLoop
      WhileCondition
        NumLess
          NumberVariable v
          40
      LoopBody
        NumberVariable v
          Add
            NumberVariable v
            Multiply
              NumberVariable m
              NumberVariable k
        NumberVariable k
          Add
            NumberVariable k
            1
        IfElse
          IfCondition
            NumGreater
              NumberVariable k
              100
          ThenBranch
            LeaveLoop
    NumberVariable r1
      Function deep
        NumberVariable d
          NumberVariable k
    NumberVariable r2
      Subtract
        NumberVariable v
        NumberVariable m
    ListIndex v
      Add
        NumberVariable k
        0.5
    NumberVariable r3
      NumberVariable v
    NumberVariable v
      NumberVariable v
    NumberVariable r4
      Multiply
        NumberVariable v
        NumberVariable b

function deep
  NumberVariable d = 0
  NumberVariable e = 3
  FunctionResult
    NumberVariable r = 0
  do
    NumberVariable e
      Multiply
        Add
          NumberVariable d
          NumberVariable e
        Subtract
          NumberVariable d
          0.25
    NumberVariable r
      Add
        NumberVariable e
        NumberVariable a
)"},
    {"text copies between variables, list elements and frames", R"(
function main
  List
    TextVariable tl = "one"
    ListSize
      4
    ListIndex = 0
    ListStep = 1
  TextVariable p = "pear"
  TextVariable q = "quince"
  do
    TextVariable tl
      TextVariable p
    TextVariable tl
      TextVariable q
    TextVariable tl
      TextVariable tl
    TextVariable p
      TextVariable p
    TextVariable q
      TextVariable tl
    TextVariable tl
      TextVariable tl
    NumberVariable r1
      Function lengths
        NumberVariable seed
          1
    NumberVariable r2
      Add
        TextLength
          TextVariable p
        Multiply
          TextLength
            TextVariable q
          10
    ListIndex tl
      0
    NumberVariable r3
      Add
        TextLength
          TextVariable tl
        Multiply
          TextLength
            TextVariable tl
          10
        Multiply
          TextLength
            TextVariable tl
          100
        Multiply
          TextLength
            TextVariable tl
          1000

function lengths
  NumberVariable seed = 0
  TextVariable own = "x"
  List
    TextVariable lt = "yy"
    ListSize
      3
    ListIndex = 0
    ListStep = 1
  FunctionResult
    NumberVariable r = 0
  do
    TextVariable lt
      TextVariable own
    TextVariable own
      TextVariable lt
    TextVariable lt
      TextVariable lt
    NumberVariable r
      Add
        NumberVariable seed
        TextLength
          TextVariable own
        Multiply
          TextLength
            TextVariable lt
          10
)"},
    {"number calls, recursion and frames", R"(
function main
  do
    NumberVariable r1
      Function fib
        NumberVariable n
          15
    NumberVariable r2
      Function twice
        NumberVariable y
          Function fib
            NumberVariable n
              Subtract
                NumberVariable a
                0.5
    NumberVariable r3
      Function fib
        NumberVariable n
          NumberVariable nan

function fib
  NumberVariable n = 0
  NumberVariable spare = 4
  FunctionResult
    NumberVariable r = 0
  do
    IfElse
      IfCondition
        NumLess
          NumberVariable n
          2
      ThenBranch
        NumberVariable r
          Add
            NumberVariable n
            NumberVariable spare
      ElseBranch
        NumberVariable r
          Add
            Function fib
              NumberVariable n
                Subtract
                  NumberVariable n
                  1
            Function fib
              NumberVariable n
                Subtract
                  NumberVariable n
                  2

function twice
  NumberVariable y = 0
  FunctionResult
    NumberVariable r = 0
  do
    NumberVariable r
      Multiply
        NumberVariable y
        2
    ReturnCommand
    NumberVariable r
      1
)"},
};

// For each case the same source is compiled twice, once with fusing off and once with it on, and
// the collected bit patterns must match in full.
TEST(FusedItems, RunsAgreeWithAndWithoutFusing) {
  for (const Case& c : kCases) {
    // kGlobals ends with a newline and each case begins with one, so the two join as separate
    // source lines.
    const std::string source = std::string(kGlobals) + c.main;
    // The plain run goes first. Each call builds, loads and compiles anew in its own Runtime.
    const std::vector<std::uint64_t> plain = RunNumbers(source, false);
    const std::vector<std::uint64_t> fused = RunNumbers(source, true);
    // On a mismatch gtest prints both vectors with the case name, and the loop goes on to the
    // remaining cases.
    EXPECT_EQ(plain, fused) << c.name;
    // More than eight values must come back, so two empty or cut-short results cannot pass the
    // comparison above just by agreeing.
    EXPECT_GT(plain.size(), 8u) << c.name;
  }
}

}  // namespace
}  // namespace arbor
