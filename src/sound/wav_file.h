// WAV files: reading a RIFF/WAVE file into a sound's format and data, and
// writing a sound as one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "sound/sound.h"

namespace arbor {

struct WavRead {
  bool ok = false;
  SoundFormat format{};
  std::vector<std::uint8_t> data;  // PCM samples, or the format header then the compressed data
  std::size_t consumed = 0;        // to the end of the RIFF
};

// PCM rates are snapped to 11,025, 22,050 or 44,100 Hz (the samples are
// kept), channels to 1 or 2, bits to 8 or 16; other formats keep theirs.
WavRead ReadWavFile(std::span<const std::uint8_t> file);

std::vector<std::uint8_t> WriteWavFile(const SoundData& sound);
inline std::vector<std::uint8_t> WriteWavFile(const Sound& sound) { return WriteWavFile(*sound.Get()); }

// The file commands: read a sound (a WAV file, or else MPEG audio) at the
// read offset (the empty sound and the error flag when it cannot), write
// one at the write offset.
void LoadSoundFile(Sound& out);
void SaveWavFile(const Sound& sound);

}  // namespace arbor
