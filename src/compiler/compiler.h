// Turns the program trees into RunItems once, before the program runs.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "interp/kinds.h"
#include "startup/loader.h"

namespace arbor {

struct CompilerState {
  const ImageState* image = nullptr;
  ValueLists* values = nullptr;
  // Values pushed so far by the set-up of the call being compiled, per kind
  // and (last) for list descriptors.
  std::array<std::int32_t, kKindCount + 1> PendingPushes{};
  std::vector<bool> is_root;  // PROGRAM roots, the only possible call targets
  bool out_of_stack = false;  // a tree nested deeper than the stack could take
};

extern CompilerState g_compiler;

// A local offset or a count of pushed values. Past the 32-bit range the value
// lists would have run out of memory (they hold at most kMaxValueCount
// elements) before code using it could run, so saturating keeps the sum
// defined without changing any run that can happen.
inline std::int32_t AddCounts(std::int64_t a, std::int64_t b) {
  const std::int64_t sum = a + b;
  return sum > kMaxValueCount ? kMaxValueCount : static_cast<std::int32_t>(sum);
}

// Compiles every function and the call of the main one; fills the RunBuffer.
// False when the trees nest deeper than the stack of this thread can take
// (the program cannot run).
bool CompileProgram(ImageState& image, ValueLists& values);

// True (and remembered) when the compiler must not go deeper: a node that
// would is not compiled.
bool CompilerOutOfStack();

// The compile functions; each takes back what it emitted when it fails.
using CompileFunction = bool (*)(int node);
bool CompileCommand(int node);
bool CompileExpression(Kind kind, int node);
CompileFunction ExpressionCompiler(Kind kind);
bool CompileSequence(CompileFunction compile, int node, RunFunction list, RunFunction single);
bool CompileChildSequence(int node, std::uint32_t child_id);
bool CompileOperand(Kind kind, int node, RunFunction function, std::int32_t param1 = 0, std::int32_t param2 = -1);
void CompileParameter(Kind kind, int node, std::uint32_t child_id, double number_default = 0);
bool CompileCall(int node, Kind* result_kind);  // result_kind null: a command call
bool CompileBranchByValue(int node);

// The PROGRAM tree and its walking rules.
const NodeTable& ProgramTree();
bool IsLive(int node);          // inside the tree and not switched off
int FirstChild(int node);       // -1 when none
int NextSibling(int child);     // -1 when none

}  // namespace arbor
