// Items the compiler puts in place of the commonest shapes of number code:
// a number assignment without the list path, an arithmetic tree of two
// levels of two-operand sums, differences and products evaluated in one
// call, and comparisons folded into the loop or branch that tests them.
// They read the same items as the functions they replace, in the same
// order, so only the head item's function changes.
#pragma once

#include "interp/run.h"

namespace arbor {

// Arithmetic operators of a fused tree.
inline constexpr int kOpAdd = 0, kOpSubtract = 1, kOpMultiply = 2, kOpCount = 3;

// An operand of a fused tree: kAnyOperand (evaluated as usual), or
// kBinaryOperand + op for a two-operand chain whose operands are evaluated
// as usual.
inline constexpr int kAnyOperand = 0, kBinaryOperand = 1, kOperandShapes = 1 + kOpCount;

// A tree: `op` applied to two operands of the shapes above.
inline constexpr int TreeShape(int op, int left, int right) {
  return (op * kOperandShapes + left) * kOperandShapes + right;
}
inline constexpr int kTreeShapes = kOpCount * kOperandShapes * kOperandShapes;
inline constexpr int kNoTree = -1;  // an assignment of any number operand

// `plain`: kNotPlain, or every leaf of the tree (or the one operand) is a
// plain leaf (kPlainLists: some of them elements of global lists), and the
// head's `extra` holds the largest local offset read or written (see
// PlainLeaf in leaf_operands.h); kPlainFramed is added when that offset is
// not 0 (a local is read or written, so the frame is checked first).
inline constexpr int kNotPlain = 0, kPlainVariables = 1, kPlainLists = 2, kPlainFramed = 4;
// The plain functions' variant: bit 0 lists, bit 1 framed.
inline constexpr int PlainVariant(int plain) {
  return ((plain & kPlainLists) != 0 ? 1 : 0) | ((plain & kPlainFramed) != 0 ? 2 : 0);
}
// The number function that evaluates a tree in place of its top chain item.
NumberFunction FusedTree(int shape, int plain);
// The assignment of a tree (or of any operand: kNoTree) to a plain global
// or local number variable (the item's param1 as for a variable write).
CommandFunction FusedNumberWrite(bool local, int shape, int plain);
// The assignment of a tree (or of any operand: kNoTree) to the index of a
// global or local list (the item's param2 names its descriptor).
CommandFunction FusedSetListIndex(bool local, int shape, int plain);
// The assignment to an element of a global list (param1 its first element,
// param2 its descriptor).
CommandFunction FusedListElementWrite(int shape, int plain);
// A plain index assignment to a global list or write to an element of one
// (`element`), and the plain write after it in a quiet command list, in one
// call: `first_shape` and `write_shape` are pair shapes (PairShape),
// `target` one of the kPairTarget values, `plain` covers the leaves of both.
inline constexpr int kPairShapes = 4;
inline constexpr int kPairTargetGlobal = 0, kPairTargetLocal = 1, kPairTargetElement = 2, kPairTargets = 3;
// kNoTree gives 0, a tree of one operator over two operands that are no
// trees 1 + its operator, any other shape -1.
inline constexpr int PairShape(int shape) {
  if (shape == kNoTree) return 0;
  for (int op = 0; op < kOpCount; ++op) {
    if (shape == TreeShape(op, kAnyOperand, kAnyOperand)) return 1 + op;
  }
  return -1;
}
CommandFunction PlainPair(bool element, int first_shape, int target, int write_shape, int plain);
// Comparisons of two plain leaves in a loop or a branch.
CommandFunction PlainWhile(int test, int plain);
CommandFunction PlainIfElse(int test, int plain);
// A WhileLoop or an IfElse whose condition is a two-operand number
// comparison (a Test).
CommandFunction FusedWhile(int test);
CommandFunction FusedIfElse(int test);

}  // namespace arbor
