// The input script's control lines: `TICK control N ACTION ...`, the user
// acting on the window control (or dialog window) with id N, and its find
// lines: `TICK find ...`, the user in the find dialog.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "host/headless/control_action.h"

namespace arbor {

// Where a script line's comment starts (npos: none). A control line's
// or find line's quoted text may hold a '#'.
std::size_t ScriptCommentStart(std::string_view line);

// Parses what follows the word `control`; false with a message.
bool ParseControlLine(std::string_view rest, ControlAction& action, std::string& message);
// Parses what follows the word `find`; false with a message.
bool ParseFindLine(std::string_view rest, ControlAction& action, std::string& message);

}  // namespace arbor
