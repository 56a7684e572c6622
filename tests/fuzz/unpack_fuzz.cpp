// libFuzzer target for the unpackers. The first bytes choose a pixel count
// and row width; the rest is the packed stream, given to the tile unpacker
// with a destination of exactly that count, and to the resource unpacker.
// The same bytes taken as pixels must pack and unpack back to themselves.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

#include "graphics/palette.h"
#include "graphics/tile_packer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const std::size_t count = (data[0] | (data[1] << 8)) % 8192;
  const std::size_t width = data[2];
  const std::span<const std::uint8_t> stream(data + 3, size - 3);

  // Heap blocks of exact sizes, so that the sanitizer sees any step outside.
  auto dest = std::make_unique<std::uint8_t[]>(count);
  const arbor::TileUnpackResult result = arbor::TileUnpack(std::span(dest.get(), count), stream, count, width);
  if (result.consumed > stream.size()) std::abort();
  auto resource = std::make_unique<std::uint8_t[]>(count);
  if (arbor::UnpackResource(stream, std::span(resource.get(), count)) > count) std::abort();

  const std::vector<std::uint8_t> packed = arbor::TilePack(stream, width);
  auto back = std::make_unique<std::uint8_t[]>(stream.size());
  const arbor::TileUnpackResult again =
      arbor::TileUnpack(std::span(back.get(), stream.size()), packed, stream.size(), width);
  if (!again.ok || again.consumed != packed.size() ||
      (!stream.empty() && std::memcmp(back.get(), stream.data(), stream.size()) != 0))
    std::abort();
  return 0;
}
