// How each element id compiles: the recipes of commands and of the
// functions of every value kind, filled by the subsystems that own the run
// functions.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <vector>

#include "compiler/operands.h"
#include "interp/kinds.h"

namespace arbor {

enum class RecipeType : std::uint8_t {
  None,           // the id has no recipe: compiling it fails
  Plain,          // one item, no operands
  Constant,       // a number constant item
  OneOperand,     // the item, then the first child as an expression of `operand`
  OperandOrNone,  // as OneOperand; if that fails, a plain item of `second`
  Parameters,     // the item, then each parameter's expression, default or sequence
  OperandList,    // a sequence of operands of `operand` under `function` / `second`
  Operands,       // the item, then the first children in order, one of each kind of `operands`; all required
  Ordered,        // the item, then the children in order as `ordered` says: kinds, defaults, names
  Special,        // its own compile function
};

struct ParameterSpec {
  std::uint32_t child_id;  // the element id of the parameter child
  bool sequence = false;   // commands rather than an expression
  Kind kind = Kind::Number;
  double number_default = 0;  // numbers; booleans take 0 or 1
};

struct Recipe {
  RecipeType type = RecipeType::None;
  RunFunction function;
  RunFunction second;
  Kind operand = Kind::Number;
  double constant = 0;
  std::vector<ParameterSpec> parameters;
  bool (*special)(int node) = nullptr;
  std::vector<Kind> operands;  // Operands: the kind of each child, in order
  std::vector<Operand> ordered;  // Ordered
  const char* form = nullptr;  // Special: its operands in words, for the language reference
};

// A recipe of ordered operands, some optional with their defaults.
inline Recipe OrderedRecipe(RunFunction function, std::initializer_list<Operand> operands) {
  Recipe recipe{RecipeType::Ordered, function};
  recipe.ordered = operands;
  return recipe;
}

// A recipe with its own compile function; `form` says what its operands are.
inline Recipe SpecialRecipe(bool (*compile)(int node), const char* form = nullptr) {
  Recipe recipe{RecipeType::Special};
  recipe.special = compile;
  recipe.form = form;
  return recipe;
}

inline constexpr std::uint32_t kMaxElementId = 1023;

// The recipes of one table by element id. Only the ids that have one hold a
// recipe: a full table for every kind would be over a megabyte to clear at
// every start, for a few hundred recipes.
class RecipeTable {
 public:
  // No recipe (type None) for an id without one, or out of range.
  const Recipe& operator[](std::size_t id) const {
    static const Recipe none;
    return id < slots_.size() && slots_[id] != 0 ? recipes_[slots_[id] - 1u] : none;
  }
  // The id's recipe, made empty on first use; stays where it is.
  Recipe& At(std::uint32_t id) {
    std::uint16_t& slot = slots_.at(id);
    if (slot == 0) {
      recipes_.emplace_back();
      slot = static_cast<std::uint16_t>(recipes_.size());
    }
    return recipes_[slot - 1u];
  }

 private:
  std::array<std::uint16_t, kMaxElementId + 1> slots_{};  // 1 + index into recipes_, 0 for none
  std::deque<Recipe> recipes_;
};

struct RecipeBook {
  RecipeTable commands;
  std::array<RecipeTable, kKindCount> functions;  // by kind index

  Recipe& Command(std::uint32_t id) { return commands.At(id); }
  Recipe& Function(Kind kind, std::uint32_t id) {
    return functions[static_cast<std::size_t>(static_cast<int>(kind) - static_cast<int>(Kind::Number))].At(id);
  }
};

// The book, filled on first use.
const RecipeBook& Recipes();

// Filled by the subsystems.
void RegisterControlRecipes(RecipeBook& book);
void RegisterNumberRecipes(RecipeBook& book);
void RegisterBooleanRecipes(RecipeBook& book);
void RegisterSystemRecipes(RecipeBook& book);
void RegisterConsoleRecipes(RecipeBook& book);
void RegisterInputRecipes(RecipeBook& book);
void RegisterLanguageRecipes(RecipeBook& book);
void RegisterTextRecipes(RecipeBook& book);
void RegisterFileRecipes(RecipeBook& book);
void RegisterIniRecipes(RecipeBook& book);
void RegisterPictureRecipes(RecipeBook& book);
void RegisterPrintRecipes(RecipeBook& book);
void RegisterColourRecipes(RecipeBook& book);
void RegisterMapRecipes(RecipeBook& book);
void RegisterSpriteRecipes(RecipeBook& book);
void RegisterDrawingRecipes(RecipeBook& book);
void RegisterSoundRecipes(RecipeBook& book);
void RegisterWaveOutputRecipes(RecipeBook& book);
void RegisterMusicRecipes(RecipeBook& book);
void RegisterMusicFileRecipes(RecipeBook& book);
void RegisterCdRecipes(RecipeBook& book);
void RegisterWindowControlRecipes(RecipeBook& book);
void RegisterControlStyleRecipes(RecipeBook& book);
void RegisterControlListRecipes(RecipeBook& book);
void RegisterMemoryRecipes(RecipeBook& book);
void RegisterExternalRecipes(RecipeBook& book);
void RegisterSceneObjectRecipes(RecipeBook& book);
void RegisterSceneSettingRecipes(RecipeBook& book);
void RegisterSceneMakerRecipes(RecipeBook& book);
void RegisterSerialRecipes(RecipeBook& book);
void RegisterMixerRecipes(RecipeBook& book);
void RegisterJoystickRecipes(RecipeBook& book);
void RegisterNetworkRecipes(RecipeBook& book);
void RegisterSceneModelRecipes(RecipeBook& book);

}  // namespace arbor
