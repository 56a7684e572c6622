/*
 * Holds the program's position in the player's mixer in g_mixer and walks it through device,
 * destination, line, control and item. On first use EnsureOpen builds the device and opens it.
 * Each Select helper stores an index and then chooses the first valid entry one level down, so a
 * selection always resets everything beneath it. Values cross between the program's 0 to 1
 * fractions and a control's raw values through ControlFraction and ControlRawFor. Each write
 * recomputes the wave, music and CD output gains from the volume and mute controls.
 */
#include "comm/mixer.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "comm/name_lines.h"
#include "sound/output_gains.h"

namespace arbor {

MixerState g_mixer;

namespace {

// The comparison folds only ASCII letters, and names of different lengths never match.
bool SameName(std::string_view a, std::string_view b) {
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

std::vector<MixerLine>& Lines() { return g_mixer.device.lines; }

bool ValidLine(int index) { return index >= 0 && index < static_cast<int>(Lines().size()); }

// Null whenever g_mixer.line is out of range, including its unselected value -1.
MixerLine* CurrentLine() { return ValidLine(g_mixer.line) ? &Lines()[static_cast<std::size_t>(g_mixer.line)] : nullptr; }

MixerControl* CurrentControl() {
  MixerLine* line = CurrentLine();
  // A negative or too-large control index gives null.
  if (!line || g_mixer.control < 0 || g_mixer.control >= static_cast<int>(line->controls.size())) return nullptr;
  return &line->controls[static_cast<std::size_t>(g_mixer.control)];
}

// A control with several items starts at its first.
void SelectControlAt(int index) {
  g_mixer.control = index;
  const MixerControl* control = CurrentControl();
  if (!control) g_mixer.control = -1;
  // An out-of-range index is stored as -1. A list control starts at item 0, and any other control
  // has no item (-1).
  g_mixer.item = control && control->items > 1 ? 0 : -1;
}

void SelectLineAt(int index) {
  g_mixer.line = index;
  const MixerLine* line = CurrentLine();
  // The new line's first control is selected, or none if the line has no controls.
  SelectControlAt(line && !line->controls.empty() ? 0 : -1);
}

void SelectDestinationAt(int index) {
  // Destinations occupy the first lines of the device, so a destination's index is also its line
  // index, and selecting it makes it the current line.
  g_mixer.destination = index;
  SelectLineAt(index);
}

// Every selection below the device is reset here, but the channel is left as it was.
void OpenDevice(int index) {
  g_mixer.open = true;
  g_mixer.device_index = index;
  g_mixer.destination = g_mixer.line = g_mixer.control = g_mixer.item = -1;
  SelectDestinationAt(g_mixer.device.destinations > 0 ? 0 : -1);
}

// The device list is read, and the first device opened, on first use.
void EnsureOpen() {
  if (g_mixer.open) return;
  // Because open stays true afterwards, control values persist across later selections until
  // MixerState::Reset.
  g_mixer.device = MakePlayerMixer();
  OpenDevice(0);
}

// The source lines of the current destination: [first, end).
std::pair<int, int> CurrentSources() {
  // An invalid destination gives the empty range [0, 0).
  if (!ValidLine(g_mixer.destination)) return {0, 0};
  const MixerLine& d = Lines()[static_cast<std::size_t>(g_mixer.destination)];
  const int first = std::clamp(d.first_source, 0, static_cast<int>(Lines().size()));
  // Both ends are kept inside the line list. For the player's Volume Control, first_source 2 and
  // connections 5 give [2, 7).
  return {first, std::min(first + d.connections, static_cast<int>(Lines().size()))};
}

double Range(const MixerControl& c) {
  const double minimum = c.minimum;
  // The maximum is raised to at least minimum + 1, so Range is never 0 and nothing divides by
  // zero.
  const double maximum = std::max<double>(c.maximum, minimum + 1);
  return maximum - minimum;
}

// A control without steps moves by 1 raw unit. A volume of 0..65535 with 64 steps moves by about
// 1023.98.
double Step(const MixerControl& c) { return c.steps ? Range(c) / c.steps : 1.0; }

// Raw 32768 on a player volume gives 32768 / 1023.98 = 32.0008, which rounds to step 32.
double StepIndex(const MixerControl& c, std::uint32_t raw) { return std::nearbyint((raw - static_cast<double>(c.minimum)) / Step(c)); }

// The raw value of the current channel and item; false when the item is
// out of range.
bool ReadRaw(const MixerControl& c, std::uint32_t& raw) {
  std::uint32_t item = 0;
  if (c.items > 1) {
    if (g_mixer.item < 0 || static_cast<std::uint32_t>(g_mixer.item) >= c.items) return false;
    item = static_cast<std::uint32_t>(g_mixer.item);
  }
  // A channel at or beyond the control's count, such as kAllChannels, reads channel 0.
  raw = c.Value(g_mixer.channel < c.channels ? g_mixer.channel : 0, item);
  return true;
}

// A line's volume as a gain per side, 0 when muted.
StereoGain LineGain(std::uint32_t component_type) {
  const MixerDevice& device = g_mixer.device;
  // FindControl searches only the first line of the given type, so for the synthesizer the
  // playback line is used, not the recording one.
  const MixerControl* volume = FindControl(device, component_type, kControlVolume);
  const MixerControl* mute = FindControl(device, component_type, kControlMute);
  // Mute is checked first, and a muted line gives silence on both sides whatever its volume.
  if (mute && mute->Value(0, 0) != 0) return {0, 0};
  if (!volume) return {1, 1};
  const double full = std::max<double>(volume->maximum, 1);
  // A mono volume uses channel 0 for both sides.
  const std::uint32_t right = volume->channels > 1 ? 1 : 0;
  // Worked example: a volume of 32768 with a full value of 65535 gives a gain of about 0.5.
  return {volume->Value(0, 0) / full, volume->Value(right, 0) / full};
}

StereoGain Times(const StereoGain& a, const StereoGain& b) { return {a[0] * b[0], a[1] * b[1]}; }

void UpdateOutputGains() {
  const StereoGain master = LineGain(kLineSpeakers);
  // Each output's gain is its own line's gain multiplied, side by side, by the speakers' master
  // gain.
  g_output_gains.wave = Times(master, LineGain(kLineWaveOut));
  g_output_gains.music = Times(master, LineGain(kLineSynthesizer));
  g_output_gains.cd = Times(master, LineGain(kLineCompactDisc));
}

}  // namespace

double ControlFraction(const MixerControl& control, std::uint32_t raw) {
  if (control.Boolean()) return raw != 0 ? 1 : 0;
  // The raw value is snapped to its nearest step first, so raw 32768 on a player volume gives 32 ×
  // 1023.98 / 65535 = 0.5.
  return StepIndex(control, raw) * Step(control) / Range(control);
}

bool ControlRawFor(const MixerControl& control, double fraction, const std::uint32_t* current, std::uint32_t& raw) {
  // NaN counts as 0, and anything outside 0 to 1 is clamped.
  const double value = std::isnan(fraction) ? 0 : std::clamp(fraction, 0.0, 1.0);
  if (control.Boolean()) {
    raw = value >= 0.5 ? 1 : 0;
    return true;
  }
  // For the player volume this is fraction × 64 rounded, so 0.5 gives step 32.
  const double index = std::nearbyint(value * Range(control) / Step(control));
  // An unreadable value never equals a step, so it is always written.
  const double now = current ? StepIndex(control, *current) : double{0x7FFFFFFF};
  if (index == now) return false;
  // Step 32 writes round(32767.5) = 32768, since nearbyint under the default mode rounds halves to
  // even.
  const double written = std::nearbyint(index * Step(control) + control.minimum);
  // The result is clamped to the control's bounds before narrowing to 32 bits.
  raw = static_cast<std::uint32_t>(std::clamp<double>(written, control.minimum, std::max(control.minimum, control.maximum)));
  return true;
}

void SelectMixerDevice(std::string_view name) {
  EnsureOpen();
  // The search runs from the last name down; a name no device has opens
  // the first.
  const std::vector<std::string> names{g_mixer.device.name};
  int found = static_cast<int>(names.size()) - 1;
  while (found > 0 && !SameName(names[static_cast<std::size_t>(found)], name)) --found;
  // Every call reopens a device, so all selections below it reset even when the named device is
  // already open.
  OpenDevice(std::max(found, 0));
}

void SelectMixerDestination(std::string_view name) {
  EnsureOpen();
  // Only the destination lines are searched, and the first name that matches wins.
  for (int d = 0; d < g_mixer.device.destinations && ValidLine(d); ++d)
    if (SameName(Lines()[static_cast<std::size_t>(d)].name, name)) return SelectDestinationAt(d);
}

void SelectMixerSource(std::string_view name) {
  EnsureOpen();
  const auto [first, end] = CurrentSources();
  // Only the sources of the current destination are searched; the destination stays selected.
  for (int s = first; s < end; ++s)
    if (SameName(Lines()[static_cast<std::size_t>(s)].name, name)) return SelectLineAt(s);
}

void SelectMixerLineType(std::uint32_t component_type) {
  EnsureOpen();
  // Lines are searched in list order, so the first line of the type is chosen: for the synthesizer
  // that is the playback source at index 3.
  for (int i = 0; ValidLine(i); ++i) {
    const MixerLine& line = Lines()[static_cast<std::size_t>(i)];
    if (line.component_type != component_type) continue;
    // The line's destination is selected first, then the line itself if it is a source. This
    // leaves both levels consistent.
    SelectDestinationAt(line.destination);
    if (line.source >= 0) SelectLineAt(i);
    return;
  }
}

void SelectMixerControl(std::string_view name) {
  EnsureOpen();
  const MixerLine* line = CurrentLine();
  if (!line) return;
  for (std::size_t c = 0; c < line->controls.size(); ++c)
    if (SameName(line->controls[c].name, name)) return SelectControlAt(static_cast<int>(c));
}

void SelectMixerControlType(std::uint32_t control_type) {
  EnsureOpen();
  const MixerLine* line = CurrentLine();
  if (!line) return;
  for (std::size_t c = 0; c < line->controls.size(); ++c)
    if (line->controls[c].type == control_type) return SelectControlAt(static_cast<int>(c));
}

void SelectMixerItem(std::string_view name) {
  EnsureOpen();
  const MixerControl* control = CurrentControl();
  // Only list controls have items to select.
  if (!control || control->items < 2) return;
  for (std::size_t i = 0; i < control->item_names.size(); ++i)
    if (SameName(control->item_names[i], name)) g_mixer.item = static_cast<int>(i);
}

void SetMixerChannel(std::uint32_t channel) {
  EnsureOpen();
  // No check is made here; any value at or above the control's channel count later means all
  // channels.
  g_mixer.channel = channel;
}

std::string MixerDeviceNames() {
  EnsureOpen();
  // The player mixer is the only device, so the list is its one name.
  return g_mixer.device.name;
}

std::string MixerDestinationNames() {
  EnsureOpen();
  std::vector<std::string> names;
  for (int d = 0; d < g_mixer.device.destinations && ValidLine(d); ++d) names.push_back(Lines()[static_cast<std::size_t>(d)].name);
  return JoinLines(names);
}

std::string MixerSourceNames() {
  EnsureOpen();
  std::vector<std::string> names;
  const auto [first, end] = CurrentSources();
  for (int s = first; s < end; ++s) names.push_back(Lines()[static_cast<std::size_t>(s)].name);
  return JoinLines(names);
}

std::string MixerControlNames() {
  EnsureOpen();
  std::vector<std::string> names;
  if (const MixerLine* line = CurrentLine())
    for (const MixerControl& c : line->controls) names.push_back(c.name);
  return JoinLines(names);
}

std::string MixerItemNames() {
  EnsureOpen();
  const MixerControl* control = CurrentControl();
  // Empty unless the current control is a list.
  return control && control->items > 1 ? JoinLines(control->item_names) : std::string();
}

std::uint32_t MixerLineType() {
  EnsureOpen();
  const MixerLine* line = CurrentLine();
  return line ? line->component_type : 0;
}

std::uint32_t MixerControlType() {
  EnsureOpen();
  const MixerControl* control = CurrentControl();
  return control ? control->type : 0;
}

std::uint32_t MixerChannelCount() {
  EnsureOpen();
  const MixerControl* control = CurrentControl();
  return control ? control->channels : 0;
}

double MixerValue() {
  EnsureOpen();
  const MixerControl* control = CurrentControl();
  std::uint32_t raw;
  // No control, or an item out of range, reads 0.
  if (!control || !ReadRaw(*control, raw)) return 0;
  return ControlFraction(*control, raw);
}

void SetMixerValue(double value) {
  EnsureOpen();
  MixerControl* control = CurrentControl();
  if (!control) return;
  std::uint32_t item = 0;
  if (control->items > 1) {
    // With a list control but no valid item, nothing is written.
    if (g_mixer.item < 0 || static_cast<std::uint32_t>(g_mixer.item) >= control->items) return;
    item = static_cast<std::uint32_t>(g_mixer.item);
  }
  std::uint32_t current, raw;
  const bool readable = ReadRaw(*control, current);
  // When the value already stands at the requested step, nothing is written and the gains are not
  // recomputed.
  if (!ControlRawFor(*control, value, readable ? &current : nullptr, raw)) return;
  // A list chooses one item: choosing clears the others, and an item is
  // never cleared by itself.
  const bool single_select = control->Boolean() && control->List() && control->items > 1;
  // Setting 0 on an item of a single-select list is ignored. For example, the recording source
  // stays on the microphone.
  if (single_select && raw == 0) return;
  // For a single-select list, every item on that channel is zeroed before the chosen one is set,
  // which keeps exactly one item on.
  auto write = [&](std::uint32_t channel) {
    if (single_select)
      for (std::uint32_t i = 0; i < control->items; ++i) control->Value(channel, i) = 0;
    control->Value(channel, item) = raw;
  };
  // A channel at or beyond the count, such as the default kAllChannels, writes every channel.
  if (g_mixer.channel >= control->channels) {
    for (std::uint32_t c = 0; c < control->channels; ++c) write(c);
  } else {
    write(g_mixer.channel);
  }
  // The gains are recomputed after any write, even when the control does not affect them.
  UpdateOutputGains();
}

}  // namespace arbor
