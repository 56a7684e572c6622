// The language reference, made from the compiler's own tables (the element
// names and the recipes), so that it cannot drift from what the player does.
#pragma once

#include <string>
#include <string_view>

namespace arbor {

// The whole reference as Markdown: every instruction with its id, what it
// is (a command, a function of a kind), its operands with their kinds and
// defaults, and a line on what it does.
std::string InstructionReference();

// One instruction's entry, found by name as source finds it; empty when no
// instruction has the name.
std::string InstructionEntry(std::string_view name);

}  // namespace arbor
