// The headless host's joysticks, moved by the script's joy lines. Each has
// axes 0 to 65535 (resting at 32767) and four buttons; a joystick is
// connected from its first line on, until an unplug line.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "host/joysticks.h"

namespace arbor {

struct JoystickAction {
  enum class What { Axis, Button, Unplug };
  int index = 0;  // 0 to 3
  What what = What::Axis;
  int axis = 0;   // 0 x, 1 y, 2 z
  std::int64_t position = 0;
  int button = 0;  // 0 to 3
  bool down = false;
};

// The words after "joy": "N axis x|y|z VALUE", "N button B down|up" or
// "N unplug"; false with a message when they are not one of these.
bool ParseJoystickLine(const std::string& rest, JoystickAction& action, std::string& message);

class ScriptedJoysticks : public Joysticks {
 public:
  static constexpr std::int64_t kMaximum = 65535;
  static constexpr std::int64_t kCentre = 32767;

  void Apply(const JoystickAction& action);
  bool Read(int index, JoystickReading& out) override;
  // How often joystick `index` was asked, answered or not (for tests).
  int Reads(int index) const { return InRange(index) ? sticks_[static_cast<std::size_t>(index)].reads : 0; }

 private:
  struct Stick {
    bool connected = false;
    std::array<std::int64_t, 3> axes{kCentre, kCentre, kCentre};
    std::uint32_t buttons = 0;
    int reads = 0;
  };
  static bool InRange(int index) { return index >= 0 && index < kJoystickCount; }
  std::array<Stick, kJoystickCount> sticks_;
};

}  // namespace arbor
