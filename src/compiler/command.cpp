// Command compilation: one dispatch on the element id.
#include "compiler/compiler.h"
#include "compiler/recipe_apply.h"
#include "compiler/recipes.h"
#include "compiler/run_buffer.h"
#include "compiler/variables.h"

namespace arbor {
namespace {

// The kinds whose declaration ids double as assignments.
bool AssignedKind(std::uint32_t id, Kind& kind) {
  for (int k = 6; k <= 14; ++k)
    if (DeclarationOf(static_cast<Kind>(k)) == id) {
      kind = static_cast<Kind>(k);
      return true;
    }
  return false;
}

bool CompileAssignment(Kind kind, int node, std::uint32_t id) {
  VariableRef ref;
  if (!ResolveVariable(node, kind, id, ref)) return false;
  return CompileOperand(kind, node, FunctionsOf(kind).write[static_cast<int>(ref.form)], ref.param1, ref.param2);
}

}  // namespace

bool CompileCommand(int node) {
  if (!IsLive(node)) return false;
  const std::uint32_t id = ProgramTree().nodes[static_cast<std::size_t>(node)].element_id;
  if (id < 2 || id > kMaxElementId) return false;
  Kind kind;
  if (AssignedKind(id, kind)) return CompileAssignment(kind, node, id);
  if (id == element::kFunction) return CompileCall(node, nullptr);
  return ApplyRecipe(Recipes().commands[id], node);
}

}  // namespace arbor
