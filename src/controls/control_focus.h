// The keyboard among controls: the focus ring, runs of buttons and radio
// groups under the arrow keys, the default button, and the keys the player
// takes before the control with the focus sees them.
#pragma once

#include <cstdint>
#include <vector>

#include "controls/window_table.h"
#include "host/host.h"

namespace arbor {

// The record the focus moves to from the focus control (or the focus
// window) along its ring: forwards or backwards, -1 when none can take it.
std::int32_t NextFocus(const ControlsState& state, bool backwards);

// The members of the run a button or radio button belongs to, in ring
// order: consecutive push, default, icon and toggle buttons, or a radio group.
std::vector<std::int32_t> RunOf(const WindowTable& table, std::int32_t index);
// The member `step` (+1 or -1) away from `index`, wrapping and skipping
// disabled ones; `index` itself when none other can be reached.
std::int32_t StepInRun(const WindowTable& table, const std::vector<std::int32_t>& run, std::int32_t index,
                       int step);

// A press of a button as a click would make it.
void PressButton(std::int32_t index);

// The keys the player handles while it shows controls; true when the key
// was handled and the control with the focus must not see it.
bool ControlKeys(const HostEvent& key);

}  // namespace arbor
