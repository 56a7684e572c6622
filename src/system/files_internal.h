// What the parts of the file subsystem share among themselves.
#pragma once

#include <string>

#include "system/paths.h"
#include "values/text.h"

namespace arbor {

struct RecipeBook;

namespace files {

// The next text operand without leading and trailing blanks and control
// characters.
Text TrimmedTextOperand();

// A program's file name on the host: false (and nothing else) when the name
// is empty, malformed or on a drive that does not exist.
bool HostPathOf(const Text& name, std::string& host, bool& exists, PathKind kind = PathKind::Plain);

// Opens the write file if it is not open; false with the error flag set.
bool OpenWriteFile();

void RegisterDirectoryRecipes(RecipeBook& book);
void RegisterAliasRecipes(RecipeBook& book);
void RegisterDialogRecipes(RecipeBook& book);

}  // namespace files
}  // namespace arbor
