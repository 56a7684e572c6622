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
//   TICK answer BUTTON   the answer to a message box: the button pressed, a
//                        code 1 to 7 or ok, cancel, abort, retry, ignore,
//                        yes, no
//   TICK answer "TEXT"   the answer to the input dialog: TEXT typed, then OK
//                        (escapes as for control text)
//   TICK answer cancel   the input dialog cancelled (ok: OK with the text
//                        as it was)
//   TICK control N click          the user clicks the window control with id N
//   TICK control N double         double-clicks it
//   TICK control N text "TEXT"    replaces its text (escapes \" \\ \n \r \t; a
//                                 '#' inside the quotes is text)
//   TICK control N select K       selects item K (-1: none)
//   TICK control N check 0|1|2    clicks it into that state
//   TICK control N scroll TYPE [POS]
//                                 scrolls it: TYPE lineup (or left), linedown (or
//                                 right), pageup, pagedown, top, bottom, endscroll,
//                                 or thumbposition POS, thumbtrack POS
//   TICK control N focus          gives it the focus
//   TICK control N close          clicks the close button of the dialog window
//                                 with id N (the window only reports it)
//   TICK find "TEXT" [case] [word]
//                                 in the open find dialog: types TEXT (escapes
//                                 as for text), sets "match case" and "whole
//                                 word" on as named (off when not), presses
//                                 Find next; the dialog then goes away
//   TICK find cancel              cancels the open find dialog
//   TICK joy N axis x|y|z VALUE   moves an axis of joystick N (0 to 3) to
//                                 VALUE, 0 to 65535 (32767: the middle; y
//                                 grows downwards)
//   TICK joy N button B down|up   presses or lets go of its button B (1 to 4)
//   TICK joy N unplug             disconnects it
// A joystick is connected from the tick of its first joy line on (until an
// unplug), resting in the middle with no button down; joysticks the script
// never names are not connected.
// A file dialog takes the first dialog line not yet used if its tick has
// come; otherwise (or when there is none left) the dialog is cancelled.
// Message boxes and the input dialog take answer lines the same way; without
// one the default button is pressed (the input dialog: OK with its initial
// text), and so it is when the answer names a button the box does not have
// or gives a message box a text. A control
// line acts on the newest live control with id N (0 to 2147483647); on no
// control, a hidden or disabled one, one in a disabled window, or one that
// cannot take the action, it does nothing. A find line with no find dialog
// open does nothing.
//
// While the player has controls, a key down of Tab (9), Enter (13), Escape
// (27), an arrow (37 to 40), F (70) or F3 (114) is held back for it: the
// event carries a key serial, and the focused widget sees the key only if
// the player gives it back.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/headless/control_action.h"
#include "host/headless/control_line.h"
#include "host/headless/scripted_joysticks.h"
#include "host/host.h"

namespace arbor {

struct ScriptedEvent {
  std::uint64_t tick;
  HostEvent event;
  // A file dialog's answer rather than an event: a path, or a cancel.
  bool dialog = false;
  bool cancel = false;
  std::string path;
  // A message box's or the input dialog's answer rather than an event.
  bool answer = false;
  DialogAnswer reply;
  // A user's action on a window control rather than an event.
  bool control = false;
  ControlAction action;
  // A joystick's move rather than an event.
  bool joystick = false;
  JoystickAction joy;
};

// Parses a script; false with "line N: message" on an error.
bool ParseInputScript(std::string_view text, std::vector<ScriptedEvent>& events, std::string& error);

}  // namespace arbor
