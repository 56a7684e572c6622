// The fusing pass: once everything is compiled, the head items of the
// commonest number shapes get a function that does the work of the whole
// shape in one call. The items below them stay as they are (the fused
// functions read them), so skipping, sequence lengths and the program tree
// are unaffected.
#include "compiler/run_buffer.h"
#include "interp/control.h"
#include "interp/fused.h"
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

}  // namespace

bool g_fuse_items = true;

void FuseItems() {
  const KindFunctions& numbers = FunctionsOf(Kind::Number);
  const RunFunction global_write = numbers.write[static_cast<int>(VariableForm::Global)];
  const RunFunction local_write = numbers.write[static_cast<int>(VariableForm::Local)];
  // Heads come before the items they read, which still hold their own
  // functions when the head is looked at.
  for (std::int32_t i = 0; g_fuse_items && i < ItemCount(); ++i) {
    RunItem& item = ItemAt(i);
    if (Is(item, global_write) || Is(item, local_write)) {
      item.function = FusedNumberWrite(Is(item, local_write), TreeShapeAt(i + 1));
    } else if (Is(item, SetListIndexGlobal) || Is(item, SetListIndexLocal)) {
      item.function = FusedSetListIndex(Is(item, SetListIndexLocal), TreeShapeAt(i + 1));
    } else if (BinaryOp(i) >= 0) {
      item.function = FusedTree(TreeShapeAt(i));
    } else if (IsNumberCall(i, NumberExpressionEnd)) {
      item.function = NumberCallFunction();
    } else if (Is(item, WhileLoop) || Is(item, IfElse)) {
      const int test = ComparisonAt(i + 1);
      if (test >= 0) item.function = Is(item, WhileLoop) ? FusedWhile(test) : FusedIfElse(test);
    }
  }
  g_run_buffer.number_ends.clear();
  g_run_buffer.number_ends.shrink_to_fit();
}

}  // namespace arbor
