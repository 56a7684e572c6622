// The program's registry names (which root, key and value its registry
// commands use) and the commands' recipes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace arbor {

struct RecipeBook;

// The names are the program's code-page bytes.
struct RegistryNames {
  std::int32_t RegRoot = 1;  // the current user's
  std::string RegKey = "Software\\";
  std::string RegValue = "Config";
  void Reset() { *this = RegistryNames{}; }
};

extern RegistryNames g_registry_names;

void RegisterRegistryRecipes(RecipeBook& book);

// The language the user chose for the player: the number "Language" of the
// current user's key Software\Arbor; none when missing or 0.
std::optional<std::uint32_t> RegistryLanguage();

}  // namespace arbor
