// Sounds as shared blocks. Blocks made from the program image point at
// their data in place and are never freed.
#pragma once

#include <cstdint>

#include "values/shared_block.h"

namespace arbor {

inline constexpr std::int32_t kFormatPcm = 1;
// A non-PCM sound starts with the wave format record: 18 bytes and extras.
inline constexpr std::int32_t kWaveFormatSize = 18;

struct SoundData {
  std::uint32_t RefCount;
  std::int32_t Size;  // bytes of Data, format header included
  std::int32_t SamplesPerSecond;
  std::int32_t FormatTag;
  std::int32_t Channels;
  std::int32_t BitsPerSample;
  std::int32_t HeaderSize;  // 0 for PCM
  const std::uint8_t* Data;

  static SoundData* Empty();
  static void Destroy(SoundData* data);
};
using Sound = SharedHandle<SoundData>;

struct SoundFormat {
  std::int32_t rate;
  std::int32_t format_tag;
  std::int32_t channels;
  std::int32_t bits;
  std::int32_t header_size;
};
Sound MakeImageSound(const SoundFormat& format, const std::uint8_t* data, std::int32_t size);

}  // namespace arbor
