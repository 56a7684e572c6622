/*
 * Registers the control commands' recipes and builds the shared recipe book on first use. If-else,
 * while and repeat are Parameters recipes: the head item, then a condition or count expression
 * with a default, then child command sequences. The list index and step setters and getters are
 * special recipes that resolve the named list first and pick the global or local function by what
 * ResolveList reports.
 */
#include "compiler/recipes.h"

#include "startup/subsystems.h"

#include "compiler/compiler.h"
#include "compiler/variables.h"
#include "interp/control.h"
#include "compiler/run_buffer.h"

namespace arbor {
namespace {

constexpr std::uint32_t kIfElse = 2, kIfCondition = 3, kThen = 4, kElse = 5;
constexpr std::uint32_t kWhileLoop = 6, kWhileCondition = 7, kLoopBody = 8, kLeaveLoop = 9;
constexpr std::uint32_t kBranchByValue = 11, kReturn = 73, kWait = 122, kRepeatLoop = 247, kRepeatCount = 248;

// SetListIndex and SetListStep: the reference picks the global or the local
// form; the operand is the new value.
template <CommandFunction Global, CommandFunction Local>
bool CompileListSetter(int node) {
  bool global;
  std::int32_t param2;
  if (!ResolveList(node, global, param2)) return false;
  // param1 is 0 and param2 comes from ResolveList; a missing or failing operand takes the item
  // back through CompileOperand.
  return CompileOperand(Kind::Number, node, global ? Global : Local, 0, param2);
}

template <NumberFunction Global, NumberFunction Local>
bool CompileListGetter(int node) {
  bool global;
  std::int32_t param2;
  if (!ResolveList(node, global, param2)) return false;
  Emit(global ? Global : Local, 0, param2);
  return true;
}

}  // namespace

void RegisterControlRecipes(RecipeBook& book) {
  // A missing if condition defaults to true (1), a missing while condition to false (0) and a
  // missing repeat count to 0, through CompileParameter.
  book.Command(kIfElse) = {RecipeType::Parameters, IfElse, {}, Kind::Number, 0,
                           {{kIfCondition, false, Kind::Boolean, 1}, {kThen, true}, {kElse, true}}};
  book.Command(kWhileLoop) = {RecipeType::Parameters, WhileLoop, {}, Kind::Number, 0,
                              {{kWhileCondition, false, Kind::Boolean, 0}, {kLoopBody, true}}};
  book.Command(kRepeatLoop) = {RecipeType::Parameters, RepeatLoop, {}, Kind::Number, 0,
                               {{kRepeatCount, false, Kind::Number, 0}, {kLoopBody, true}}};
  book.Command(kLeaveLoop) = {RecipeType::Plain, LeaveLoop};
  book.Command(kReturn) = {RecipeType::Plain, ReturnCommand};
  // Without a usable operand, WaitOneTick is emitted instead of WaitCommand.
  book.Command(kWait) = {RecipeType::OperandOrNone, WaitCommand, WaitOneTick};
  book.Command(kBranchByValue) = SpecialRecipe(
      CompileBranchByValue,
      "children `BranchSelector` (a value of any kind), `BranchCase`s (`CaseValue`s of its kind, then "
      "commands), `DefaultBranch` (commands)");
  constexpr const char* kNamesList = "names a list variable on its line";
  book.Command(element::kListIndex) =
      SpecialRecipe(CompileListSetter<SetListIndexGlobal, SetListIndexLocal>, "names a list variable; a number");
  book.Command(element::kListStep) =
      SpecialRecipe(CompileListSetter<SetListStepGlobal, SetListStepLocal>, "names a list variable; a number");
  book.Function(Kind::Number, element::kListIndex) =
      SpecialRecipe(CompileListGetter<ListIndexGlobal, ListIndexLocal>, kNamesList);
  book.Function(Kind::Number, element::kListStep) =
      SpecialRecipe(CompileListGetter<ListStepGlobal, ListStepLocal>, kNamesList);
}

// Built on the first call and never freed; the function-local static makes RegisterAllRecipes run
// once, even if first calls happen concurrently.
const RecipeBook& Recipes() {
  static const RecipeBook* book = [] {
    auto* b = new RecipeBook();
    RegisterAllRecipes(*b);
    return b;
  }();
  return *book;
}

}  // namespace arbor
