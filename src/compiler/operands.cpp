/*
 * Compiles a head item followed by its operands in child order, filling each optional operand that
 * is missing or fails with a constant of its default.
 */
#include "compiler/operands.h"

#include "compiler/compiler.h"
#include "compiler/run_buffer.h"
#include "values/number_constant.h"

namespace arbor {

bool CompileOperands(int node, RunFunction function, std::span<const Operand> operands) {
  const std::int32_t start = Emit(function);
  int child = FirstChild(node);
  for (const Operand& operand : operands) {
    const int here = child;
    // The child advances even when this operand fails, so a failing optional child is skipped, not
    // offered to the next operand.
    if (child >= 0) child = NextSibling(child);
    if (here >= 0 && CompileExpression(operand.kind, here)) continue;
    if (operand.required) {
      TakeBack(start);
      return false;
    }
    if (operand.kind == Kind::Boolean)
      EmitBooleanConstant(operand.default_value != 0);
    else
      EmitNumberConstant(operand.default_value);
  }
  return true;
}

}  // namespace arbor
