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
// find line's or answer line's quoted text may hold a '#'.
std::size_t ScriptCommentStart(std::string_view line);

// Parses what follows the word `control`; false with a message.
bool ParseControlLine(std::string_view rest, ControlAction& action, std::string& message);
// Parses what follows the word `find`; false with a message.
bool ParseFindLine(std::string_view rest, ControlAction& action, std::string& message);

// An answer to a message box or the input dialog: a button's code (1-7;
// cancel is 2), or a text typed into the input dialog before OK.
struct DialogAnswer {
  int button = 0;  // 0: the text
  std::string text;
};
// Parses what follows the word `answer`; false with a message.
bool ParseAnswerLine(std::string_view rest, DialogAnswer& answer, std::string& message);

}  // namespace arbor
