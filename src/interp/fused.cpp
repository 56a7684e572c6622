#include "interp/fused.h"

#include <array>
#include <utility>

#include "interp/leaf_operands.h"
#include "interp/value_lists.h"

namespace arbor {
namespace {

// Each step of the replaced chains is one rounded operation, so the tree
// computes the same bits as long as no contraction fuses a product into a
// sum: this file is built with -ffp-contract=off.
template <int Op>
inline double Apply(double a, double b) {
  if constexpr (Op == kOpAdd) return a + b;
  else if constexpr (Op == kOpSubtract) return a - b;
  else return a * b;
}

// `p` is at the operand's first item and moves past its subtree.
template <int Shape>
inline double Operand(RunItem*& p) {
  if constexpr (Shape == kAnyOperand) {
    return NextNumberAt(p);
  } else {
    ++p;  // the chain's own item
    const double a = NextNumberAt(p);
    const double b = NextNumberAt(p);
    return Apply<Shape - kBinaryOperand>(a, b);
  }
}

// `p` is just past the tree's top item.
template <int Shape>
inline double Tree(RunItem*& p) {
  constexpr int kOp = Shape / (kOperandShapes * kOperandShapes);
  const double a = Operand<(Shape / kOperandShapes) % kOperandShapes>(p);
  const double b = Operand<Shape % kOperandShapes>(p);
  return Apply<kOp>(a, b);
}

// The run functions are flattened: every helper below them is inlined, so
// that a fused item makes no calls but those of its non-leaf operands.
template <int Shape>
[[gnu::flatten]] double TreeItem() {
  RunItem* p = RunPointer;
  const double value = Tree<Shape>(p);
  RunPointer = p;
  return value;
}

// The operand of an assignment: a tree or (kNoTree) any number.
template <int Shape>
inline double Assigned(RunItem*& p) {
  if constexpr (Shape == kNoTree) {
    return NextNumberAt(p);
  } else {
    ++p;
    return Tree<Shape>(p);
  }
}

// As the general variable write: the element is found before the value is
// computed (which may call functions that push and pop frames) and stored
// only where it still lies inside the list.
template <bool Local, int Shape>
[[gnu::flatten]] void NumberWrite() {
  RunItem* p = RunPointer;
  ValueList<double>& numbers = g_values->numbers;
  const std::int64_t before = numbers.Count();
  const std::int64_t at = Local ? before - p[-1].param1 : p[-1].param1;
  const double value = Assigned<Shape>(p);
  RunPointer = p;
  if ((!Local || (at >= 0 && at < before)) && at < numbers.Count()) numbers[static_cast<std::size_t>(at)] = value;
}

// As the general index assignment: the descriptor is found before the
// value is computed and set only if it was there before and still is.
template <bool Local, int Shape>
[[gnu::flatten]] void SetListIndex() {
  RunItem* p = RunPointer;
  ValueList<ListDescriptor>& lists = g_values->descriptors;
  const std::int64_t at = Local ? std::int64_t{lists.Count()} - p[-1].param2 : p[-1].param2;
  const bool found = lists.Has(at);
  const double value = Assigned<Shape>(p);
  RunPointer = p;
  if (found && lists.Has(at)) SetIndexTo(lists[static_cast<std::size_t>(at)], value);
}

template <int... S>
constexpr std::array<NumberFunction, sizeof...(S)> TreeTable(std::integer_sequence<int, S...>) {
  return {TreeItem<S>...};
}

template <bool Local, int... S>
constexpr std::array<CommandFunction, sizeof...(S)> WriteTable(std::integer_sequence<int, S...>) {
  return {NumberWrite<Local, S>...};
}

template <bool Local, int... S>
constexpr std::array<CommandFunction, sizeof...(S)> IndexTable(std::integer_sequence<int, S...>) {
  return {SetListIndex<Local, S>...};
}

constexpr auto kTrees = TreeTable(std::make_integer_sequence<int, kTreeShapes>());
constexpr auto kGlobalWrites = WriteTable<false>(std::make_integer_sequence<int, kTreeShapes>());
constexpr auto kLocalWrites = WriteTable<true>(std::make_integer_sequence<int, kTreeShapes>());
constexpr auto kGlobalIndexes = IndexTable<false>(std::make_integer_sequence<int, kTreeShapes>());
constexpr auto kLocalIndexes = IndexTable<true>(std::make_integer_sequence<int, kTreeShapes>());

}  // namespace

NumberFunction FusedTree(int shape) { return kTrees[static_cast<std::size_t>(shape)]; }

CommandFunction FusedNumberWrite(bool local, int shape) {
  if (shape == kNoTree) return local ? NumberWrite<true, kNoTree> : NumberWrite<false, kNoTree>;
  return (local ? kLocalWrites : kGlobalWrites)[static_cast<std::size_t>(shape)];
}

CommandFunction FusedSetListIndex(bool local, int shape) {
  if (shape == kNoTree) return local ? SetListIndex<true, kNoTree> : SetListIndex<false, kNoTree>;
  return (local ? kLocalIndexes : kGlobalIndexes)[static_cast<std::size_t>(shape)];
}

}  // namespace arbor
