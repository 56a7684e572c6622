// Which back-end a code gets on a GL context: GL itself (codes 1 and 2) or
// GL standing in for one of the DirectX back-ends (codes 4 to 8), with the
// entries and abilities that code has and the context can give. Pure: no
// GL here, so the choice is tested with made-up contexts.
#pragma once

#include <optional>

#include "render3d/renderer_ops.h"

namespace arbor {

// What a GL context offers, as far as the profiles care.
struct GlCapabilities {
  int major = 1, minor = 0;     // GL version
  bool vertex_arrays = false;   // 1.1: client arrays and texture objects
  bool combine = false;         // 1.3 or ARB_multitexture + ARB_texture_env_combine
  bool lod_bias = false;        // 1.4 or EXT_texture_lod_bias
  int texture_units = 1;
  int stencil_bits = 0;
  int max_texture_size = 64;
};

struct GlProfile {
  int code = 0;
  bool client_arrays = false;   // draw and textures as code 2 (else immediate mode, uploads)
  bool combine_stages = false;  // texture stages through texture-env-combine
  int stages = 1;
  bool lighting_entry = true;   // without it lighting stays on
  bool stencil = false;         // the stencil entries and a stencil buffer
  bool alpha_stages = false;
  bool lod_bias = false;
  bool texture_factor = false;
  bool shadow_volumes = true;
  bool darken = true;
  bool exact_blend_factors = false;  // else colour factors go as alpha ones
};

// The profile for `code` on a context with `caps`; none when the code is
// not a 3D back-end or the context lacks what the code needs. `automatic`:
// the code is one try of the automatic order, which takes a DirectX
// profile only when it has all its abilities (else GL's own codes win).
std::optional<GlProfile> ChooseGlProfile(int code, bool automatic, const GlCapabilities& caps);

// What the profile tells the scene about itself.
BackendAbilities AbilitiesOf(const GlProfile& profile, const GlCapabilities& caps);

}  // namespace arbor
