// The player's own mixer device: the shape of a sound card's mixer as
// programs expect it (two destinations, their sources, volume, mute and a
// recording-source list), with the type numbers they compare. Its values
// scale the player's own outputs; the system's mixer is never touched.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace arbor {

// Component types of lines.
inline constexpr std::uint32_t kLineSpeakers = 0x0004;      // a destination: what is heard
inline constexpr std::uint32_t kLineWaveIn = 0x0007;        // a destination: what is recorded
inline constexpr std::uint32_t kLineLineIn = 0x1002;
inline constexpr std::uint32_t kLineMicrophone = 0x1003;
inline constexpr std::uint32_t kLineSynthesizer = 0x1004;
inline constexpr std::uint32_t kLineCompactDisc = 0x1005;
inline constexpr std::uint32_t kLineWaveOut = 0x1008;

// Control types: class, units and an index, as programs compare them.
inline constexpr std::uint32_t kControlVolume = 0x50030001;  // fader, unsigned
inline constexpr std::uint32_t kControlMute = 0x20010002;    // switch, boolean
inline constexpr std::uint32_t kControlMux = 0x70010001;     // single-select list, boolean
inline constexpr std::uint32_t kUnitsMask = 0x00FF0000;
inline constexpr std::uint32_t kUnitsBoolean = 0x00010000;
inline constexpr std::uint32_t kClassMask = 0xF0000000;
inline constexpr std::uint32_t kClassList = 0x70000000;

struct MixerControl {
  std::string name;
  std::uint32_t id = 0;
  std::uint32_t type = 0;
  std::uint32_t steps = 0;
  std::uint32_t channels = 1;  // 1: uniform, one value for all channels
  std::uint32_t items = 1;     // more than 1: a list, one value per item
  std::uint32_t minimum = 0, maximum = 0;
  std::vector<std::string> item_names;
  std::vector<std::uint32_t> values;  // channels x items, by channel then item

  bool Boolean() const { return (type & kUnitsMask) == kUnitsBoolean; }
  bool List() const { return (type & kClassMask) == kClassList; }
  std::uint32_t& Value(std::uint32_t channel, std::uint32_t item) { return values[channel * items + item]; }
  std::uint32_t Value(std::uint32_t channel, std::uint32_t item) const { return values[channel * items + item]; }
};

struct MixerLine {
  std::string name;
  int destination = 0;
  int source = -1;  // -1: the destination itself
  std::uint32_t line_id = 0;
  std::uint32_t component_type = 0;
  int first_source = -1;  // destinations: the index of their first source line
  std::uint32_t channels = 1;
  int connections = 0;  // destinations: how many sources they have
  std::vector<MixerControl> controls;
};

struct MixerDevice {
  std::string name;
  std::vector<MixerLine> lines;  // the destinations first, then the sources of each in turn
  int destinations = 0;
};

// The device as it is when a run starts: every volume full and the
// players' lines heard, the inputs muted, the microphone recorded.
MixerDevice MakePlayerMixer();

// The line of this component type's volume or mute control, or null.
const MixerControl* FindControl(const MixerDevice& device, std::uint32_t component_type, std::uint32_t control_type);

}  // namespace arbor
