// Up to four joysticks as programs read them: axes scaled to -1..+1 (Y
// up), a dead band against jitter, four buttons. Each joystick is asked at
// most once a tick; one that fails reads 0 and rests (joystick_rest.h).
#pragma once

#include <array>
#include <cstdint>

#include "comm/joystick_rest.h"
#include "host/joysticks.h"

namespace arbor {

struct JoystickEntry {
  std::array<std::int64_t, 3> raw{};  // the last positions taken
  std::array<bool, 3> taken{};        // a position was taken since the start or the last failure
  std::array<double, 3> value{};
  std::array<bool, 4> buttons{};
  JoystickGate gate;
};

struct JoystickState {
  std::array<JoystickEntry, kJoystickCount> sticks;
  void Reset() { *this = JoystickState{}; }
};

extern JoystickState g_joysticks;

// One axis read against its last taken position: whether the new position
// is taken, and the value it gives.
struct AxisTake {
  bool taken = false;
  std::int64_t raw = 0;
  double value = 0;
};
AxisTake TakeAxis(const JoystickAxis& axis, bool mirrored, const std::int64_t* last_raw);

// The joystick (0 to 3) as read in this tick, asking it first when the
// rule allows; null for other numbers.
const JoystickEntry* PolledJoystick(int index);

// First in each tick.
void JoystickTick();

}  // namespace arbor
