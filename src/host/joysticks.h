// Joysticks as the core sees them: up to four, each read on demand. The
// core keeps the dead band, the scaling and the rest after a failure; a
// host only reports positions in the ranges it gives.
//
// Threads: every method is called on the interpreter thread.
#pragma once

#include <array>
#include <cstdint>

namespace arbor {

inline constexpr int kJoystickCount = 4;

struct JoystickAxis {
  std::int64_t position = 0;
  std::int64_t minimum = 0, maximum = 0;  // equal: the stick has no such axis
};

struct JoystickReading {
  std::array<JoystickAxis, 3> axes;  // x, y (growing downwards), z
  std::uint32_t buttons = 0;         // bit 0: button 1
};

class Joysticks {
 public:
  virtual ~Joysticks() = default;
  // The state of joystick `index` (0 to 3) now; false when it is not
  // connected or cannot be read.
  virtual bool Read(int index, JoystickReading& out) = 0;
};

// No joysticks at all: every read fails.
class NoJoysticks : public Joysticks {
 public:
  bool Read(int, JoystickReading&) override { return false; }
};

}  // namespace arbor
