#include "comm/mixer_device.h"

#include <iterator>

namespace arbor {
namespace {

// Every volume starts at this value, the top of its 0..65535 range.
constexpr std::uint32_t kFull = 65535;
constexpr std::uint32_t kVolumeSteps = 64;

MixerControl Volume(std::uint32_t channels) {
  // A volume has 64 steps and one value per channel.
  MixerControl c{"Volume", 0, kControlVolume, kVolumeSteps, channels, 1, 0, kFull};
  c.values.assign(channels, kFull);
  return c;
}

MixerControl Mute(bool muted) {
  // A mute is one boolean value that covers every channel.
  MixerControl c{"Mute", 0, kControlMute, 0, 1, 1, 0, 1};
  c.values.assign(1, muted ? 1 : 0);
  return c;
}

// Recording takes one source at a time; the microphone at first.
MixerControl RecordingSource(const std::vector<std::string>& sources) {
  // The list has one channel and one 0/1 value per source, with "Microphone" as the only item set
  // to 1.
  MixerControl c{"Recording Source", 0, kControlMux, 0, 1, static_cast<std::uint32_t>(sources.size()), 0, 1};
  c.item_names = sources;
  c.values.assign(sources.size(), 0);
  for (std::size_t i = 0; i < sources.size(); ++i)
    if (sources[i] == "Microphone") c.values[i] = 1;
  return c;
}

struct SourceShape {
  const char* name;
  std::uint32_t type;
  std::uint32_t channels;
  bool muted;
};

// Line In and the microphone start muted on the playback side.
constexpr SourceShape kPlayback[] = {
    {"Wave", kLineWaveOut, 2, false},    {"SW Synth", kLineSynthesizer, 2, false},
    {"CD Audio", kLineCompactDisc, 2, false}, {"Line In", kLineLineIn, 2, true},
    {"Microphone", kLineMicrophone, 1, true},
};
constexpr SourceShape kRecording[] = {
    {"SW Synth", kLineSynthesizer, 2, false},
    {"CD Audio", kLineCompactDisc, 2, false},
    {"Line In", kLineLineIn, 2, false},
    {"Microphone", kLineMicrophone, 1, false},
};

MixerLine Destination(const char* name, int index, std::uint32_t type, int sources) {
  // The line id is 0xFFFF0000 plus the destination index. The source count goes into connections,
  // and first_source is filled in later by AddSources.
  MixerLine line{name, index, -1, 0xFFFF0000u + static_cast<std::uint32_t>(index), type, -1, 2, sources};
  return line;
}

void AddSources(MixerDevice& device, int destination, const SourceShape* shapes, int count, bool with_mute) {
  device.lines[static_cast<std::size_t>(destination)].first_source = static_cast<int>(device.lines.size());
  for (int s = 0; s < count; ++s) {
    const SourceShape& shape = shapes[s];
    // The line id packs the source index into the high 16 bits and the destination into the low
    // bits, so the recording microphone (source 3 of destination 1) gets 0x00030001.
    MixerLine line{shape.name, destination, s, static_cast<std::uint32_t>(s) << 16 | static_cast<std::uint32_t>(destination),
                   shape.type, -1, shape.channels, 0};
    line.controls.push_back(Volume(shape.channels));
    // Only playback sources get a mute.
    if (with_mute) line.controls.push_back(Mute(shape.muted));
    device.lines.push_back(std::move(line));
  }
}

}  // namespace

MixerDevice MakePlayerMixer() {
  MixerDevice device;
  device.name = "Arbor Mixer";
  device.destinations = 2;
  constexpr int kPlaybackCount = static_cast<int>(std::size(kPlayback));
  constexpr int kRecordingCount = static_cast<int>(std::size(kRecording));
  device.lines.push_back(Destination("Volume Control", 0, kLineSpeakers, kPlaybackCount));
  device.lines.back().controls = {Volume(2), Mute(false)};
  std::vector<std::string> recorded;
  for (const SourceShape& s : kRecording) recorded.push_back(s.name);
  device.lines.push_back(Destination("Recording Control", 1, kLineWaveIn, kRecordingCount));
  device.lines.back().controls = {Volume(2), RecordingSource(recorded)};
  AddSources(device, 0, kPlayback, kPlaybackCount, true);
  AddSources(device, 1, kRecording, kRecordingCount, false);
  // Numbering runs after every line exists, so ids follow list order: the speakers' volume is 1
  // and its mute is 2.
  std::uint32_t id = 1;
  for (MixerLine& line : device.lines)
    for (MixerControl& control : line.controls) control.id = id++;
  return device;
}

const MixerControl* FindControl(const MixerDevice& device, std::uint32_t component_type, std::uint32_t control_type) {
  for (const MixerLine& line : device.lines) {
    if (line.component_type != component_type) continue;
    for (const MixerControl& control : line.controls)
      if (control.type == control_type) return &control;
    // The search stops at the first line of the component type, so a later line of the same type
    // is never searched.
    return nullptr;
  }
  return nullptr;
}

}  // namespace arbor
