// The expression compilers of the nine kinds, the operand functions and
// the literals.
#include <cstring>

#include "compiler/compiler.h"
#include "compiler/recipe_apply.h"
#include "compiler/recipes.h"
#include "compiler/run_buffer.h"
#include "compiler/variables.h"
#include "values/number_constant.h"

namespace arbor {
namespace {

// Reads the literal's number from its node (SpellNumberLiteral is given the text list too) and
// emits it as a number constant, so this case never fails.
bool CompileNumberLiteral(int node) {
  double value = SpellNumberLiteral(ProgramTree(), node, g_compiler.values->texts);
  EmitNumberConstant(value);
  return true;
}

// A text literal gets its own entry above the loaded texts.
bool CompileTextLiteral(int node) {
  ValueList<Text>& texts = g_compiler.values->texts;
  std::int32_t name = ProgramTree().nodes[static_cast<std::size_t>(node)].name;
  // A name that is no index into the text list yields an empty Text, so the literal still gets its
  // own entry.
  Text copy = texts.Has(name) ? texts[static_cast<std::size_t>(name)] : Text();
  // Each compile pushes a fresh copy, even of the same literal; the read then names the new last
  // index in the Global form.
  texts.Push(copy);
  Emit(FunctionsOf(Kind::Text).read[static_cast<int>(VariableForm::Global)], texts.Count() - 1);
  return true;
}

// Fails, with nothing emitted, when the node names no declaration of this kind; otherwise emits
// the kind's read function for the form ResolveVariable chose, with its two parameters.
bool CompileVariableRead(Kind kind, int node, std::uint32_t declaration_id) {
  VariableRef ref;
  if (!ResolveVariable(node, kind, declaration_id, ref)) return false;
  Emit(FunctionsOf(kind).read[static_cast<int>(ref.form)], ref.param1, ref.param2);
  return true;
}

// The declaration element id of each kind, in the order Number to Music; DeclarationOf and
// KindOfDeclaration both index it by the kind's value less 6.
constexpr std::uint32_t kDeclarationOf[kKindCount] = {
    element::kNumber, element::kText,   element::kBoolean, element::kIcon,  element::kMap,
    element::kPicture, element::kSprite, element::kSound,  element::kMusic,
};

// Fixes the kind at compile time so CompileExpression fits the one-argument CompileFunction shape
// of the table below.
template <Kind K>
bool CompileKind(int node) {
  return CompileExpression(K, node);
}

}  // namespace

std::uint32_t DeclarationOf(Kind kind) { return kDeclarationOf[static_cast<int>(kind) - 6]; }

// Linear search over the table; on no match `kind` is left untouched.
bool KindOfDeclaration(std::uint32_t id, Kind& kind) {
  for (int k = 0; k < kKindCount; ++k)
    if (kDeclarationOf[k] == id) {
      kind = static_cast<Kind>(k + 6);
      return true;
    }
  return false;
}

CompileFunction ExpressionCompiler(Kind kind) {
  static constexpr CompileFunction kCompilers[kKindCount] = {
      CompileKind<Kind::Number>, CompileKind<Kind::Text>,   CompileKind<Kind::Boolean>,
      CompileKind<Kind::Icon>,   CompileKind<Kind::Map>,    CompileKind<Kind::Picture>,
      CompileKind<Kind::Sprite>, CompileKind<Kind::Sound>,  CompileKind<Kind::Music>,
  };
  return kCompilers[static_cast<int>(kind) - 6];
}

namespace {

// Tries the cases in order: a variable read of this kind, a call, the two literals (each only for
// its own kind), then the kind's function recipe. Ids above kMaxElementId fail before they can
// index the recipe table.
bool CompileExpressionItems(Kind kind, int node) {
  const std::uint32_t id = ProgramTree().nodes[static_cast<std::size_t>(node)].element_id;
  const std::uint32_t declaration = DeclarationOf(kind);
  if (id == declaration) return CompileVariableRead(kind, node, declaration);
  if (id == element::kFunction) return CompileCall(node, &kind);
  if (kind == Kind::Number && id == element::kNumberLiteral) return CompileNumberLiteral(node);
  if (kind == Kind::Text && id == element::kTextLiteral) return CompileTextLiteral(node);
  if (id > kMaxElementId) return false;
  return ApplyRecipe(Recipes().functions[static_cast<std::size_t>(static_cast<int>(kind) - 6)][id], node);
}

}  // namespace

bool CompileExpression(Kind kind, int node) {
  // A dead node or an exhausted compiler stack fails at once, with nothing emitted.
  if (!IsLive(node) || CompilerOutOfStack()) return false;
  const std::int32_t start = ItemCount();
  if (!CompileExpressionItems(kind, node)) return false;
  // Only number expressions are noted, from their first item; the fusing pass finds their ends
  // through NumberExpressionEnd.
  if (kind == Kind::Number) NoteNumberExpression(start);
  return true;
}

// The operator item comes before its one operand, the node's first child; with no child or a
// failing one, TakeBack removes everything from the operator on.
bool CompileOperand(Kind kind, int node, RunFunction function, std::int32_t param1, std::int32_t param2) {
  const std::int32_t start = Emit(function, param1, param2);
  const int child = FirstChild(node);
  if (child < 0 || !CompileExpression(kind, child)) {
    TakeBack(start);
    return false;
  }
  return true;
}

// Takes the first child with `child_id` whose own first child compiles as `kind`, trying later
// matches when one fails. With none, a default stands in, e.g. number_default 1 gives the number 1
// or the boolean true, and other kinds get their empty function, so this never fails.
void CompileParameter(Kind kind, int node, std::uint32_t child_id, double number_default) {
  for (int c = FirstChild(node); c >= 0; c = NextSibling(c)) {
    const CodeNode& n = ProgramTree().nodes[static_cast<std::size_t>(c)];
    if (n.element_id != child_id) continue;
    const int expression = FirstChild(c);
    if (expression >= 0 && CompileExpression(kind, expression)) return;
  }
  if (kind == Kind::Number)
    EmitNumberConstant(number_default);
  else if (kind == Kind::Boolean)
    EmitBooleanConstant(number_default != 0);
  else
    Emit(FunctionsOf(kind).empty);
}

}  // namespace arbor
