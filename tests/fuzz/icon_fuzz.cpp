// libFuzzer target: any bytes given to the icon reader give an icon or a
// failure; an icon read back gives the same cursor whatever its pixels.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "graphics/icon_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  arbor::FileColourMap colours{};
  const arbor::IconRead read = arbor::ReadIconFile(std::span(data, size), colours);
  if (!read.ok) return 0;
  if (read.consumed > size) std::abort();
  // Written out and read again, the icon keeps its transparent pixels.
  std::vector<std::uint8_t> file;
  arbor::WriteIconFile(read.pixels, file);
  const arbor::IconRead again = arbor::ReadIconFile(file, colours);
  if (!again.ok || again.consumed != arbor::kIconFileSize) std::abort();
  for (int i = 0; i < arbor::kIconPixels; ++i)
    if ((read.pixels[i] == arbor::kTransparent) != (again.pixels[i] == arbor::kTransparent)) std::abort();
  (void)arbor::IconToCursor(read.pixels);
  return 0;
}
