// When a joystick may be asked for its state: at most once a tick, and not
// for 90 ticks after it failed to answer. A pure rule; the tick and the
// reads apply it.
#pragma once

namespace arbor {

inline constexpr int kJoystickRestTicks = 90;

struct JoystickGate {
  bool read_this_tick = false;
  int rest_ticks = 0;  // ticks before a joystick that failed is asked again

  friend bool operator==(const JoystickGate&, const JoystickGate&) = default;
};

enum class JoystickEvent {
  Tick,    // a new tick began
  Read,    // it was asked and answered
  Failed,  // it was asked and did not answer
};

constexpr bool MayAsk(const JoystickGate& gate) { return !gate.read_this_tick && gate.rest_ticks == 0; }

constexpr JoystickGate NextGate(const JoystickGate& gate, JoystickEvent event) {
  switch (event) {
    case JoystickEvent::Tick:
      return {false, gate.rest_ticks > 0 ? gate.rest_ticks - 1 : 0};
    case JoystickEvent::Read:
      return {true, 0};
    case JoystickEvent::Failed:
      return {true, kJoystickRestTicks};
  }
  return gate;
}

}  // namespace arbor
