// The mixer as programs navigate it: a device, a destination line, a
// source line, a control, a channel and an item, each selected by name (or
// by type), and the current control's value as a fraction 0 to 1. The
// device is the player's own (mixer_device.h): its volumes and mutes set
// the gains of the player's wave output, music and CD.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "comm/mixer_device.h"

namespace arbor {

inline constexpr std::uint32_t kAllChannels = 0xFFFFFFFF;

struct MixerState {
  bool open = false;  // opened on first use, then kept
  MixerDevice device;
  int device_index = -1;
  int destination = -1;  // line index of the current destination
  int line = -1;         // line index of the current line (the destination or one of its sources)
  int control = -1;      // index into the current line's controls
  std::uint32_t channel = kAllChannels;  // at or above the channel count: all channels
  int item = -1;

  void Reset() { *this = MixerState{}; }
};

extern MixerState g_mixer;

// Selections; a name or type the mixer does not have leaves the selection
// as it was (a device name: the first device). Names compare without
// regard to ASCII case.
void SelectMixerDevice(std::string_view name);
void SelectMixerDestination(std::string_view name);
void SelectMixerSource(std::string_view name);
void SelectMixerLineType(std::uint32_t component_type);
void SelectMixerControl(std::string_view name);
void SelectMixerControlType(std::uint32_t control_type);
void SelectMixerItem(std::string_view name);
void SetMixerChannel(std::uint32_t channel);

// The names of each level, one per line (CR LF between them); empty
// without a selection there.
std::string MixerDeviceNames();
std::string MixerDestinationNames();
std::string MixerSourceNames();
std::string MixerControlNames();
std::string MixerItemNames();

// The current line's component type, the current control's type and
// channel count; 0 without one.
std::uint32_t MixerLineType();
std::uint32_t MixerControlType();
std::uint32_t MixerChannelCount();

// The current control's value of the current channel and item.
double MixerValue();
void SetMixerValue(double value);

// The value arithmetic of one control, on its raw values.
double ControlFraction(const MixerControl& control, std::uint32_t raw);
// The raw value a fraction writes, or false when the control already
// stands at that step (nothing is written then). `current` is the raw
// value read before, absent when it could not be read.
bool ControlRawFor(const MixerControl& control, double fraction, const std::uint32_t* current, std::uint32_t& raw);

}  // namespace arbor
