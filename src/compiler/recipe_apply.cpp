/*
 * Turns a Recipe into run items for a node by switching on its type to the matching emitter: a
 * plain item, a constant, one operand, fixed-kind operands, ordered operands with defaults, a
 * same-kind operand list, named parameters, or a special function. The one-operand, fixed and
 * ordered forms take their items back on failure.
 */
#include "compiler/recipe_apply.h"

#include "compiler/compiler.h"
#include "compiler/operands.h"
#include "compiler/run_buffer.h"
#include "values/number_constant.h"

namespace arbor {
namespace {

// Parameters follow the head item in the recipe's order, each a child command sequence or a single
// expression with a default, so a missing parameter still leaves something in its place.
void EmitParameters(const Recipe& recipe, int node) {
  for (const ParameterSpec& p : recipe.parameters) {
    if (p.sequence)
      CompileChildSequence(node, p.child_id);
    else
      CompileParameter(p.kind, node, p.child_id, p.number_default);
  }
}

// Fixed operands of different kinds: any missing or failing child takes the
// whole construct back.
bool EmitOperands(const Recipe& recipe, int node) {
  const std::int32_t start = Emit(recipe.function);
  int child = FirstChild(node);
  for (Kind kind : recipe.operands) {
    if (child < 0 || !CompileExpression(kind, child)) {
      TakeBack(start);
      return false;
    }
    child = NextSibling(child);
  }
  return true;
}

}  // namespace

bool ApplyRecipe(const Recipe& recipe, int node) {
  switch (recipe.type) {
    case RecipeType::None: return false;
    case RecipeType::Plain: Emit(recipe.function); return true;
    case RecipeType::Constant: EmitNumberConstant(recipe.constant); return true;
    case RecipeType::OneOperand: return CompileOperand(recipe.operand, node, recipe.function);
    case RecipeType::OperandOrNone:
      // When the operand is missing or fails, the second function is emitted instead, so this type
      // never fails.
      if (!CompileOperand(recipe.operand, node, recipe.function)) Emit(recipe.second);
      return true;
    case RecipeType::Parameters:
      Emit(recipe.function);
      EmitParameters(recipe, node);
      return true;
    case RecipeType::OperandList:
      return CompileSequence(ExpressionCompiler(recipe.operand), node, recipe.function, recipe.second);
    case RecipeType::Operands: return EmitOperands(recipe, node);
    case RecipeType::Ordered: return CompileOperands(node, recipe.function, recipe.ordered);
    case RecipeType::Special: return recipe.special(node);
  }
  return false;
}

}  // namespace arbor
