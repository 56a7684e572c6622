/*
 * Runs the interpreter's control commands: branches, while and repeat loops, leaving a loop,
 * returning, and waits. Each command reads its items from RunPointer, runs or skips the sequences
 * that follow with RunSequenceNext and SkipNext, and leaves RunPointer past its last item. Loops
 * end when BreakFlags is set, clearing only the loop bit so that a return still travels outward,
 * and they poll messages after each round. The fused and plain variants evaluate a two-operand
 * comparison in place; tables indexed by the test and the variant hand out their command
 * functions.
 */
#include "interp/control.h"

#include <array>
#include <cmath>

#include "graphics/screen.h"
#include "interp/fused.h"
#include "interp/leaf_operands.h"
#include "interp/run.h"
#include "interp/waits.h"
#include "values/number_convert.h"
#include "values/number_tests.h"

namespace arbor {

namespace {

// A condition item evaluated at `p`; RunPointer ends past it.
inline bool PlainCondition(RunItem* p) {
  RunPointer = p;
  return NextBoolean();
}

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

// The same for a comparison of two plain leaves, the head (the loop or
// the branch) holding their largest local offset.
template <Test T>
[[gnu::noinline]] bool GeneralCompare(RunItem* p) {
  return Compare<T>(p);
}

template <int V, Test T>
inline bool PlainCompare(RunItem* p) {
  ValueList<double>& numbers = g_values->numbers;
  // When V has its 2 bit set, the head item before p holds the largest local offset; if the frame
  // does not reach it, the slower general path evaluates the comparison instead.
  if constexpr ((V & 2) != 0) {
    if (!FrameReaches(p[-1], numbers)) [[unlikely]]
      return GeneralCompare<T>(p);
  }
  const LeafBases b(numbers, 0);
  constexpr bool kLists = (V & 1) != 0;
  const double x = kLists ? PlainLeaf(p[1], b) : PlainVariable(p[1], b);
  const double y = kLists ? PlainLeaf(p[2], b) : PlainVariable(p[2], b);
  // The comparison item plus its two leaves make three items consumed.
  RunPointer = p + 3;
  return Passes(T, x, y);
}

// Items: the command, the condition, the then-sequence, the else-sequence.
template <bool (*Holds)(RunItem*)>
inline void Branch() {
  if (Holds(RunPointer)) {
    RunSequenceNext();
    // Passing over the else-sequence leaves RunPointer past the whole command.
    SkipNext();
  } else {
    SkipNext();
    RunSequenceNext();
  }
}

// Items: the command, the condition, the body.
template <bool (*Holds)(RunItem*)>
inline void LoopWhile() {
  // The condition's position is kept so that each round evaluates it anew from the same items.
  RunItem* condition = RunPointer;
  LoopRefresh refresh;
  for (;;) {
    if (!Holds(condition)) {
      SkipNext();
      return;
    }
    RunSequenceNext();
    if (BreakFlags != 0) {
      BreakFlags &= ~kBreakLoop;
      return;
    }
    if (PollMessages()) refresh.AfterRound();
  }
}

template <Test T>
void IfCompare() {
  Branch<Compare<T>>();
}

template <Test T>
void WhileCompare() {
  LoopWhile<Compare<T>>();
}

template <int V, Test T>
void PlainIfCompare() {
  Branch<PlainCompare<V, T>>();
}

template <int V, Test T>
void PlainWhileCompare() {
  LoopWhile<PlainCompare<V, T>>();
}

}  // namespace

void IfElse() { Branch<PlainCondition>(); }
void WhileLoop() { LoopWhile<PlainCondition>(); }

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

template <template <int, Test> class F, int V>
constexpr std::array<CommandFunction, kTestCount> ByTestRow() {
  // The row order must match the Test enum, because FusedWhile and PlainWhile index these rows by
  // the test number.
  return {F<V, Test::Equal>::f,       F<V, Test::NotEqual>::f, F<V, Test::GreaterOrEqual>::f,
          F<V, Test::LessOrEqual>::f, F<V, Test::Greater>::f,  F<V, Test::Less>::f};
}
template <template <int, Test> class F>
struct ByTest {
  static constexpr std::array<CommandFunction, kTestCount> kFunctions[4] = {ByTestRow<F, 0>(), ByTestRow<F, 1>(),
                                                                            ByTestRow<F, 2>(), ByTestRow<F, 3>()};
};
template <int V, Test T> struct PlainWhileOf { static constexpr CommandFunction f = PlainWhileCompare<V, T>; };
template <int V, Test T> struct PlainIfOf { static constexpr CommandFunction f = PlainIfCompare<V, T>; };

CommandFunction PlainWhile(int test, int plain) {
  return ByTest<PlainWhileOf>::kFunctions[PlainVariant(plain)][static_cast<std::size_t>(test)];
}

CommandFunction PlainIfElse(int test, int plain) {
  return ByTest<PlainIfOf>::kFunctions[PlainVariant(plain)][static_cast<std::size_t>(test)];
}

// Items: the command, the count, the body.
void RepeatLoop() {
  // The count is rounded to 32 bits and its absolute value is taken in 64 bits, so a count of -3
  // runs three rounds and INT32_MIN does not overflow.
  std::int64_t rounds = std::llabs(static_cast<std::int64_t>(RoundToInt32(NextNumber())));
  RunItem* body = RunPointer;
  LoopRefresh refresh;
  for (std::int64_t n = 0; n < rounds; ++n) {
    RunPointer = body;
    RunSequenceNext();
    if (BreakFlags != 0) {
      BreakFlags &= ~kBreakLoop;
      return;
    }
    if (PollMessages()) refresh.AfterRound();
  }
  // After the last round RunPointer returns to the body and passes over it, so a count of zero
  // runs nothing and still ends past the body.
  RunPointer = body;
  SkipNext();
}

void LeaveLoop() { BreakFlags |= kBreakLoop; }

void ReturnCommand() { BreakFlags |= kBreakReturn; }

void WaitCommand() {
  std::int32_t ticks = RoundToInt32(NextNumber());
  RunFrameRoutine();
  // A positive count waits that many ticks. Zero or a negative count only pumps messages and
  // refreshes, then keeps waiting while Paused until a break is set.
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
