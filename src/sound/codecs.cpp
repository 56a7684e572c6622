#include "sound/codecs.h"

namespace arbor {

// No codecs yet.
bool DecodeSound(const SoundData&, DecodedPcm&) { return false; }

}  // namespace arbor
