#include "host/gl/gl_profile.h"

#include <algorithm>

namespace arbor {
namespace {

bool AtLeast(const GlCapabilities& c, int major, int minor) {
  return c.major > major || (c.major == major && c.minor >= minor);
}

// The DirectX codes' entries: 4 the oldest (no lighting entry, no stencil,
// no shadows), 5 adds shadow volumes and bias, 6 to 8 everything, and 7
// and 8 the lighting entry.
GlProfile DirectXProfile(int code, const GlCapabilities& caps) {
  GlProfile p;
  p.code = code;
  p.client_arrays = true;
  p.combine_stages = true;
  p.stages = std::clamp(caps.texture_units, 1, 8);
  p.lighting_entry = code >= 7;
  p.stencil = code >= 6 && caps.stencil_bits > 0;
  p.alpha_stages = code >= 6;
  p.lod_bias = code >= 5 && caps.lod_bias;
  p.texture_factor = code >= 6;
  p.shadow_volumes = code >= 5;
  p.darken = code >= 6;
  p.exact_blend_factors = true;
  return p;
}

}  // namespace

std::optional<GlProfile> ChooseGlProfile(int code, bool automatic, const GlCapabilities& caps) {
  if (code == 1) {
    GlProfile p;
    p.code = 1;
    p.stencil = caps.stencil_bits > 0;
    return p;
  }
  if (code == 2) {
    if (!caps.vertex_arrays) return std::nullopt;
    GlProfile p;
    p.code = 2;
    p.client_arrays = true;
    p.stencil = caps.stencil_bits > 0;
    return p;
  }
  if (code < 4 || code > 8) return std::nullopt;
  // Several stages need multitexture with combine; without them a DirectX
  // code is not served at all (GL's own codes are).
  if (!caps.vertex_arrays || !caps.combine || !AtLeast(caps, 1, 3)) return std::nullopt;
  if (automatic) {
    // The automatic order asks 8, 7, 6 first: take 8 with everything it
    // has, and fall through to GL's own codes otherwise.
    if (code != 8 || caps.stencil_bits <= 0) return std::nullopt;
  }
  return DirectXProfile(code, caps);
}

BackendAbilities AbilitiesOf(const GlProfile& p, const GlCapabilities& caps) {
  BackendAbilities a;
  a.max_texture_width = a.max_texture_height = std::clamp(caps.max_texture_size, 64, 4096);
  a.max_texture_aspect = 0x8000;
  a.linear_magnification = a.linear_minification = a.mip_maps = true;
  // GL's own codes say they have all seven; the DirectX ones what their
  // entries give.
  const bool gl_own = p.code <= 2;
  a.lod_bias = gl_own || p.lod_bias;
  a.texture_factor = gl_own || p.texture_factor;
  a.alpha_stages = gl_own || p.alpha_stages;
  a.range_fog = true;
  a.vertex_limit = 0x10000;
  a.texture_stages = p.stages;
  a.stencil = p.stencil;
  a.stencil_mask = p.stencil ? static_cast<std::uint32_t>((1ull << std::min(caps.stencil_bits, 31)) - 1) : 0;
  return a;
}

}  // namespace arbor
