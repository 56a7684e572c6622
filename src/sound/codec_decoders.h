// The two decoders behind DecodeSound; each takes a checked format header
// and the compressed bytes behind it.
#pragma once

#include <cstdint>
#include <span>

#include "sound/codecs.h"

namespace arbor::codecs {

// libsndfile over a RIFF/WAVE made in memory of the header and the data.
bool DecodeWave(std::span<const std::uint8_t> header, std::span<const std::uint8_t> data, DecodedPcm& out);

// libmpg123 fed the data; the stream's own frame headers give the format.
bool DecodeMpeg(std::span<const std::uint8_t> data, DecodedPcm& out);

}  // namespace arbor::codecs
