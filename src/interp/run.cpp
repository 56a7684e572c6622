/*
 * Holds the interpreter's hot globals and the run functions for command sequences, the program
 * start and the loops' message poll. Each sequence looks at BreakFlags before its next command
 * and, once a flag is set, jumps past the rest via that command's ItemsBelow.
 */
#include "interp/run.h"

#include "compiler/run_buffer.h"
#include "interp/waits.h"
#include "startup/stack.h"

namespace arbor {

RunItem* RunPointer = nullptr;
std::uint32_t BreakFlags = 0;
std::int32_t CallDepth = kCallDepthLimit;
bool Paused = false;
std::int32_t LoopTimeSlice = kLoopTimeSlice;

void ResetRunState() {
  RunPointer = nullptr;
  BreakFlags = 0;
  CallDepth = kCallDepthLimit;
  Paused = false;
  LoopTimeSlice = kLoopTimeSlice;
}

void CommandList() {
  // param1 is one less than the command count: a param1 of 2 runs three commands.
  for (std::int32_t n = OwnItem().param1; n >= 0; --n) {
    if (BreakFlags != 0) {
      SkipNext();  // the command's ItemsBelow reaches the sequence's end
      return;
    }
    RunNextCommand();
  }
}

void SingleCommand() {
  if (BreakFlags != 0) {
    SkipNext();
    return;
  }
  RunNextCommand();
}

const std::int32_t* g_quiet_lengths = nullptr;

void QuietCommandList() {
  if (BreakFlags != 0) {
    SkipNext();
    return;
  }
  // RunPointer - 1 is this list's own head item, whose extra and param1 RunQuietCommands reads.
  RunQuietCommands(RunPointer - 1);
}

void NoOperation() {}

void RunProgram() {
  if (g_run_buffer.items.empty()) return;
  StackGuardStart();
  RunPointer = &ItemAt(g_run_buffer.StartItem);
  RunNextCommand();
}

bool PollMessagesDue() {
  LoopTimeSlice = kLoopTimeSlice;
  if (TakeQuitRequest() || !TimerPending()) return true;
  PumpMessages(false);
  while (Paused && BreakFlags == 0) {
    RunFrameRoutine();
    PumpMessages(true);
  }
  return true;
}

}  // namespace arbor
