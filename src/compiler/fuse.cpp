// The fusing pass: once everything is compiled, the head items of the
// commonest number shapes get a function that does the work of the whole
// shape in one call. The items below them stay as they are (the fused
// functions read them), so skipping, sequence lengths and the program tree
// are unaffected.
#include <algorithm>
#include <cstddef>
#include <vector>

#include "compiler/compiler.h"
#include "compiler/run_buffer.h"
#include "interp/control.h"
#include "interp/fused.h"
#include "interp/leaf_operands.h"
#include "interp/variables.h"
#include "values/boolean_functions.h"
#include "values/number_functions.h"

namespace arbor {
namespace {

bool Is(const RunItem& item, RunFunction function) { return item.function.Address() == function.Address(); }

// The operator of a two-operand sum, difference or product expression at
// `at`, or -1.
int BinaryOp(std::int32_t at) {
  if (at >= ItemCount() || NumberExpressionEnd(at) < 0) return -1;
  const RunItem& item = ItemAt(at);
  if (item.param1 != 1) return -1;
  if (Is(item, Add)) return kOpAdd;
  if (Is(item, Subtract)) return kOpSubtract;
  if (Is(item, Multiply)) return kOpMultiply;
  return -1;
}

// The operand shape of the expression at `at`.
int OperandShape(std::int32_t at) {
  const int op = BinaryOp(at);
  return op < 0 ? kAnyOperand : kBinaryOperand + op;
}

// The tree shape of the expression at `at`, or kNoTree.
int TreeShapeAt(std::int32_t at) {
  const int op = BinaryOp(at);
  if (op < 0) return kNoTree;
  const std::int32_t left = at + 1;
  const std::int32_t right = NumberExpressionEnd(left);
  if (right < 0 || NumberExpressionEnd(right) < 0) return kNoTree;
  return TreeShape(op, OperandShape(left), OperandShape(right));
}

// The comparison of a two-operand number comparison at `at`, or -1.
int ComparisonAt(std::int32_t at) {
  if (at >= ItemCount()) return -1;
  const RunItem& item = ItemAt(at);
  return item.param1 == 1 ? NumberChainTest(item.function.boolean) : -1;
}

// Gives every plain number leaf its leaf code (see PlainLeaf).
void MarkPlainLeaves() {
  const KindFunctions& numbers = FunctionsOf(Kind::Number);
  const RunFunction local = numbers.read[static_cast<int>(VariableForm::Local)];
  const RunFunction global = numbers.read[static_cast<int>(VariableForm::Global)];
  const RunFunction global_list = numbers.read[static_cast<int>(VariableForm::GlobalList)];
  const auto fits = [](std::int64_t offset) { return offset > -kLeafOffsetLimit && offset < kLeafOffsetLimit; };
  for (std::int32_t i = 0; i < ItemCount(); ++i) {
    RunItem& item = ItemAt(i);
    const std::int64_t word = std::int64_t{i} * 3 + 1;
    if (Is(item, RunFunction(NumberConstant)) && fits(word)) {
      item.extra = LeafCode(kLeafItems, static_cast<std::int32_t>(word));
    } else if (Is(item, local) && item.param1 >= 1 && fits(item.param1)) {
      item.extra = LeafCode(kLeafTop, -item.param1);
    } else if (Is(item, global) && item.param1 >= 0 && fits(item.param1)) {
      item.extra = LeafCode(kLeafNumbers, item.param1);
    } else if (Is(item, global_list) && item.param1 >= 0 && fits(item.param1)) {
      item.extra = LeafCode(kLeafNumbers, item.param1, true);
    }
  }
}

// Plain operands: each check moves `at` past the operand, raises `local`
// to the largest local offset read and notes list elements in `lists`.
struct PlainScan {
  std::int32_t local = 0;
  bool lists = false;
  int Result(bool plain) const {
    if (!plain) return kNotPlain;
    return (lists ? kPlainLists : kPlainVariables) | (local > 0 ? kPlainFramed : 0);
  }
};

bool PlainLeafAt(std::int32_t& at, PlainScan& scan) {
  if (at >= ItemCount()) return false;
  const RunItem& item = ItemAt(at++);
  if ((item.extra & kLeafPlain) == 0) return false;
  const std::int32_t code = item.extra;
  if (code & kLeafList) scan.lists = true;
  std::int32_t& local = scan.local;
  if (((code >> kLeafBaseShift) & 3) == kLeafTop) local = std::max(local, -(code >> kLeafOffsetShift));
  return true;
}

bool PlainOperandAt(int shape, std::int32_t& at, PlainScan& scan) {
  if (shape == kAnyOperand) return PlainLeafAt(at, scan);
  ++at;
  return PlainLeafAt(at, scan) && PlainLeafAt(at, scan);
}

// The tree of `shape` (or the one operand, kNoTree) at `at`; `at` moves
// past it.
bool PlainAssignedAt(int shape, std::int32_t& at, PlainScan& scan) {
  if (shape == kNoTree) return PlainLeafAt(at, scan);
  ++at;
  return PlainOperandAt((shape / kOperandShapes) % kOperandShapes, at, scan) &&
         PlainOperandAt(shape % kOperandShapes, at, scan);
}

// Quiet commands can neither set BreakFlags nor let the program wait: plain
// writes and index assignments (which call nothing), and branches and
// sequences made of quiet commands only. `ends` holds the index past each
// quiet command (-1 for any other item); a plain branch's entry is
// kPlainBranch until its sequences are looked at. Sequences come after
// their heads, so the items are looked at from the last.
constexpr std::int32_t kPlainBranch = -2;

// A plain command that may join a pair (see PairUp): an index assignment to
// a global list, or a write of a number variable or a global list element.
struct PairPart {
  int shape = -1;  // PairShape of its assigned value, -1: no part
  int target = -1;  // kPairTarget of a write, -1: the index assignment
  int plain = kNotPlain;
  std::int32_t local = 0;
};

// The command at `at` and the write at `next`, both of the same quiet list,
// made one command if they fit a pair: the first an index assignment or a
// write to a global list element.
bool PairUp(std::int32_t at, std::int32_t next, const std::vector<PairPart>& parts) {
  const PairPart& first = parts[static_cast<std::size_t>(at)];
  const PairPart& write = parts[static_cast<std::size_t>(next)];
  const bool element = first.target == kPairTargetElement;
  if (first.shape < 0 || (first.target >= 0 && !element) || write.shape < 0 || write.target < 0) return false;
  const std::int32_t local = std::max(first.local, write.local);
  const int lists = ((first.plain | write.plain) & kPlainLists) != 0 ? kPlainLists : kPlainVariables;
  RunItem& item = ItemAt(at);
  item.function = PlainPair(element, first.shape, write.target, write.shape, lists | (local > 0 ? kPlainFramed : 0));
  item.extra = HeadExtra(local);
  return true;
}

void MarkQuietSequences(std::vector<std::int32_t>& ends, const std::vector<PairPart>& parts) {
  const auto end_of = [&](std::int32_t at) { return at >= 0 && at < ItemCount() ? ends[static_cast<std::size_t>(at)] : -1; };
  for (std::int32_t i = ItemCount() - 1; i >= 0; --i) {
    RunItem& item = ItemAt(i);
    std::int32_t& end = ends[static_cast<std::size_t>(i)];
    if (end == kPlainBranch) {
      // The branch, the comparison and its two leaves, then the sequences.
      end = end_of(end_of(i + 4));
    } else if (Is(item, NoOperation)) {
      end = i + 1;
    } else if (Is(item, SingleCommand)) {
      end = end_of(i + 1);
    } else if (Is(item, CommandList) && item.param1 >= 0) {
      std::int32_t at = i + 1;
      for (std::int32_t n = item.param1; n >= 0 && at >= 0; --n) at = end_of(at);
      if (at < 0) continue;
      std::vector<std::int32_t>& lengths = g_run_buffer.quiet_lengths;
      item.function = RunFunction(QuietCommandList);
      item.extra = static_cast<std::int32_t>(lengths.size());
      for (std::int32_t c = i + 1; c < at; c = end_of(c)) {
        const std::int32_t next = end_of(c);
        if (next < at && PairUp(c, next, parts)) {
          --item.param1;
          lengths.push_back(end_of(next) - c);
          c = next;
        } else {
          lengths.push_back(next - c);
        }
      }
      end = at;
    }
  }
  g_quiet_lengths = g_run_buffer.quiet_lengths.data();
}

}  // namespace

bool g_fuse_items = true;

void FuseItems() {
  const KindFunctions& numbers = FunctionsOf(Kind::Number);
  const RunFunction global_write = numbers.write[static_cast<int>(VariableForm::Global)];
  const RunFunction local_write = numbers.write[static_cast<int>(VariableForm::Local)];
  const RunFunction list_write = numbers.write[static_cast<int>(VariableForm::GlobalList)];
  g_item_words = reinterpret_cast<const double*>(g_run_buffer.items.data());
  if (g_compiler.values) g_compiler.values->item_words = g_item_words;
  static_assert(sizeof(RunItem) == 3 * sizeof(double) && offsetof(RunItem, param1) == sizeof(double));
  if (g_fuse_items) MarkPlainLeaves();
  // Heads come before the items they read, which still hold their own
  // functions when the head is looked at. A head's `extra` (heads are no
  // leaves) takes the largest local offset of a plain item; the chain items
  // below a head get theirs only after the head was looked at, so a leaf
  // check never mistakes one for a leaf code.
  std::vector<std::int32_t> quiet_ends(g_fuse_items ? static_cast<std::size_t>(ItemCount()) : 0, -1);
  std::vector<PairPart> parts(quiet_ends.size());
  for (std::int32_t i = 0; g_fuse_items && i < ItemCount(); ++i) {
    RunItem& item = ItemAt(i);
    PlainScan scan;
    std::int32_t end = i + 1;
    std::int32_t& quiet_end = quiet_ends[static_cast<std::size_t>(i)];
    if (Is(item, global_write) || Is(item, local_write)) {
      const bool is_local = Is(item, local_write);
      const int shape = TreeShapeAt(i + 1);
      if (is_local) scan.local = item.param1;
      const bool target = !is_local || (item.param1 >= 1 && item.param1 < kLeafOffsetLimit);
      const int plain = scan.Result(target && PlainAssignedAt(shape, end, scan));
      item.function = FusedNumberWrite(is_local, shape, plain);
      if (plain != kNotPlain) {
        item.extra = HeadExtra(scan.local);
        quiet_end = end;
        parts[static_cast<std::size_t>(i)] = {PairShape(shape), is_local ? kPairTargetLocal : kPairTargetGlobal, plain, scan.local};
      }
    } else if (Is(item, list_write)) {
      const int shape = TreeShapeAt(i + 1);
      const int plain = scan.Result(PlainAssignedAt(shape, end, scan));
      item.function = FusedListElementWrite(shape, plain);
      if (plain != kNotPlain) {
        item.extra = HeadExtra(scan.local);
        quiet_end = end;
        parts[static_cast<std::size_t>(i)] = {PairShape(shape), kPairTargetElement, plain, scan.local};
      }
    } else if (Is(item, SetListIndexGlobal) || Is(item, SetListIndexLocal)) {
      const int shape = TreeShapeAt(i + 1);
      const int plain = scan.Result(PlainAssignedAt(shape, end, scan));
      const bool local = Is(item, SetListIndexLocal);
      item.function = FusedSetListIndex(local, shape, plain);
      if (plain != kNotPlain) {
        item.extra = HeadExtra(scan.local);
        quiet_end = end;
        if (!local) parts[static_cast<std::size_t>(i)] = {PairShape(shape), -1, plain, scan.local};
      }
    } else if (BinaryOp(i) >= 0) {
      const int shape = TreeShapeAt(i);
      end = i;
      const int plain = scan.Result(shape != kNoTree && PlainAssignedAt(shape, end, scan));
      item.function = FusedTree(shape, plain);
      if (plain != kNotPlain) item.extra = HeadExtra(scan.local);
    } else if (CommandFunction copy =
                   i + 1 < ItemCount() ? HandleCopyFunction(item, ItemAt(i + 1)) : nullptr) {
      item.function = copy;
    } else if (IsNumberCall(i, NumberExpressionEnd)) {
      item.function = NumberCallFunction();
    } else if (Is(item, WhileLoop) || Is(item, IfElse)) {
      const int test = ComparisonAt(i + 1);
      if (test < 0) continue;
      const bool loop = Is(item, WhileLoop);
      std::int32_t at = i + 2;
      const int plain = scan.Result(PlainLeafAt(at, scan) && PlainLeafAt(at, scan));
      if (plain != kNotPlain) {
        item.function = loop ? PlainWhile(test, plain) : PlainIfElse(test, plain);
        item.extra = HeadExtra(scan.local);
        if (!loop) quiet_end = kPlainBranch;
      } else {
        item.function = loop ? FusedWhile(test) : FusedIfElse(test);
      }
    }
  }
  if (g_fuse_items) MarkQuietSequences(quiet_ends, parts);
  g_run_buffer.number_ends.clear();
  g_run_buffer.number_ends.shrink_to_fit();
}

}  // namespace arbor
