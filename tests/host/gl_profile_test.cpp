// Which back-end each code gets on a GL context, decided from made-up
// contexts, and the order of framebuffer formats the GL back-end asks for.
#include <gtest/gtest.h>

#include "host/gl/gl_profile.h"
#include "host/gl/pixel_format_tries.h"

namespace arbor {
namespace {

// Builds made-up GL capability sets, from a bare 1.0 context up to a full 4.5 one, and checks
// which back-end codes ChooseGlProfile accepts on each. It also checks what AbilitiesOf derives
// from a chosen profile and its context, and in what order colour depths and depth/stencil pairs
// are asked for. Each helper builds on the one before, so Gl13 keeps Gl11's vertex arrays and Mesa
// keeps Gl13's combine and stencil bits. Automatic returns the first code in its order that
// ChooseGlProfile accepts.
GlCapabilities Gl10() { return {}; }
GlCapabilities Gl11() {
  GlCapabilities c;
  c.minor = 1;
  c.vertex_arrays = true;
  return c;
}
GlCapabilities Gl13(int stencil_bits) {
  GlCapabilities c = Gl11();
  c.minor = 3;
  c.combine = true;
  c.texture_units = 4;
  c.stencil_bits = stencil_bits;
  return c;
}
GlCapabilities Mesa() {
  GlCapabilities c = Gl13(8);
  c.major = 4;
  c.minor = 5;
  c.lod_bias = true;
  c.texture_units = 8;
  c.max_texture_size = 16384;
  return c;
}

// The code the automatic order (8, 7, 6, 2, 1, 5, 4) ends with.
int Automatic(const GlCapabilities& caps) {
  // Passes true as the second argument, unlike the explicit-code tests. For example, Gl13(0) is
  // refused by 8, 7 and 6, so the result is 2.
  for (int code : {8, 7, 6, 2, 1, 5, 4})
    if (ChooseGlProfile(code, true, caps)) return code;
  // No context in these tests reaches this, because code 1 is accepted even on Gl10.
  return -1;
}

// Code 8 needs both combine and stencil bits, so Gl13(0) falls back to 2, and Gl10, without vertex
// arrays, falls back to 1.
TEST(GlProfile, AutomaticTakesTheDirectXProfileOnlyWithEverythingItNeeds) {
  struct Case {
    const char* name;
    GlCapabilities caps;
    int code;
  } cases[] = {
      {"Mesa", Mesa(), 8},
      {"1.3 with stencil", Gl13(8), 8},
      {"1.3 without stencil", Gl13(0), 2},
      {"1.1", Gl11(), 2},
      {"1.0", Gl10(), 1},
  };
  for (const Case& c : cases) EXPECT_EQ(Automatic(c.caps), c.code) << c.name;
}

// Uses the full Mesa context so that each row shows the back-end's own entries rather than the
// context's limits.
TEST(GlProfile, EachCodeHasTheEntriesOfItsBackEnd) {
  struct Case {
    int code;
    bool lighting, stencil, alpha_stages, lod_bias, factor, shadows, darken, arrays;
    int stages;
  } cases[] = {
      {1, true, true, false, false, false, true, true, false, 1},
      {2, true, true, false, false, false, true, true, true, 1},
      {4, false, false, false, false, false, false, false, true, 8},
      {5, false, false, false, true, false, true, false, true, 8},
      {6, false, true, true, true, true, true, true, true, 8},
      {7, true, true, true, true, true, true, true, true, 8},
      {8, true, true, true, true, true, true, true, true, 8},
  };
  for (const Case& c : cases) {
    const std::optional<GlProfile> p = ChooseGlProfile(c.code, false, Mesa());
    ASSERT_TRUE(p) << c.code;
    EXPECT_EQ(p->lighting_entry, c.lighting) << c.code;
    EXPECT_EQ(p->stencil, c.stencil) << c.code;
    EXPECT_EQ(p->alpha_stages, c.alpha_stages) << c.code;
    EXPECT_EQ(p->lod_bias, c.lod_bias) << c.code;
    EXPECT_EQ(p->texture_factor, c.factor) << c.code;
    EXPECT_EQ(p->shadow_volumes, c.shadows) << c.code;
    EXPECT_EQ(p->darken, c.darken) << c.code;
    EXPECT_EQ(p->client_arrays, c.arrays) << c.code;
    EXPECT_EQ(p->stages, c.stages) << c.code;
    // GL's own blending quirk stays with GL's own codes.
    EXPECT_EQ(p->exact_blend_factors, c.code >= 4) << c.code;
  }
}

// Code 8 is still accepted on Gl13(0), but AbilitiesOf reports no stencil and the stages drop to
// that context's 4 texture units.
TEST(GlProfile, ExplicitCodesAreServedAsFarAsTheContextGoes) {
  // No stencil: code 8 still runs, without shadows through the stencil.
  const std::optional<GlProfile> no_stencil = ChooseGlProfile(8, false, Gl13(0));
  ASSERT_TRUE(no_stencil);
  EXPECT_FALSE(AbilitiesOf(*no_stencil, Gl13(0)).stencil);
  EXPECT_EQ(no_stencil->stages, 4);
  // Without combine no DirectX code runs; without 1.1 not code 2 either.
  for (int code : {4, 5, 6, 7, 8}) EXPECT_FALSE(ChooseGlProfile(code, false, Gl11())) << code;
  EXPECT_FALSE(ChooseGlProfile(2, false, Gl10()));
  EXPECT_TRUE(ChooseGlProfile(1, false, Gl10()));
  // These codes have no back-end at all, even on the fullest context.
  for (int code : {0, 3, 9, -1}) EXPECT_FALSE(ChooseGlProfile(code, false, Mesa())) << code;
}

TEST(GlProfile, AbilitiesFollowTheProfileAndTheContext) {
  const GlCapabilities caps = Mesa();
  const BackendAbilities gl = AbilitiesOf(*ChooseGlProfile(2, false, caps), caps);
  EXPECT_TRUE(gl.linear_magnification && gl.linear_minification && gl.mip_maps && gl.lod_bias &&
              gl.texture_factor && gl.alpha_stages && gl.range_fog);
  // Code 2 keeps a single stage even though Mesa offers 8 texture units.
  EXPECT_EQ(gl.texture_stages, 1);
  EXPECT_EQ(gl.stencil_mask, 255u);
  EXPECT_EQ(gl.max_texture_aspect, 0x8000);
  EXPECT_EQ(gl.max_texture_width, 4096);  // capped: the texture images stop there
  // Code 4 on the same context reports no stencil and a mask of 0, even though Mesa has 8 stencil
  // bits.
  const BackendAbilities dx4 = AbilitiesOf(*ChooseGlProfile(4, false, caps), caps);
  EXPECT_FALSE(dx4.stencil);
  EXPECT_EQ(dx4.stencil_mask, 0u);
  EXPECT_FALSE(dx4.lod_bias || dx4.texture_factor || dx4.alpha_stages);
  EXPECT_EQ(dx4.texture_stages, 8);
}

// Each order starts at the given depth; from 16 it tries 32 before 24, and from 8 it only goes
// upward.
TEST(PixelFormatTries, ColourDepthsStartFromTheDisplays) {
  EXPECT_EQ(ColourDepthOrder(8), (std::array<int, 4>{8, 16, 24, 32}));
  EXPECT_EQ(ColourDepthOrder(16), (std::array<int, 4>{16, 32, 24, 8}));
  EXPECT_EQ(ColourDepthOrder(24), (std::array<int, 4>{24, 32, 16, 8}));
  EXPECT_EQ(ColourDepthOrder(32), (std::array<int, 4>{32, 24, 16, 8}));
  EXPECT_EQ(kDisplayColourBits, 24);
}

// Depths 24 and 32 try the pairs with stencil bits first, while 16 and 8 start with {16, 0}.
TEST(PixelFormatTries, DeepColoursAskForAStencilFirst) {
  using DS = DepthStencil;
  const std::array<DS, 7> deep{{{24, 8}, {24, 4}, {15, 1}, {32, 0}, {24, 0}, {16, 0}, {8, 0}}};
  const std::array<DS, 7> shallow{{{16, 0}, {15, 1}, {24, 8}, {24, 4}, {32, 0}, {24, 0}, {8, 0}}};
  EXPECT_EQ(DepthStencilOrder(32), deep);
  EXPECT_EQ(DepthStencilOrder(24), deep);
  EXPECT_EQ(DepthStencilOrder(16), shallow);
  EXPECT_EQ(DepthStencilOrder(8), shallow);
}

}  // namespace
}  // namespace arbor
