// Command compilation: one dispatch on the element id.
#include "compiler/compiler.h"
#include "compiler/recipe_apply.h"
#include "compiler/recipes.h"
#include "compiler/run_buffer.h"
#include "compiler/variables.h"

namespace arbor {
namespace {

// Resolves the variable the node names, then compiles its value with the kind's write function for
// that reference form, passing the reference's parameters.
bool CompileAssignment(Kind kind, int node, std::uint32_t id) {
  VariableRef ref;
  if (!ResolveVariable(node, kind, id, ref)) return false;
  return CompileOperand(kind, node, FunctionsOf(kind).write[static_cast<int>(ref.form)], ref.param1, ref.param2);
}

}  // namespace

bool CompileCommand(int node) {
  // Returns false for a node that is switched off or outside the tree, and once the compiler's
  // stack limit is reached.
  if (!IsLive(node) || CompilerOutOfStack()) return false;
  const std::uint32_t id = ProgramTree().nodes[static_cast<std::size_t>(node)].element_id;
  // Ids outside 2..kMaxElementId are rejected before they could index the command recipes.
  if (id < 2 || id > kMaxElementId) return false;
  Kind kind;
  // A declaration id used as a command is an assignment to that variable.
  if (KindOfDeclaration(id, kind)) return CompileAssignment(kind, node, id);  // an assignment
  if (id == element::kFunction) return CompileCall(node, nullptr);
  return ApplyRecipe(Recipes().commands[id], node);
}

}  // namespace arbor
