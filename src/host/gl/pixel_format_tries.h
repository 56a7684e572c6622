// The order in which the GL back-end asks for a framebuffer format: colour
// depths starting from the display's, and for each the depth and stencil
// sizes, those with a stencil first for deep colours. Pure, for tests.
#pragma once

#include <array>

namespace arbor {

struct DepthStencil {
  int depth = 0, stencil = 0;
  friend bool operator==(const DepthStencil&, const DepthStencil&) = default;
};

std::array<int, 4> ColourDepthOrder(int display_bits);
std::array<DepthStencil, 7> DepthStencilOrder(int colour_bits);

// There are no palette displays here: the display always counts as 24 bits.
inline constexpr int kDisplayColourBits = 24;

}  // namespace arbor
