// libFuzzer target: any bytes given to the JPEG reader give a picture that
// matches its size, or a failure; libjpeg's errors never end the process.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "graphics/image_files.h"

// The readers refuse what passes the limit the same way at any limit; a
// small one keeps a run from converting a million pixels of nothing.
constexpr std::uint64_t kPixelLimit = 1 << 16;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const arbor::PictureRead read = arbor::ReadJpegFile(std::span(data, size), arbor::ImageLimits{kPixelLimit});
  if (read.ok && (read.consumed > size || read.image.pixels.size() !=
                                              std::size_t(read.image.width) * std::size_t(read.image.height)))
    std::abort();
  return 0;
}
