// The image a picture becomes as a 3D texture: RGBA through the palette,
// sized to powers of two, with its chain of smaller levels.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace arbor {

struct TextureLevel {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;  // width * height * 4 bytes, row 0 at the top
};

struct TextureImage {
  std::vector<TextureLevel> levels;  // level 0 first, down to 1 x 1
};

struct TextureLimits {
  int max_width = 2048;
  int max_height = 2048;
  int max_aspect = 0;  // the largest width/height or height/width ratio; 0 for none
};

// `pixels` holds width x height palette indices with row 0 at the bottom
// (as pictures store them). Index 0 becomes fully transparent, index 1 (the
// shadow) a translucent black, the others their palette colour, opaque.
// Each side becomes the power of two at or above it (at most the limit,
// scaled down with a box filter when larger); `mip_maps` adds the
// box-filtered chain. A picture of no pixels gives a 1 x 1 transparent image.
TextureImage MakeTextureImage(std::span<const std::uint8_t> pixels, int width, int height,
                              const TextureLimits& limits, bool mip_maps);

}  // namespace arbor
