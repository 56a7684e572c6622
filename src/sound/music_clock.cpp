#include <memory>

#include "sound/midi_file.h"
#include "sound/sequencer.h"

namespace arbor {

// The tempo map of the music's own file; a music whose events do not read
// is never handed to the device.
bool MusicClockOf(const MusicData& music, MusicClock& clock) {
  if (music.Size <= 0 || !music.Data) return false;
  std::optional<MidiTiming> timing = MidiTiming::Build({music.Data, static_cast<std::size_t>(music.Size)});
  if (!timing) return false;
  auto shared = std::make_shared<const MidiTiming>(std::move(*timing));
  clock.to_ms = [shared](std::uint64_t tick) { return shared->TicksToMs(tick); };
  clock.to_ticks = [shared](double ms) { return shared->MsToTicks(ms); };
  clock.length_ms = shared->LengthMs();
  return true;
}

}  // namespace arbor
