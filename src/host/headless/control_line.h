// The input script's control lines: `TICK control N ACTION ...`, the user
// acting on the window control with id N.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "host/headless/control_action.h"

namespace arbor {

// Where a script line's comment starts (npos: none). A control line's
// quoted text may hold a '#'.
std::size_t ScriptCommentStart(std::string_view line);

// Parses what follows the word `control`; false with a message.
bool ParseControlLine(std::string_view rest, ControlAction& action, std::string& message);

}  // namespace arbor
