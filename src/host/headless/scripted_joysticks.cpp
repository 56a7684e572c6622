/*
 * Parses joy lines into JoystickActions and keeps the scripted joysticks' state. ParseJoystickLine
 * validates the words after "joy". Apply moves one stick's axis or button and connects it, or
 * resets the stick on unplug. Read reports a connected stick and counts every query.
 */
#include "host/headless/scripted_joysticks.h"

#include <charconv>
#include <sstream>

namespace arbor {
namespace {

bool Whole(const std::string& word, std::int64_t low, std::int64_t high, std::int64_t& out) {
  auto [ptr, ec] = std::from_chars(word.data(), word.data() + word.size(), out);
  return ec == std::errc() && ptr == word.data() + word.size() && out >= low && out <= high;
}

}  // namespace

bool ParseJoystickLine(const std::string& rest, JoystickAction& action, std::string& message) {
  std::istringstream in(rest);
  std::string number, what, a, b, extra;
  in >> number >> what >> a >> b >> extra;
  std::int64_t value;
  if (!Whole(number, 0, kJoystickCount - 1, value)) return message = "joy needs a joystick number 0 to 3", false;
  action.index = static_cast<int>(value);
  if (what == "unplug" && a.empty()) {
    action.what = JoystickAction::What::Unplug;
    return true;
  }
  if (what == "axis") {
    const std::string axes = "xyz";
    if (a.size() != 1 || axes.find(a[0]) == std::string::npos || !extra.empty() ||
        !Whole(b, 0, ScriptedJoysticks::kMaximum, action.position))
      return message = "joy axis needs x, y or z and a position 0 to 65535", false;
    action.what = JoystickAction::What::Axis;
    // The axis index is the letter's place in "xyz", so x is 0, y is 1 and z is 2.
    action.axis = static_cast<int>(axes.find(a[0]));
    return true;
  }
  if (what == "button") {
    if (!Whole(a, 1, 4, value) || (b != "down" && b != "up") || !extra.empty())
      return message = "joy button needs a button 1 to 4 and down or up", false;
    action.what = JoystickAction::What::Button;
    // Script buttons 1 to 4 become bits 0 to 3 of the button mask.
    action.button = static_cast<int>(value) - 1;
    action.down = b == "down";
    return true;
  }
  return message = "joy needs axis, button or unplug", false;
}

void ScriptedJoysticks::Apply(const JoystickAction& action) {
  if (!InRange(action.index)) return;
  Stick& stick = sticks_[static_cast<std::size_t>(action.index)];
  switch (action.what) {
    case JoystickAction::What::Unplug:
    {
      // Unplug restores a fresh stick that is disconnected, centred and has no buttons down, but
      // it keeps the read count so that Reads counts across unplugs.
      const int reads = stick.reads;
      stick = Stick{};
      stick.reads = reads;
      return;
    }
    case JoystickAction::What::Axis:
      stick.axes[static_cast<std::size_t>(action.axis) % 3] = action.position;
      break;
    case JoystickAction::What::Button:
      if (action.down) stick.buttons |= 1u << action.button;
      else stick.buttons &= ~(1u << action.button);
      break;
  }
  // Any axis or button line connects the stick, so its first joy line plugs it in.
  stick.connected = true;
}

bool ScriptedJoysticks::Read(int index, JoystickReading& out) {
  if (!InRange(index)) return false;
  Stick& stick = sticks_[static_cast<std::size_t>(index)];
  // The read is counted before the connection check, so queries of an unplugged stick count too.
  ++stick.reads;
  if (!stick.connected) return false;
  for (std::size_t a = 0; a < 3; ++a) out.axes[a] = {stick.axes[a], 0, kMaximum};
  out.buttons = stick.buttons;
  return true;
}

}  // namespace arbor
