// The map functions of the language: new maps, copied blocks, sizes and
// the numbers and flags of cells.
#pragma once

namespace arbor {

struct RecipeBook;
void RegisterMapRecipes(RecipeBook& book);

}  // namespace arbor
