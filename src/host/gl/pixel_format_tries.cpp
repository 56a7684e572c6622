/*
 * Ranks the colour depths to try, the display's own first, and the depth and stencil pairs to try
 * for each colour depth.
 */
#include "host/gl/pixel_format_tries.h"

namespace arbor {

std::array<int, 4> ColourDepthOrder(int display_bits) {
  switch (display_bits) {
    case 8: return {8, 16, 24, 32};
    case 16: return {16, 32, 24, 8};
    case 24: return {24, 32, 16, 8};
    // Any other depth, 32 included, tries the deepest first.
    default: return {32, 24, 16, 8};
  }
}

std::array<DepthStencil, 7> DepthStencilOrder(int colour_bits) {
  if (colour_bits > 16) return {{{24, 8}, {24, 4}, {15, 1}, {32, 0}, {24, 0}, {16, 0}, {8, 0}}};
  return {{{16, 0}, {15, 1}, {24, 8}, {24, 4}, {32, 0}, {24, 0}, {8, 0}}};
}

}  // namespace arbor
