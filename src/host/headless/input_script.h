// Scripted input for the headless host: one event per line, at the tick
// given first on the line; '#' starts a comment.
//
//   TICK key VK          key down (VK: a Windows virtual-key code, decimal)
//   TICK key VK up       key up
//   TICK key ext VK [up] an extended key (the grey keys, right Control ...)
//   TICK char TEXT       characters typed (the rest of the line, UTF-8)
//   TICK mouse X Y       the pointer moves to client pixel (X, Y)
//   TICK button left|right down|up|click|double
//   TICK resize W H      the user gives the window a client area of W x H
//   TICK close           the user closes the main window
//   TICK dialog PATH     the answer to a file dialog: the file PATH (the rest
//                        of the line; relative to the working directory)
//   TICK dialog cancel   the answer to a file dialog: cancelled
// A file dialog takes the first answer not yet used if its tick has come;
// otherwise (or when there is none left) the dialog is cancelled.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/host.h"

namespace arbor {

struct ScriptedEvent {
  std::uint64_t tick;
  HostEvent event;
  // A file dialog's answer rather than an event: a path, or a cancel.
  bool dialog = false;
  bool cancel = false;
  std::string path;
};

// Parses a script; false with "line N: message" on an error.
bool ParseInputScript(std::string_view text, std::vector<ScriptedEvent>& events, std::string& error);

}  // namespace arbor
