// libFuzzer target: any bytes given to the bitmap reader give a picture that
// matches its size, or a failure.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "graphics/image_files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  arbor::FileColourMap colours{};
  const arbor::PictureRead read = arbor::ReadBitmapFile(std::span(data, size), colours, arbor::ImageLimits{1 << 20});
  if (read.ok && (read.consumed > size || read.image.pixels.size() !=
                                              std::size_t(read.image.width) * std::size_t(read.image.height)))
    std::abort();
  return 0;
}
