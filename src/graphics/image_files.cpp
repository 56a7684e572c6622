/*
 * Picks the bitmap, AVI or JPEG reader for an image file from its leading bytes; JPEG takes
 * whatever is left.
 */
#include "graphics/image_files.h"

namespace arbor {

PictureRead ReadPictureFile(std::span<const std::uint8_t> file, FileColourMap& colours,
                            const ImageLimits& limits) {
  if (file.size() >= 2 && file[0] == 'B' && file[1] == 'M') return ReadBitmapFile(file, colours, limits);
  if (IsAviFile(file)) return ReadAviFile(file, limits);
  return ReadJpegFile(file, limits);
}

}  // namespace arbor
