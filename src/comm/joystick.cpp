/*
 * Keeps one entry per joystick in the global g_joysticks and fills it only when a program reads
 * it. PolledJoystick consults the gate from joystick_rest.h, Ask reads the host and turns each
 * axis through TakeAxis into a value rounded to thousandths, and JoystickTick advances every gate
 * at the start of a tick. A failed read clears the entry and starts the rest period.
 */
#include "comm/joystick.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "host/host.h"
#include "interp/waits.h"

namespace arbor {

JoystickState g_joysticks;

// Worked example for 0..65535 (range 65536): position 0 gives -1, 32768 gives 0, and 65535 gives
// 65534/65536, which rounds to 1.
AxisTake TakeAxis(const JoystickAxis& axis, bool mirrored, const std::int64_t* last_raw) {
  const std::int64_t minimum = axis.minimum, maximum = axis.maximum;
  const std::int64_t range = maximum - minimum + 1;
  // An axis of at most two positions reads 0 and counts as taken, so its remembered raw position
  // becomes 0.
  if (range <= 2) return {true, 0, 0};
  const std::int64_t position = std::clamp(axis.position, minimum, maximum);
  // Jitter of a few parts in a thousand is not a move.
  if (last_raw && std::abs(position - *last_raw) <= range / 512) return {false, *last_raw, 0};
  // This is twice the offset from the centre, so dividing by the range gives -1 at the minimum;
  // mirroring flips the sign so that axis reads +1 at its minimum.
  const double centred = mirrored ? static_cast<double>(minimum - 2 * position + maximum + 1)
                                  : static_cast<double>(2 * position - minimum - maximum - 1);
  const double value = std::nearbyint(centred / static_cast<double>(range) * 1000) / 1000;
  return {true, position, value + 0.0};  // never -0
}

namespace {

void Ask(int index, JoystickEntry& stick) {
  JoystickReading reading;
  Host* host = CurrentHost();
  if (!host || !host->Joysticks().Read(index, reading)) {
    // Clearing the whole entry zeroes the values and buttons and drops the taken flags, so the
    // next good reading is taken without the dead band.
    stick = JoystickEntry{};
    stick.gate = NextGate(stick.gate, JoystickEvent::Failed);
    return;
  }
  stick.gate = NextGate(stick.gate, JoystickEvent::Read);
  for (std::size_t a = 0; a < 3; ++a) {
    // The first reading is taken whatever it is: the dead band filters
    // jitter between readings, not the position the stick starts at.
    const AxisTake take = TakeAxis(reading.axes[a], a == 1, stick.taken[a] ? &stick.raw[a] : nullptr);
    if (!take.taken) continue;
    stick.raw[a] = take.raw;
    stick.value[a] = take.value;
    stick.taken[a] = true;
  }
  // Bits 0 to 3 of the reading become the four buttons.
  for (std::size_t b = 0; b < 4; ++b) stick.buttons[b] = (reading.buttons >> b & 1) != 0;
}

}  // namespace

const JoystickEntry* PolledJoystick(int index) {
  if (index < 0 || index >= kJoystickCount) return nullptr;
  JoystickEntry& stick = g_joysticks.sticks[static_cast<std::size_t>(index)];
  // A stick that may not be asked still returns its entry, so repeated reads in one tick see the
  // same values and a resting stick reads zeros.
  if (MayAsk(stick.gate)) Ask(index, stick);
  return &stick;
}

void JoystickTick() {
  // Each tick clears read_this_tick and counts a rest period down by one, stopping at 0.
  for (JoystickEntry& stick : g_joysticks.sticks) stick.gate = NextGate(stick.gate, JoystickEvent::Tick);
}

}  // namespace arbor
