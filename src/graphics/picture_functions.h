// The icon and picture functions and commands of the language.
#pragma once

namespace arbor {

struct RecipeBook;
void RegisterPictureRecipes(RecipeBook& book);

}  // namespace arbor
