#include "sound/sequencer.h"

namespace arbor {

// Until the MIDI reader lands, no music plays.
bool MusicClockOf(const MusicData&, MusicClock&) { return false; }

}  // namespace arbor
