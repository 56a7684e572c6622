// Helpers for codec tests: sox and lame, run at test time to write
// compressed files of a tone and to decode them for reference.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "sound/sound_ops.h"
#include "sound/wav_file.h"

namespace arbor::test {

inline bool HaveTool(const std::string& name) {
  return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

// Runs a command line whose paths come from a TempDir (no spaces).
inline bool Run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

inline std::vector<std::uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// 16-bit little-endian samples of a raw file.
inline std::vector<std::int16_t> RawSamples(const std::string& path) {
  const std::vector<std::uint8_t> bytes = ReadBytes(path);
  std::vector<std::int16_t> out;
  for (std::size_t at = 0; at + 1 < bytes.size(); at += 2)
    out.push_back(static_cast<std::int16_t>(bytes[at] | (bytes[at + 1] << 8)));
  return out;
}

// A sound as LoadSoundFile makes it of what a reader gave.
inline Sound SoundOf(const WavRead& read) {
  Sound sound = MakePcmSound(read.format.rate, read.format.channels, read.format.bits, read.data);
  sound->FormatTag = read.format.format_tag;
  sound->HeaderSize = read.format.header_size;
  return sound;
}

}  // namespace arbor::test
