// The shape of what the compiler emits: sequence heads, ItemsBelow, take
// back of failing constructs, call targets and the start item.
#include <gtest/gtest.h>

#include "compiler/compiler.h"
#include "compiler/run_buffer.h"
#include "interp/control.h"
#include "interp/variables.h"
#include "startup/runtime.h"
#include "startup/startup.h"
#include "tools/source/source.h"

namespace arbor {
namespace {

// Builds, loads and compiles a program; the runtime stays current.
class Compiled {
 public:
  explicit Compiled(std::string_view source) {
    std::vector<std::uint8_t> image;
    SourceError error;
    EXPECT_TRUE(BuildProgramSource(source, nullptr, image, error)) << error.line << ": " << error.message;
    StartResult loaded = LoadProgramBytes(runtime_, "test", image);
    EXPECT_TRUE(loaded.ok) << loaded.message;
    CompileProgram(runtime_.image, runtime_.values);
  }
  const RunItem& Item(int i) const { return ItemAt(i); }
  int Count() const { return ItemCount(); }
  template <class F>
  bool Is(int i, F function) const {
    return ItemAt(i).function.Address() == RunFunction(function).Address();
  }
  int FirstItemOf(int program_root) const { return runtime_.image.program.info[program_root].first_item; }
  Runtime& runtime() { return runtime_; }

 private:
  Runtime runtime_;
};

TEST(Compiler, SequenceHeadsFollowTheNumberOfCommands) {
  Compiled c(R"(
function main
  do
    Function empty
    Function one
    Function two

function empty

function one
  do
    ReturnCommand

function two
  do
    LeaveLoop
    ReturnCommand
)");
  // Bodies in PROGRAM order: main, empty, one, two.
  EXPECT_TRUE(c.Is(c.FirstItemOf(4), NoOperation));  // empty: one NoOperation item
  const int one = c.FirstItemOf(5);
  EXPECT_TRUE(c.Is(one, SingleCommand));
  const int two = c.FirstItemOf(7);
  EXPECT_TRUE(c.Is(two, CommandList));
  EXPECT_EQ(c.Item(two).param1, 1);
  // Each command's ItemsBelow reaches the end of its sequence.
  EXPECT_EQ(c.Item(two + 1).ItemsBelow, 2);
  EXPECT_EQ(c.Item(two + 2).ItemsBelow, 1);
}

TEST(Compiler, FailingCommandsLeaveNoItems) {
  Compiled c(R"(
global
  NumberVariable n = 0
function main
  do
    NumberVariable n
      1
    NumberVariable @global:50
      2
    NumberVariable n
      NumberVariable @global:50
    Group
      LeaveLoop
    id:0
    id:1024
    ReturnCommand
)");
  // main: head, write n (2 items), LeaveLoop from the group, Return.
  const int main = c.FirstItemOf(0);
  EXPECT_TRUE(c.Is(main, CommandList));
  EXPECT_EQ(c.Item(main).param1, 2);
  EXPECT_EQ(c.Item(main + 1).ItemsBelow, 4);
  EXPECT_TRUE(c.Is(main + 3, LeaveLoop));
  EXPECT_EQ(c.Item(main + 3).ItemsBelow, 2);
  EXPECT_TRUE(c.Is(main + 4, ReturnCommand));
  EXPECT_EQ(c.Item(main + 4).ItemsBelow, 1);
}

TEST(Compiler, CallsAreFixedUpToTheirBodies) {
  Compiled c(R"(
function main
  do
    Function helper
function helper
  do
    ReturnCommand
)");
  const int call = c.FirstItemOf(0) + 1;
  ASSERT_TRUE(c.Is(call, CallCommand));
  EXPECT_EQ(c.Item(call).param1, c.FirstItemOf(2));
  // The start item calls main.
  EXPECT_TRUE(c.Is(g_run_buffer.StartItem, CallCommand));
  EXPECT_EQ(c.Item(g_run_buffer.StartItem).param1, c.FirstItemOf(0));
}

TEST(Compiler, ProgramWithoutAMainFunctionStartsAtZero) {
  Compiled c("program\n  Function\n    ReturnCommand\n");
  EXPECT_EQ(g_run_buffer.StartItem, 0);
  RunProgram();  // runs the first body; nothing breaks
}

TEST(Compiler, MissingParametersTakeTheirDefaults) {
  Compiled c(R"(
function main
  do
    IfElse
    WhileLoop
    RepeatLoop
)");
  const int main = c.FirstItemOf(0);
  // IfElse: the command, constant true, two NoOperation sequences.
  EXPECT_TRUE(c.Is(main + 1, IfElse));
  EXPECT_EQ(c.Item(main + 2).function.boolean(), 1);
  EXPECT_TRUE(c.Is(main + 3, NoOperation));
  EXPECT_EQ(c.Item(main + 3).ItemsBelow, 1);
  // WhileLoop: constant false.
  EXPECT_TRUE(c.Is(main + 5, WhileLoop));
  EXPECT_EQ(c.Item(main + 6).function.boolean(), 0);
}

}  // namespace
}  // namespace arbor
