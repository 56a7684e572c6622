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

// ---- Items whose leaves are all plain (see PlainLeaf) ----
// The items' head holds the largest local offset they read (and write):
// while the numbers reach that far, no operand can fail or call, so the
// values are read straight from their bases and the count stays the same
// throughout. Otherwise the general function runs (a call, so that the
// plain path needs no saved registers). `Lists`: some leaf is an element
// of a global list.

template <bool Lists>
[[gnu::always_inline]] inline double Leaf(const RunItem& item, const LeafBases& b) {
  if constexpr (Lists) return PlainLeaf(item, b);
  else return PlainVariable(item, b);
}

template <bool Lists, int Shape>
[[gnu::always_inline]] inline double PlainOperand(RunItem*& p, const LeafBases& b) {
  if constexpr (Shape == kAnyOperand) {
    return Leaf<Lists>(*p++, b);
  } else {
    ++p;
    const double x = Leaf<Lists>(*p++, b);
    const double y = Leaf<Lists>(*p++, b);
    return Apply<Shape - kBinaryOperand>(x, y);
  }
}

template <bool Lists, int Shape>
[[gnu::always_inline]] inline double PlainTree(RunItem*& p, const LeafBases& b) {
  constexpr int kOp = Shape / (kOperandShapes * kOperandShapes);
  const double x = PlainOperand<Lists, (Shape / kOperandShapes) % kOperandShapes>(p, b);
  const double y = PlainOperand<Lists, Shape % kOperandShapes>(p, b);
  return Apply<kOp>(x, y);
}

template <bool Lists, int Shape>
[[gnu::always_inline]] inline double PlainAssigned(RunItem*& p, const LeafBases& b) {
  if constexpr (Shape == kNoTree) {
    return Leaf<Lists>(*p++, b);
  } else {
    ++p;
    return PlainTree<Lists, Shape>(p, b);
  }
}

// The general functions, never inlined into the plain ones.
template <int Shape>
[[gnu::noinline]] double GeneralTree() {
  return TreeItem<Shape>();
}
template <bool Local, int Shape>
[[gnu::noinline]] void GeneralNumberWrite() {
  NumberWrite<Local, Shape>();
}
template <bool Local, int Shape>
[[gnu::noinline]] void GeneralSetListIndex() {
  SetListIndex<Local, Shape>();
}

// A plain item's variant: bit 0 some leaf is a list element, bit 1 some
// leaf (or the target) is a local, so the frame must be checked first.
// Items of globals only need no check: the globals stay for the whole run.
template <int V> inline constexpr bool kLists = (V & 1) != 0;
template <int V> inline constexpr bool kFramed = (V & 2) != 0;

template <int V, int Shape>
double PlainTreeItem() {
  RunItem* p = RunPointer;
  ValueList<double>& numbers = g_values->numbers;
  if constexpr (kFramed<V>) {
    if (!FrameReaches(p[-1], numbers)) [[unlikely]]
      return GeneralTree<Shape>();
  }
  const LeafBases b(numbers, 0);
  const double value = PlainTree<kLists<V>, Shape>(p, b);
  RunPointer = p;
  return value;
}

template <int V, bool Local, int Shape>
void PlainNumberWrite() {
  RunItem* p = RunPointer;
  const RunItem& head = p[-1];
  ValueList<double>& numbers = g_values->numbers;
  if constexpr (kFramed<V>) {
    if (!FrameReaches(head, numbers)) [[unlikely]]
      return GeneralNumberWrite<Local, Shape>();
  }
  double* const at = Local ? numbers.Pointers()[1] - head.param1 : numbers.Data() + head.param1;
  const LeafBases b(numbers, 0);
  const double value = PlainAssigned<kLists<V>, Shape>(p, b);
  RunPointer = p;
  *at = value;
}

template <int V, bool Local, int Shape>
void PlainSetListIndex() {
  RunItem* p = RunPointer;
  const RunItem& head = p[-1];
  ValueList<double>& numbers = g_values->numbers;
  if constexpr (kFramed<V>) {
    if (!FrameReaches(head, numbers)) [[unlikely]]
      return GeneralSetListIndex<Local, Shape>();
  }
  ValueList<ListDescriptor>& lists = g_values->descriptors;
  ListDescriptor* const list =
      Local ? DescriptorIfAny(lists, std::int64_t{lists.Count()} - head.param2) : &GlobalDescriptor(head.param2);
  const LeafBases b(numbers, 0);
  const double value = PlainAssigned<kLists<V>, Shape>(p, b);
  RunPointer = p;
  if (Local && !list) return;
  SetIndexTo(*list, value);
}

// ---- Writes to an element of a global list ----
// As the general write: the element is found (from the index before the
// value is computed) and the descriptor noted; the value is stored if the
// element lies inside the numbers, and the descriptor, if it is still
// there, steps on.
template <int Shape>
[[gnu::flatten]] void ListElementWrite() {
  RunItem* p = RunPointer;
  const RunItem& head = p[-1];
  ValueList<ListDescriptor>& lists = g_values->descriptors;
  const std::int64_t descriptor = lists.Has(head.param2) ? head.param2 : -1;
  const std::size_t at =
      static_cast<std::size_t>(head.param1 + (descriptor >= 0 ? lists[static_cast<std::size_t>(descriptor)].index : 0));
  const double value = Assigned<Shape>(p);
  RunPointer = p;
  ValueList<double>& numbers = g_values->numbers;
  if (at < static_cast<std::size_t>(numbers.Count())) numbers[at] = value;
  if (descriptor >= 0 && lists.Has(descriptor)) AdvanceIndex(lists[static_cast<std::size_t>(descriptor)]);
}

template <int Shape>
[[gnu::noinline]] void GeneralListElementWrite() {
  ListElementWrite<Shape>();
}

// With plain leaves nothing can push or pop while the value is computed, and
// the list is a global one whose elements the compiler checked.
template <int V, int Shape>
void PlainListElementWrite() {
  RunItem* p = RunPointer;
  const RunItem& head = p[-1];
  ValueList<double>& numbers = g_values->numbers;
  if constexpr (kFramed<V>) {
    if (!FrameReaches(head, numbers)) [[unlikely]]
      return GeneralListElementWrite<Shape>();
  }
  ListDescriptor& list = GlobalDescriptor(head.param2);
  const std::size_t at = static_cast<std::size_t>(head.param1 + list.index);
  const LeafBases b(numbers, 0);
  const double value = PlainAssigned<kLists<V>, Shape>(p, b);
  RunPointer = p;
  numbers[at] = value;
  AdvanceIndex(list);
}

// ---- An index assignment or element write and the write after it ----
// Both commands of a quiet list, run as the two plain functions would run
// them one after the other: the pair's head holds the largest local offset
// of both; the second command's head keeps its own.
template <int P> inline constexpr int kShapeOfPair = P == 0 ? kNoTree : TreeShape(P - 1, kAnyOperand, kAnyOperand);

template <bool Element, int FirstShape>
[[gnu::noinline]] void GeneralPair() {
  if constexpr (Element) GeneralListElementWrite<FirstShape>();
  else GeneralSetListIndex<false, FirstShape>();
  RunItem* const second = RunPointer;
  RunPointer = second + 1;
  second->function.command();
}

// The write whose head is `write`, `p` past it.
template <bool Lists, int Target, int Shape>
[[gnu::always_inline]] inline void PlainWriteAt(const RunItem& write, RunItem*& p, ValueList<double>& numbers,
                                                const LeafBases& b) {
  if constexpr (Target == kPairTargetElement) {
    ListDescriptor& list = GlobalDescriptor(write.param2);
    double* const at = numbers.Data() + write.param1 + list.index;
    const double value = PlainAssigned<Lists, Shape>(p, b);
    *at = value;
    AdvanceIndex(list);
  } else {
    double* const at = Target == kPairTargetLocal ? numbers.Pointers()[1] - write.param1 : numbers.Data() + write.param1;
    *at = PlainAssigned<Lists, Shape>(p, b);
  }
}

template <int V, bool Element, int FirstShape, int Target, int WriteShape>
void PlainPair() {
  RunItem* p = RunPointer;
  const RunItem& head = p[-1];
  ValueList<double>& numbers = g_values->numbers;
  if constexpr (kFramed<V>) {
    if (!FrameReaches(head, numbers)) [[unlikely]]
      return GeneralPair<Element, FirstShape>();
  }
  const LeafBases b(numbers, 0);
  if constexpr (Element) {
    PlainWriteAt<kLists<V>, kPairTargetElement, FirstShape>(head, p, numbers, b);
  } else {
    ListDescriptor& list = GlobalDescriptor(head.param2);
    SetIndexTo(list, PlainAssigned<kLists<V>, FirstShape>(p, b));
  }
  const RunItem& write = *p++;
  PlainWriteAt<kLists<V>, Target, WriteShape>(write, p, numbers, b);
  RunPointer = p;
}

// By [variant][first][first shape][target][write shape]; a local target is
// always framed.
inline constexpr int kPairFirsts = 2;
template <int N>
constexpr CommandFunction PairOf() {
  constexpr int kWrite = N % kPairShapes;
  constexpr int kTarget = N / kPairShapes % kPairTargets;
  constexpr int kFirstShape = N / (kPairTargets * kPairShapes) % kPairShapes;
  constexpr int kFirst = N / (kPairShapes * kPairTargets * kPairShapes) % kPairFirsts;
  constexpr int kV = N / (kPairFirsts * kPairShapes * kPairTargets * kPairShapes);
  return PlainPair<kTarget == kPairTargetLocal ? (kV | 2) : kV, kFirst == 1, kShapeOfPair<kFirstShape>, kTarget,
                   kShapeOfPair<kWrite>>;
}
template <int... N>
constexpr std::array<CommandFunction, sizeof...(N)> PairTable(std::integer_sequence<int, N...>) {
  return {PairOf<N>()...};
}
constexpr auto kPairs =
    PairTable(std::make_integer_sequence<int, 4 * kPairFirsts * kPairShapes * kPairTargets * kPairShapes>());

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

// Tables of the plain functions by [variant][shape]. A local target is
// always framed.
template <int V, int S> struct PlainTreeOf { static constexpr NumberFunction function = PlainTreeItem<V, S>; };
template <int V, int S> struct PlainGlobalWriteOf { static constexpr CommandFunction function = PlainNumberWrite<V, false, S>; };
template <int V, int S> struct PlainLocalWriteOf { static constexpr CommandFunction function = PlainNumberWrite<V | 2, true, S>; };
template <int V, int S> struct PlainGlobalIndexOf { static constexpr CommandFunction function = PlainSetListIndex<V, false, S>; };
template <int V, int S> struct PlainLocalIndexOf { static constexpr CommandFunction function = PlainSetListIndex<V, true, S>; };
template <int V, int S> struct PlainElementWriteOf { static constexpr CommandFunction function = PlainListElementWrite<V, S>; };
template <int V, int S> struct ElementWriteOf { static constexpr CommandFunction function = ListElementWrite<S>; };

// Index 0 is kNoTree, index 1 + s the shape s.
template <template <int, int> class F, class Fn, int V, int... S>
constexpr std::array<Fn, 1 + sizeof...(S)> MakeRow(std::integer_sequence<int, S...>) {
  return {F<V, kNoTree>::function, F<V, S>::function...};
}
template <template <int, int> class F, class Fn>
struct Table {
  static constexpr auto kShapes = std::make_integer_sequence<int, kTreeShapes>();
  static constexpr std::array<Fn, 1 + kTreeShapes> rows[4] = {
      MakeRow<F, Fn, 0>(kShapes), MakeRow<F, Fn, 1>(kShapes), MakeRow<F, Fn, 2>(kShapes), MakeRow<F, Fn, 3>(kShapes)};
  static Fn Get(int plain, int shape) {
    return rows[PlainVariant(plain)][static_cast<std::size_t>(shape + 1)];
  }
};

constexpr auto kTrees = TreeTable(std::make_integer_sequence<int, kTreeShapes>());
constexpr auto kGlobalWrites = WriteTable<false>(std::make_integer_sequence<int, kTreeShapes>());
constexpr auto kLocalWrites = WriteTable<true>(std::make_integer_sequence<int, kTreeShapes>());
constexpr auto kGlobalIndexes = IndexTable<false>(std::make_integer_sequence<int, kTreeShapes>());
constexpr auto kLocalIndexes = IndexTable<true>(std::make_integer_sequence<int, kTreeShapes>());

}  // namespace

const double* g_item_words = nullptr;

NumberFunction FusedTree(int shape, int plain) {
  if (plain != kNotPlain) return Table<PlainTreeOf, NumberFunction>::Get(plain, shape);
  return kTrees[static_cast<std::size_t>(shape)];
}

CommandFunction FusedNumberWrite(bool local, int shape, int plain) {
  if (plain != kNotPlain) {
    return local ? Table<PlainLocalWriteOf, CommandFunction>::Get(plain, shape)
                 : Table<PlainGlobalWriteOf, CommandFunction>::Get(plain, shape);
  }
  if (shape == kNoTree) return local ? NumberWrite<true, kNoTree> : NumberWrite<false, kNoTree>;
  return (local ? kLocalWrites : kGlobalWrites)[static_cast<std::size_t>(shape)];
}

CommandFunction FusedSetListIndex(bool local, int shape, int plain) {
  if (plain != kNotPlain) {
    return local ? Table<PlainLocalIndexOf, CommandFunction>::Get(plain, shape)
                 : Table<PlainGlobalIndexOf, CommandFunction>::Get(plain, shape);
  }
  if (shape == kNoTree) return local ? SetListIndex<true, kNoTree> : SetListIndex<false, kNoTree>;
  return (local ? kLocalIndexes : kGlobalIndexes)[static_cast<std::size_t>(shape)];
}

CommandFunction PlainPair(bool element, int first_shape, int target, int write_shape, int plain) {
  const int first = element ? 1 : 0;
  const int n =
      (((PlainVariant(plain) * kPairFirsts + first) * kPairShapes + first_shape) * kPairTargets + target) * kPairShapes +
      write_shape;
  return kPairs[static_cast<std::size_t>(n)];
}

CommandFunction FusedListElementWrite(int shape, int plain) {
  if (plain != kNotPlain) return Table<PlainElementWriteOf, CommandFunction>::Get(plain, shape);
  return Table<ElementWriteOf, CommandFunction>::Get(kPlainVariables, shape);
}

}  // namespace arbor
