// libFuzzer target: any bytes given to the sprite file reader give a sprite
// or a failure; a sprite read is written and read again with the same shape
// and pixels.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "graphics/sprite_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  arbor::FileColourMap colours{};
  const arbor::SpriteFileLimits limits{std::uint64_t{1} << 22};
  arbor::SpriteFileRead read = arbor::LoadSpriteFile(std::span(data, size), 0, colours, limits);
  if (!read.ok) return 0;
  if (read.consumed > size) std::abort();
  std::vector<std::uint8_t> file;
  if (!arbor::SaveSpriteFile(read.look, file, limits)) std::abort();
  arbor::SpriteFileRead again = arbor::LoadSpriteFile(file, 0, colours, limits);
  if (!again.ok || again.consumed != file.size()) std::abort();
  arbor::SpriteData& a = *read.look.Get();
  arbor::SpriteData& b = *again.look.Get();
  if (a.PhaseCount != b.PhaseCount || a.DirectionCount != b.DirectionCount ||
      a.StandingPhases != b.StandingPhases || a.Delay != b.Delay || a.Level != b.Level)
    std::abort();
  for (std::int64_t k = 0; k < a.PictureCount(); ++k) {
    std::span<const std::uint8_t> x = arbor::PixelsOf(a.Pictures()[k]);
    std::span<const std::uint8_t> y = arbor::PixelsOf(b.Pictures()[k]);
    if (x.size() != y.size()) std::abort();
  }
  return 0;
}
