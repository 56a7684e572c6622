// The text console: the program's standard streams, in UTF-8 on this side
// and in the active code page on the program's.
#pragma once

#include <cstdint>
#include <string>

#include "values/text.h"

namespace arbor {

struct ConsoleState {
  bool ConsoleMode = false;
  std::string pending_input;  // read from standard input, not yet taken
  bool input_ended = false;
  bool warn_when_off = false;  // --warnings: say once that console use while off does nothing
  bool warned = false;
  void Reset() { *this = ConsoleState{}; }
};

extern ConsoleState g_console;

void ToggleConsole();                // boolean operand: on or off
void ConsoleWrite();                 // text operand, to standard output
void ConsoleWriteError();            // text operand, to standard error
void ConsoleRead(Text& out);         // a line from standard input
std::uint8_t ConsoleModeOn();

}  // namespace arbor
