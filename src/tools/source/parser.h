// Source text to syntax tree.
#pragma once

#include <string_view>

#include "tools/source/ast.h"
#include "tools/source/source.h"

namespace arbor::source {

bool ParseSource(std::string_view text, const SourceFileReader& read_file, ProgramAst& program,
                 SourceError& error);

// Group number of a group name (REAL, TEXT, ...) or a decimal number.
bool ParseGroupName(std::string_view word, int& group);

}  // namespace arbor::source
