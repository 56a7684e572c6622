/*
 * Builds the Markdown instruction reference from the element-name table and the recipe book. For
 * each element, UsesOf gathers one Use per way it can appear: declarations and the function
 * element get fixed wording, and other ids get a command use when the command table holds a
 * recipe, one use per kind whose function table holds one, and extra uses for the two literals.
 * Operands turns a recipe into words according to its type, and Row lays the uses out as table
 * rows. InstructionReference walks every element name, and InstructionEntry gives one element's
 * rows under the same header.
 */
#include "compiler/reference.h"

#include "compiler/element_names.h"
#include "compiler/recipe_apply.h"
#include "compiler/recipes.h"
#include "values/text_number.h"

namespace arbor {
namespace {

// kNames is indexed by the kind's distance from Kind::Number, so its names must follow the Kind
// enumerators in order from Number; Kind::Number gives index 0, "number".
const char* KindName(Kind kind) {
  static constexpr const char* kNames[kKindCount] = {"number", "text",   "boolean", "icon", "map",
                                                     "picture", "sprite", "sound",   "music"};
  return kNames[static_cast<int>(kind) - static_cast<int>(Kind::Number)];
}

// Falls back to "id:" and the number when no element has the id, e.g. "id:5".
std::string ChildName(std::uint32_t id) {
  const ElementName* element = FindElementById(id);
  return element ? element->name : "id:" + std::to_string(id);
}

// ParameterSpec carries only a number default, so booleans print True for any nonzero value,
// numbers go through NumberText, and every other kind prints "empty".
std::string Default(const ParameterSpec& p) {
  if (p.kind == Kind::Boolean) return p.number_default != 0 ? "True" : "False";
  if (p.kind == Kind::Number) return NumberText(p.number_default).ToUtf8();
  return "empty";
}

// The operands a recipe takes, in the source's words.
std::string Operands(const Recipe& recipe) {
  // None gives empty text, but UsesOf skips None recipes before calling this. OperandList
  // pluralises the kind name by adding "s", e.g. "any number of texts".
  switch (recipe.type) {
    case RecipeType::None: return "";
    case RecipeType::Plain: return "none";
    case RecipeType::Constant: return "none (gives " + NumberText(recipe.constant).ToUtf8() + ")";
    case RecipeType::OneOperand: return std::string("a ") + KindName(recipe.operand);
    case RecipeType::OperandOrNone: return std::string("a ") + KindName(recipe.operand) + ", or none";
    case RecipeType::OperandList: return std::string("any number of ") + KindName(recipe.operand) + "s";
    // The kinds joined by ", ", e.g. {Number, Text} gives "number, text"; an empty list gives an
    // empty cell.
    case RecipeType::Operands: {
      std::string list;
      for (Kind kind : recipe.operands) list += std::string(list.empty() ? "" : ", ") + KindName(kind);
      return list;
    }
    // Each parameter child is named by its element name, followed by "commands" for a sequence or
    // by its kind and default, and entries are joined by "; ". One boolean child `x` with default
    // 1 gives "children `x`: boolean = True".
    case RecipeType::Parameters: {
      std::string list;
      for (const ParameterSpec& p : recipe.parameters) {
        list += list.empty() ? "" : "; ";
        list += "`" + ChildName(p.child_id) + "`: ";
        list += p.sequence ? std::string("commands") : std::string(KindName(p.kind)) + " = " + Default(p);
      }
      return list.empty() ? "none" : "children " + list;
    }
    // Each operand gets an optional "name: " prefix, then its kind. Only operands that are not
    // required show a default: True or False for booleans, and NumberText of the value for every
    // other kind.
    case RecipeType::Ordered: {
      std::string list;
      for (const Operand& o : recipe.ordered) {
        list += list.empty() ? "" : ", ";
        if (o.name) list += std::string(o.name) + ": ";
        list += KindName(o.kind);
        if (!o.required)
          list += " = " + (o.kind == Kind::Boolean ? std::string(o.default_value != 0 ? "True" : "False")
                                                   : NumberText(o.default_value).ToUtf8());
      }
      return list;
    }
    // A Special recipe without a form falls back to a generic phrase.
    case RecipeType::Special: return recipe.form ? recipe.form : "its own form: the children listed after it";
  }
  // Reached only for a value outside the enumerators.
  return "";
}

// One table row: the role the element plays and its operands in words.
struct Use {
  std::string what;      // "command", "number", ...
  std::string operands;
};

// The order of the checks matters: declarations and the function element return before any recipe
// lookup, so they never list recipe rows. Ids above kMaxElementId return no uses. The literal rows
// are added even when no recipe exists.
std::vector<Use> UsesOf(const ElementName& e) {
  std::vector<Use> uses;
  const RecipeBook& book = Recipes();
  Kind declared;
  // KindOfDeclaration fills `declared` for declaration elements; such an element gets two uses, a
  // command that assigns and a function of that kind that reads.
  if (KindOfDeclaration(e.id, declared)) {
    uses.push_back({"command", std::string("assigns a ") + KindName(declared) + " to the variable it names"});
    uses.push_back({KindName(declared), "none: reads the variable it names"});
    return uses;
  }
  if (e.id == element::kFunction) {
    uses.push_back({"command", "calls the function it names; children passing arguments name its parameters"});
    uses.push_back({"any kind", "a function with a result of that kind"});
    return uses;
  }
  if (e.id > kMaxElementId) return uses;
  if (book.commands[e.id].type != RecipeType::None) uses.push_back({"command", Operands(book.commands[e.id])});
  // k is a table index from 0, turned back into a Kind by adding Kind::Number, the same offset
  // that RecipeBook::Function and KindName use.
  for (int k = 0; k < kKindCount; ++k) {
    const Recipe& recipe = book.functions[static_cast<std::size_t>(k)][e.id];
    if (recipe.type != RecipeType::None)
      uses.push_back({KindName(static_cast<Kind>(k + static_cast<int>(Kind::Number))), Operands(recipe)});
  }
  if (e.id == element::kNumberLiteral) uses.push_back({"number", "written as digits in source"});
  if (e.id == element::kTextLiteral) uses.push_back({"text", "written as a quoted string in source"});
  return uses;
}

// An element with no uses gets a single row naming its role, with an empty operands cell. With
// several uses there is one row per use, and the id, name and note appear only on the first. An
// element usable as a command and as a number gives two rows, and the second leaves those cells
// blank.
std::string Row(const ElementName& e) {
  std::string row;
  const std::vector<Use> uses = UsesOf(e);
  if (uses.empty()) {
    const char* what = e.role == ElementRole::Parameter   ? "a child of another"
                       : e.role == ElementRole::Structure ? "structure"
                       : e.role == ElementRole::Literal   ? "part of a literal"
                                                          : "not built yet";
    return "| " + std::to_string(e.id) + " | `" + e.name + "` | " + what + " | | " + e.note + " |\n";
  }
  for (std::size_t i = 0; i < uses.size(); ++i)
    row += "| " + (i == 0 ? std::to_string(e.id) : std::string()) + " | " +
           (i == 0 ? "`" + std::string(e.name) + "`" : std::string()) + " | " + uses[i].what + " | " +
           uses[i].operands + " | " + (i == 0 ? e.note : "") + " |\n";
  return row;
}

// Five columns, matching the five cells every Row writes.
constexpr const char* kHeader =
    "| id | instruction | used as | operands | what it does |\n"
    "|---:|---|---|---|---|\n";

}  // namespace

// The introduction, then the header, then rows in the order ElementNames gives.
std::string InstructionReference() {
  std::string text =
      "# Instructions\n"
      "\n"
      "Every instruction of program source, made by `arbor help instructions`\n"
      "from the player's own tables (a test keeps this file in step with them).\n"
      "An instruction is used as a command (a line in a sequence of commands) or\n"
      "as a function of a kind (an operand that gives a value of that kind);\n"
      "operands are its children, in order. Where an operand is missing or of\n"
      "the wrong kind, the command is left out (`arbor check` tells which);\n"
      "children with defaults take them when they are missing. \"Not built\n"
      "yet\" instructions are left out by this player for now.\n"
      "\n"
      "Kinds: number, text, boolean, icon, map, picture, sprite, sound, music.\n"
      "\n";
  text += kHeader;
  for (const ElementName& e : ElementNames()) text += Row(e);
  return text;
}

// An unknown name gives an empty string rather than a header with no rows under it.
std::string InstructionEntry(std::string_view name) {
  const ElementName* e = FindElementByName(name);
  if (!e) return "";
  return std::string(kHeader) + Row(*e);
}

}  // namespace arbor
