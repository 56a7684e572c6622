/*
 * Turns what the compiler leaves out into readable notes for a program's author. The compiler
 * reports a dropped command or surplus children through the two public calls; each works out a
 * reason from the node's element id, its recipe and trial compiles, and appends a message to the
 * list given to CollectCompileNotes. A trial compile (Compiles) sets g_trying so notes raised
 * inside it are suppressed, and takes its items back so the run buffer is left as it was. Nothing
 * is noted while the list pointer is null.
 */
#include "compiler/notes.h"

#include "compiler/compiler.h"
#include "compiler/element_names.h"
#include "compiler/recipe_apply.h"
#include "compiler/recipes.h"
#include "compiler/run_buffer.h"
#include "compiler/variables.h"

namespace arbor {
namespace {

std::vector<CompileNote>* g_notes = nullptr;
bool g_trying = false;  // compiling only to find out: no notes meanwhile

// Indexed by the kind's distance from Number, so the names follow the kinds from Number to Music.
const char* KindName(Kind kind) {
  static constexpr const char* kNames[kKindCount] = {"number", "text",   "boolean", "icon", "map",
                                                     "picture", "sprite", "sound",   "music"};
  return kNames[static_cast<int>(kind) - static_cast<int>(Kind::Number)];
}

std::uint32_t IdOf(int node) { return ProgramTree().nodes[static_cast<std::size_t>(node)].element_id; }

// A known id shows as its quoted name, e.g. 'Abs'; an unknown one as id:42.
std::string NameOf(std::uint32_t id) {
  const ElementName* element = FindElementById(id);
  return element ? "'" + std::string(element->name) + "'" : "id:" + std::to_string(id);
}

// What a child is, in words: "a number", "a text variable", "'Abs'".
std::string Describe(int node) {
  const std::uint32_t id = IdOf(node);
  if (id == element::kNumberLiteral) return "a number";
  if (id == element::kTextLiteral) return "a text";
  Kind kind;
  if (KindOfDeclaration(id, kind)) return std::string("a ") + KindName(kind) + " variable";
  return NameOf(id);
}

// Really compiles the node to learn whether it fits the kind, then removes every item it emitted.
bool Compiles(Kind kind, int node) {
  const std::int32_t start = ItemCount();
  g_trying = true;
  const bool ok = CompileExpression(kind, node);
  g_trying = false;
  TakeBack(start);
  return ok;
}

// Expects collecting to be on: g_notes must not be null, which callers check through
// CollectingCompileNotes.
void Note(int node, std::string message) { g_notes->push_back({node, std::move(message)}); }

// Why a command with a recipe did not compile.
std::string RecipeFailure(int node, const Recipe& recipe) {
  // Walks the operands in recipe order and reports the first that is missing or does not compile;
  // e.g. an Operands recipe (number, text) with one child gives "needs 2 operands (number, text)".
  const std::string name = NameOf(IdOf(node));
  const int first = FirstChild(node);
  switch (recipe.type) {
    case RecipeType::OneOperand:
      if (first < 0) return name + " needs an operand: a " + KindName(recipe.operand);
      return name + " takes a " + KindName(recipe.operand) + ": " + Describe(first) + " is not one";
    case RecipeType::Operands: {
      int child = first;
      for (std::size_t i = 0; i < recipe.operands.size(); ++i) {
        const Kind kind = recipe.operands[i];
        if (child < 0) {
          std::string kinds;
          for (Kind k : recipe.operands) kinds += std::string(kinds.empty() ? "" : ", ") + KindName(k);
          return name + " needs " + std::to_string(recipe.operands.size()) + " operands (" + kinds + ")";
        }
        if (!Compiles(kind, child))
          return "operand " + std::to_string(i + 1) + " of " + name + " should be a " + KindName(kind) + ": " +
                 Describe(child) + " is not one";
        child = NextSibling(child);
      }
      break;
    }
    case RecipeType::Ordered: {
      int child = first;
      for (std::size_t i = 0; i < recipe.ordered.size(); ++i) {
        const Operand& o = recipe.ordered[i];
        const std::string what = o.name ? std::string(o.name) + " (" + KindName(o.kind) + ")" : KindName(o.kind);
        // Optional operands are never checked, and a missing child matters only for a required
        // one.
        if (o.required && child < 0) return name + " needs its operand " + std::to_string(i + 1) + ": " + what;
        if (o.required && !Compiles(o.kind, child))
          return "operand " + std::to_string(i + 1) + " of " + name + " should be " + what + ": " + Describe(child) +
                 " is not one";
        // Once children run out the child stays -1, so later operands all see it missing.
        if (child >= 0) child = NextSibling(child);
      }
      break;
    }
    default: break;
  }
  // Reached when each operand compiles on its own or the recipe type has no specific check.
  return name + " cannot be compiled: an operand is missing or of the wrong kind";
}

// Counts every child, whatever its element.
int ControlCount(int node) {
  int n = 0;
  for (int c = FirstChild(node); c >= 0; c = NextSibling(c)) ++n;
  return n;
}

}  // namespace

void CollectCompileNotes(std::vector<CompileNote>* notes) { g_notes = notes; }
// False during a trial compile even while a list is set.
bool CollectingCompileNotes() { return g_notes && !g_trying; }

void NoteDroppedCommand(int node) {
  // Dead nodes are never reported.
  if (!CollectingCompileNotes() || !IsLive(node)) return;
  const std::uint32_t id = IdOf(node);
  if (id == element::kGroup) return;  // an empty group: nothing to run
  const std::string name = NameOf(id);
  const ElementName* element = FindElementById(id);
  // Ids past the recipe tables or without a known name are reported as unknown before any table
  // lookup.
  if (id > kMaxElementId || !element) return Note(node, "unknown instruction " + name + " is left out");
  // A case's values and the like sit among commands by design.
  if (element->role == ElementRole::Parameter || element->role == ElementRole::Structure) return;
  Kind kind;
  // A declaration id among commands is an assignment; the note blames, in this order, the
  // unresolved variable, the missing value, or the value's kind.
  if (KindOfDeclaration(id, kind)) {
    VariableRef ref;
    if (!ResolveVariable(node, kind, id, ref))
      return Note(
          node, "this " + std::string(KindName(kind)) + " variable refers to no declaration; the command is left out");
    const int value = FirstChild(node);
    if (value < 0)
      return Note(node,
                  "the assignment to a " + std::string(KindName(kind)) + " variable has no value; it is left out");
    return Note(node, "the value assigned to a " + std::string(KindName(kind)) + " variable should be a " +
                          KindName(kind) + ": " + Describe(value) + " is not one; the command is left out");
  }
  if (id == element::kFunction) return Note(node, "this call names no function it can call; it is left out");
  const Recipe& recipe = Recipes().commands[id];
  // With no command recipe, a function recipe of any kind means an expression was used as a
  // command; with none at all the element is not implemented.
  if (recipe.type == RecipeType::None) {
    for (int k = 0; k < kKindCount; ++k)
      if (Recipes().functions[static_cast<std::size_t>(k)][id].type != RecipeType::None)
        return Note(node, name + " gives a " + KindName(static_cast<Kind>(k + static_cast<int>(Kind::Number))) +
                              "; it is not a command and is left out");
    return Note(node, name + " is not built into this player yet; it is left out");
  }
  Note(node, RecipeFailure(node, recipe) + "; the command is left out");
}

// Finds how many children the command uses: one for an assignment or a one-operand recipe, the
// recipe's count for Operands and Ordered, none for Plain; other types return unchecked. E.g. two
// operands and three children give "1 more is ignored".
void NoteIgnoredOperands(int node) {
  if (!CollectingCompileNotes()) return;
  const std::uint32_t id = IdOf(node);
  Kind kind;
  std::size_t takes;
  if (KindOfDeclaration(id, kind)) {
    takes = 1;
  } else if (id <= kMaxElementId) {
    const Recipe& recipe = Recipes().commands[id];
    if (recipe.type == RecipeType::OneOperand || recipe.type == RecipeType::OperandOrNone) takes = 1;
    else if (recipe.type == RecipeType::Operands) takes = recipe.operands.size();
    else if (recipe.type == RecipeType::Ordered) takes = recipe.ordered.size();
    else if (recipe.type == RecipeType::Plain) takes = 0;
    else return;
  } else {
    return;
  }
  const int children = ControlCount(node);
  if (static_cast<std::size_t>(children) <= takes) return;
  Note(node, NameOf(id) + " takes " + std::to_string(takes) + (takes == 1 ? " operand" : " operands") + "; " +
                 std::to_string(children - static_cast<int>(takes)) + " more " +
                 (children - static_cast<int>(takes) == 1 ? "is" : "are") + " ignored");
}

}  // namespace arbor
