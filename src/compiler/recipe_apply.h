// Emitting a construct by its recipe.
#pragma once

#include "compiler/recipes.h"

namespace arbor {

bool ApplyRecipe(const Recipe& recipe, int node);
std::uint32_t DeclarationOf(Kind kind);
// The kind a variable declaration id declares; false for other ids.
bool KindOfDeclaration(std::uint32_t id, Kind& kind);

}  // namespace arbor
