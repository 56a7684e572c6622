#include "interp/control.h"

#include <cmath>

#include "graphics/screen.h"
#include "interp/fused.h"
#include "interp/leaf_operands.h"
#include "interp/run.h"
#include "interp/waits.h"
#include "values/number_convert.h"
#include "values/number_tests.h"

namespace arbor {

// Items: the command, the condition, the then-sequence, the else-sequence.
void IfElse() {
  if (NextBoolean()) {
    RunNextCommand();
    SkipNext();
  } else {
    SkipNext();
    RunNextCommand();
  }
}

// Items: the command, the condition, the body.
void WhileLoop() {
  RunItem* condition = RunPointer;
  LoopRefresh refresh;
  for (;;) {
    if (!NextBoolean()) {
      SkipNext();
      return;
    }
    RunNextCommand();
    if (BreakFlags != 0) {
      BreakFlags &= ~kBreakLoop;
      return;
    }
    if (PollMessages()) refresh.AfterRound();
    RunPointer = condition;
  }
}

namespace {

// A two-operand comparison chain evaluated in place: the chain item at `p`
// is passed over, RunPointer ends past the chain.
template <Test T>
inline bool Compare(RunItem* p) {
  ++p;
  const double a = NextNumberAt(p);
  const double b = NextNumberAt(p);
  RunPointer = p;
  return Passes(T, a, b);
}

template <Test T>
void IfCompare() {
  if (Compare<T>(RunPointer)) {
    RunNextCommand();
    SkipNext();
  } else {
    SkipNext();
    RunNextCommand();
  }
}

template <Test T>
void WhileCompare() {
  RunItem* condition = RunPointer;
  LoopRefresh refresh;
  for (;;) {
    if (!Compare<T>(condition)) {
      SkipNext();
      return;
    }
    RunNextCommand();
    if (BreakFlags != 0) {
      BreakFlags &= ~kBreakLoop;
      return;
    }
    if (PollMessages()) refresh.AfterRound();
  }
}

}  // namespace

CommandFunction FusedWhile(int test) {
  constexpr CommandFunction kLoops[kTestCount] = {
      WhileCompare<Test::Equal>,       WhileCompare<Test::NotEqual>, WhileCompare<Test::GreaterOrEqual>,
      WhileCompare<Test::LessOrEqual>, WhileCompare<Test::Greater>,  WhileCompare<Test::Less>,
  };
  return kLoops[test];
}

CommandFunction FusedIfElse(int test) {
  constexpr CommandFunction kBranches[kTestCount] = {
      IfCompare<Test::Equal>,       IfCompare<Test::NotEqual>, IfCompare<Test::GreaterOrEqual>,
      IfCompare<Test::LessOrEqual>, IfCompare<Test::Greater>,  IfCompare<Test::Less>,
  };
  return kBranches[test];
}

// Items: the command, the count, the body.
void RepeatLoop() {
  std::int64_t rounds = std::llabs(static_cast<std::int64_t>(RoundToInt32(NextNumber())));
  RunItem* body = RunPointer;
  LoopRefresh refresh;
  for (std::int64_t n = 0; n < rounds; ++n) {
    RunPointer = body;
    RunNextCommand();
    if (BreakFlags != 0) {
      BreakFlags &= ~kBreakLoop;
      return;
    }
    if (PollMessages()) refresh.AfterRound();
  }
  RunPointer = body;
  SkipNext();
}

void LeaveLoop() { BreakFlags |= kBreakLoop; }

void ReturnCommand() { BreakFlags |= kBreakReturn; }

void WaitCommand() {
  std::int32_t ticks = RoundToInt32(NextNumber());
  RunFrameRoutine();
  if (ticks > 0) {
    WaitTicks(ticks);
    return;
  }
  PumpMessages(false);
  Refresh();
  while (Paused && BreakFlags == 0) {
    RunFrameRoutine();
    PumpMessages(true);
  }
}

void WaitOneTick() {
  RunFrameRoutine();
  WaitTicks(1);
}

}  // namespace arbor
