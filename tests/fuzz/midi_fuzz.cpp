// libFuzzer target: any bytes given to the music file reader are a music
// of some length or a failure; a music whose timing builds converts ticks
// to milliseconds and back without leaving its tick.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "sound/midi_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> file(data, size);
  const arbor::MusicFileRead read = arbor::ReadMusicFile(file);
  if (read.ok && (read.consumed > size || read.consumed < 17)) std::abort();
  const std::optional<arbor::MidiTiming> timing = arbor::MidiTiming::Build(file);
  if (!timing) return 0;
  if (!read.ok) std::abort();
  const std::uint64_t last = timing->LastTick();
  double before = 0;
  for (std::uint64_t tick : {std::uint64_t{0}, last / 3, last / 2, last}) {
    const double ms = timing->TicksToMs(tick);
    if (!std::isfinite(ms) || ms < before) std::abort();
    before = ms;
    const std::uint64_t back = timing->MsToTicks(ms);
    if (tick < (std::uint64_t{1} << 32) && (back + 1 < tick || back > tick + 1)) std::abort();
  }
  if (timing->LengthMs() != timing->TicksToMs(last)) std::abort();
  return 0;
}
