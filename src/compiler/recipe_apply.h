// Emitting a construct by its recipe.
#pragma once

#include "compiler/recipes.h"

namespace arbor {

bool ApplyRecipe(const Recipe& recipe, int node);
std::uint32_t DeclarationOf(Kind kind);

}  // namespace arbor
