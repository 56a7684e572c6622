// Textures and texture stages: uploads from the pictures, filters and
// wrapping applied per bound texture, and the stage operations (GL's own
// environment modes on stage 0, or texture-env-combine per unit).
#include <algorithm>
#include <cmath>

#include "graphics/pictures.h"
#include "host/gl/gl_backend.h"
#include "render3d/texture_image.h"

namespace arbor {
namespace {

// Where a stage argument comes from (low bits) and how it is taken (the
// complement and alpha-replicate flags).
constexpr std::uint32_t kArgMask = 0x0F;
constexpr std::uint32_t kArgComplement = 0x10;
constexpr std::uint32_t kArgAlphaReplicate = 0x20;
// Low bits of 2 select the texture; CombineFor and ColourStage compare against this.
constexpr std::uint32_t kArgTexture = 2;

GLenum Source(std::uint32_t arg) {
  // Only the low four bits choose the source; 1 and 5 to 15 fall to GL_PREVIOUS.
  switch (arg & kArgMask) {
    case 0: return GL_PRIMARY_COLOR;  // diffuse
    case 2: return GL_TEXTURE;
    case 3: return GL_CONSTANT;       // the texture factor
    case 4: return GL_PRIMARY_COLOR;  // specular: no separate colour here
    default: return GL_PREVIOUS;      // current, and temp (none here)
  }
}

GLenum Operand(std::uint32_t arg, bool alpha) {
  const bool complement = arg & kArgComplement;
  // Example: 0x32 is the texture with the complement and alpha-replicate flags, so GL_TEXTURE with
  // GL_ONE_MINUS_SRC_ALPHA.
  if (alpha || (arg & kArgAlphaReplicate)) return complement ? GL_ONE_MINUS_SRC_ALPHA : GL_SRC_ALPHA;
  return complement ? GL_ONE_MINUS_SRC_COLOR : GL_SRC_COLOR;
}

struct Combine {
  // Defaults modulate the texture by argument 1, which Source maps to GL_PREVIOUS; the third
  // argument is read only by GL_INTERPOLATE.
  GLenum mode = GL_MODULATE;
  std::uint32_t args[3] = {kArgTexture, 1, 1};
  bool interpolate_alpha_of = false;  // the third source is taken as alpha
  float scale = 1;
};

// A stage operation in combine terms. Those GL cannot do are drawn as the
// nearest it can: add-smooth and pre-multiplied blending as their plain
// forms, the bump-map, pre-modulate and multiply-add kinds as modulate.
Combine CombineFor(std::uint32_t op, std::uint32_t arg1, std::uint32_t arg2) {
  Combine c;
  // Both arguments are copied first, so each case changes only what differs; an unlisted op
  // modulates arg1 by arg2.
  c.args[0] = arg1;
  c.args[1] = arg2;
  switch (op) {
    case 1: c.mode = GL_REPLACE; c.args[0] = 1; break;  // alpha of a disabled stage: what came in
    case 2: c.mode = GL_REPLACE; break;
    case 3: c.mode = GL_REPLACE; c.args[0] = arg2; break;
    case 4: break;
    case 5: c.scale = 2; break;
    case 6: c.scale = 4; break;
    case 7:
    case 11: c.mode = GL_ADD; break;
    case 8: c.mode = GL_ADD_SIGNED; break;
    case 9: c.mode = GL_ADD_SIGNED; c.scale = 2; break;
    case 10: c.mode = GL_SUBTRACT; break;
    // The interpolating ops differ only in their weight: 0 diffuse, the texture, 3 the texture
    // factor, 1 the previous stage; the weight is always taken as alpha.
    case 12: c.mode = GL_INTERPOLATE; c.args[2] = 0; c.interpolate_alpha_of = true; break;
    case 13:
    case 15: c.mode = GL_INTERPOLATE; c.args[2] = kArgTexture; c.interpolate_alpha_of = true; break;
    case 14: c.mode = GL_INTERPOLATE; c.args[2] = 3; c.interpolate_alpha_of = true; break;
    case 16: c.mode = GL_INTERPOLATE; c.args[2] = 1; c.interpolate_alpha_of = true; break;
    // Only valid for the colour half; SendCombine turns it into GL_REPLACE for alpha.
    case 24: c.mode = GL_DOT3_RGB; break;
    default: break;
  }
  return c;
}

// Writes one half of the active unit's combine environment; the unit must already be selected and
// GL_COMBINE set, as ApplyCombine does.
void SendCombine(const Combine& c, bool alpha) {
  static constexpr GLenum kSource[3][2] = {{GL_SOURCE0_RGB, GL_SOURCE0_ALPHA}, {GL_SOURCE1_RGB, GL_SOURCE1_ALPHA},
                                           {GL_SOURCE2_RGB, GL_SOURCE2_ALPHA}};
  static constexpr GLenum kOperand[3][2] = {{GL_OPERAND0_RGB, GL_OPERAND0_ALPHA},
                                            {GL_OPERAND1_RGB, GL_OPERAND1_ALPHA},
                                            {GL_OPERAND2_RGB, GL_OPERAND2_ALPHA}};
  GLenum mode = c.mode;
  // GL_COMBINE_ALPHA does not accept GL_DOT3_RGB.
  if (alpha && mode == GL_DOT3_RGB) mode = GL_REPLACE;
  glTexEnvi(GL_TEXTURE_ENV, alpha ? GL_COMBINE_ALPHA : GL_COMBINE_RGB, static_cast<GLint>(mode));
  const int a = alpha ? 1 : 0;
  for (int i = 0; i < 3; ++i) {
    // The alpha half always takes alpha operands; the colour half does so only for an
    // interpolation weight.
    const bool as_alpha = alpha || (i == 2 && c.interpolate_alpha_of);
    glTexEnvi(GL_TEXTURE_ENV, kSource[i][a], static_cast<GLint>(Source(c.args[i])));
    glTexEnvi(GL_TEXTURE_ENV, kOperand[i][a], static_cast<GLint>(Operand(c.args[i], as_alpha)));
  }
  glTexEnvf(GL_TEXTURE_ENV, alpha ? GL_ALPHA_SCALE : GL_RGB_SCALE, c.scale);
}

}  // namespace

void GlBackend::Unit(int stage) {
  // The cache skips redundant calls and keeps ActiveTexture away from profiles without combine
  // stages. It assumes nothing else changes the active unit.
  if (!profile_.combine_stages || stage == active_unit_) return;
  active_unit_ = stage;
  context_.Ext().ActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(stage));
  // The client unit follows too, so texture-coordinate pointers set afterwards go to the same
  // stage.
  context_.Ext().ClientActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(stage));
}

bool GlBackend::TextureUnitOn(int stage) const {
  // Combining profiles drive profile_.stages stages; the others drive stage 0 only.
  if (stage < 0 || stage >= (profile_.combine_stages ? profile_.stages : 1)) return false;
  const Stage& st = stages_[static_cast<std::size_t>(stage)];
  // A combining stage runs whenever its operation does; one without a
  // texture reads white, as a missing texture reads elsewhere.
  if (profile_.combine_stages) return st.colour_op != 1;
  return st.has_texture && !st.op_disables;
}

// Made once and then reused. Nearest filters matter: GL's default minification filter uses
// mip-maps, and a single-level texture would then be incomplete.
GLuint GlBackend::WhiteTexture() {
  if (white_) return white_;
  glGenTextures(1, &white_);
  glBindTexture(GL_TEXTURE_2D, white_);
  const std::uint8_t white[4] = {255, 255, 255, 255};
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  return white_;
}

void GlBackend::ApplyTexturing(int stage) {
  if (stage >= (profile_.combine_stages ? profile_.stages : 1)) return;
  Unit(stage);
  Stage& st = stages_[static_cast<std::size_t>(stage)];
  // A stage that is off is disabled before anything is bound.
  if (!TextureUnitOn(stage)) {
    glDisable(GL_TEXTURE_2D);
    return;
  }
  if (st.has_texture && st.bound) {
    glBindTexture(GL_TEXTURE_2D, st.bound);
    ApplyTextureParameters(stage);
  } else {
    // A combining stage without a texture binds the white texture instead; no parameters are
    // applied to it.
    glBindTexture(GL_TEXTURE_2D, WhiteTexture());
  }
  glEnable(GL_TEXTURE_2D);
}

void GlBackend::ApplyTextureParameters(int stage) {
  const Stage& st = stages_[static_cast<std::size_t>(stage)];
  if (!st.bound) return;
  // Mip-map filters only when the stage asks for them and the bound texture was uploaded with
  // levels.
  const bool mip = st.mip && st.bound_mips;
  const GLint min = mip ? (st.min_linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST)
                        : (st.min_linear ? GL_LINEAR : GL_NEAREST);
  // Filters and wrapping belong to the texture object in GL, so the cache is keyed by texture
  // name, not by stage; set calls glTexParameteri only when the value differs.
  TextureParameters& now = texture_parameters_[st.bound];
  auto set = [](GLint& current, GLenum name, GLint value) {
    if (current == value) return;
    current = value;
    glTexParameteri(GL_TEXTURE_2D, name, value);
  };
  set(now.mag, GL_TEXTURE_MAG_FILTER, st.mag_linear ? GL_LINEAR : GL_NEAREST);
  set(now.min, GL_TEXTURE_MIN_FILTER, min);
  set(now.wrap_s, GL_TEXTURE_WRAP_S, st.wrap_s);
  set(now.wrap_t, GL_TEXTURE_WRAP_T, st.wrap_t);
}

// The picture's RGBA image into the bound texture `name`: from the level
// the record's level setting names (a coarser picture for each step), with
// the smaller levels when mip-maps are on.
GLuint GlBackend::Upload(TextureRecord& texture, GLuint name, bool& with_mips) {
  // mode_ 6 never gets mip-maps.
  const bool mips = mode_ != 6 && g_scene.settings.mip_map_all;
  const BackendAbilities a = AbilitiesOf(profile_, caps_);
  const TextureLimits limits{a.max_texture_width, a.max_texture_height, a.max_texture_aspect};
  const std::span<const std::uint8_t> pixels = PixelsOf(texture.picture);
  int width = texture.picture->Width, height = texture.picture->Height;
  // Bad dimensions or too few pixels turn into a zero size, which leads to the 1x1 fallback below.
  if (width <= 0 || height <= 0 ||
      pixels.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height))
    width = height = 0;
  // Levels are also built when the record asks for a level above 0, so the base can be picked from
  // them.
  const TextureImage image = MakeTextureImage(pixels, width, height, limits, mips || texture.level > 0);
  // The requested level is clamped to the last one: level 5 of 3 levels starts at index 2.
  const std::size_t base = std::min<std::size_t>(texture.level, image.levels.empty() ? 0 : image.levels.size() - 1);
  glBindTexture(GL_TEXTURE_2D, name);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  GLint uploaded = 0;
  texture_parameters_.erase(name);  // a new name, or one GL may have handed out before
  // Image levels from base go up as GL levels 0, 1, and so on: base 1 of 4 uploads 1 to 3 as 0 to
  // 2. The loop stops at the first malformed level, and after one level when mip-maps are off.
  for (std::size_t i = base; i < image.levels.size(); ++i) {
    const TextureLevel& l = image.levels[i];
    if (l.width <= 0 || l.height <= 0 ||
        l.rgba.size() != static_cast<std::size_t>(l.width) * static_cast<std::size_t>(l.height) * 4)
      break;
    glTexImage2D(GL_TEXTURE_2D, uploaded, GL_RGBA, l.width, l.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, l.rgba.data());
    ++uploaded;
    if (!mips) break;
  }
  // With nothing uploaded, a transparent black texel keeps the texture usable.
  if (uploaded == 0) {
    const std::uint8_t clear[4] = {0, 0, 0, 0};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, clear);
    uploaded = 1;
  }
  // Capping the level count at what was uploaded keeps the missing smaller levels from making the
  // texture incomplete; 3 uploaded levels give 2.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, uploaded - 1);
  // Reports whether mip-maps were asked for, not how many levels went up.
  with_mips = mips;
  return name;
}

void GlBackend::SelectTexture(TextureRecord& texture, int stage) {
  if (!started_ || stage < 0 || stage >= (profile_.combine_stages ? profile_.stages : 1)) return;
  Unit(stage);
  Stage& st = stages_[static_cast<std::size_t>(stage)];
  bool mips = false;
  if (!profile_.client_arrays) {
    // Code 1 has no texture objects of the scene's: one texture, filled
    // again at each select.
    if (!immediate_texture_) glGenTextures(1, &immediate_texture_);
    st.bound = Upload(texture, immediate_texture_, mips);
    st.bound_mips = mips;
  } else {
    // A zero handle means the texture is not on GL yet: it is uploaded once, its name kept in the
    // handle, and bit 0 of the flags records mip-maps.
    if (texture.handle == 0) {
      GLuint name = 0;
      glGenTextures(1, &name);
      Upload(texture, name, mips);
      texture.handle = name;
      texture.backend_flags = mips ? 1 : 0;
    }
    st.bound = static_cast<GLuint>(texture.handle);
    st.bound_mips = texture.backend_flags & 1;
  }
  st.has_texture = true;
  ApplyTexturing(stage);
}

// Marks the stage textured without binding anything new; it keeps whatever an earlier select left
// in bound.
void GlBackend::TexturingOn(TextureRecord& texture, int stage) {
  if (!started_ || stage < 0 || stage >= kTextureStages) return;
  stages_[static_cast<std::size_t>(stage)].has_texture = true;
  ApplyTexturing(stage);
}

void GlBackend::TexturingOff(int stage) {
  if (!started_ || stage < 0 || stage >= kTextureStages) return;
  Stage& st = stages_[static_cast<std::size_t>(stage)];
  st.has_texture = false;
  // A combining stage keeps running after this and reads the white texture.
  st.bound = 0;
  ApplyTexturing(stage);
}

void GlBackend::DeleteTexture(TextureRecord& texture) {
  if (texture.handle == 0) return;
  const auto name = static_cast<GLuint>(texture.handle);
  // The record is reset even without a context, so a later select uploads it again.
  texture.handle = 0;
  texture.backend_flags = 0;
  if (!started_) return;
  // Stages still naming the texture are cleared so ApplyTexturing never binds a deleted name, and
  // the cache entry goes because GL may hand the name out again.
  for (Stage& st : stages_)
    if (st.bound == name) st.bound = 0;
  texture_parameters_.erase(name);
  glDeleteTextures(1, &name);
}

void GlBackend::MagnificationFilter(int stage, bool linear) {
  if (!started_ || stage < 0 || stage >= kTextureStages) return;
  stages_[static_cast<std::size_t>(stage)].mag_linear = linear;
  // The setting is kept for every stage but reaches GL only on stages this profile drives, after
  // selecting the unit whose bound texture it applies to.
  if (stage < (profile_.combine_stages ? profile_.stages : 1)) {
    Unit(stage);
    ApplyTextureParameters(stage);
  }
}

void GlBackend::MinificationFilter(int stage, bool linear, bool mip_maps) {
  if (!started_ || stage < 0 || stage >= kTextureStages) return;
  Stage& st = stages_[static_cast<std::size_t>(stage)];
  st.min_linear = linear;
  st.mip = mip_maps;
  if (stage < (profile_.combine_stages ? profile_.stages : 1)) {
    Unit(stage);
    ApplyTextureParameters(stage);
  }
}

void GlBackend::AddressMode(std::uint32_t u, std::uint32_t v, int stage) {
  if (!started_ || stage < 0 || stage >= kTextureStages) return;
  // Clamping stops at the edge texels: GL_CLAMP would blend in the border.
  auto wrap = [](std::uint32_t mode) -> GLint { return mode <= 1 ? GL_REPEAT : GL_CLAMP_TO_EDGE; };
  Stage& st = stages_[static_cast<std::size_t>(stage)];
  st.wrap_s = wrap(u);
  st.wrap_t = wrap(v);
  if (stage < (profile_.combine_stages ? profile_.stages : 1)) {
    Unit(stage);
    ApplyTextureParameters(stage);
  }
}

void GlBackend::ApplyEnvMode(int stage) {
  Unit(stage);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, stages_[static_cast<std::size_t>(stage)].env_mode);
}

// Both halves are sent each time, so a change to either stage operation rewrites the whole
// environment.
void GlBackend::ApplyCombine(int stage) {
  Unit(stage);
  const Stage& st = stages_[static_cast<std::size_t>(stage)];
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
  SendCombine(CombineFor(st.colour_op, st.colour_arg1, st.colour_arg2), false);
  SendCombine(CombineFor(st.alpha_op, st.alpha_arg1, st.alpha_arg2), true);
}

void GlBackend::ColourStage(std::uint32_t op, std::uint32_t arg1, std::uint32_t arg2, int stage) {
  if (!started_ || stage < 0 || stage >= kTextureStages) return;
  Stage& st = stages_[static_cast<std::size_t>(stage)];
  st.colour_op = op;
  st.colour_arg1 = arg1;
  st.colour_arg2 = arg2;
  // Combining profiles re-evaluate enabling afterwards, because TextureUnitOn depends on
  // colour_op.
  if (profile_.combine_stages) {
    if (stage >= profile_.stages) return;
    ApplyCombine(stage);
    ApplyTexturing(stage);
    return;
  }
  // Without combine, stages above 0 are only recorded.
  if (stage != 0) return;
  // GL's own codes: one environment mode for the stage.
  st.op_disables = false;
  st.env_mode = GL_MODULATE;
  // Op 1 turns texturing off. Ops 2 and 3 decal when the argument they replace with is the texture
  // and turn texturing off otherwise; ops 7 to 9 decal, and all other ops modulate.
  if (op == 1) {
    st.op_disables = true;
  } else if (op == 2 || op == 3) {
    if (((op == 2 ? arg1 : arg2) & kArgMask) == kArgTexture)
      st.env_mode = GL_DECAL;
    else
      st.op_disables = true;
  } else if (op >= 7 && op <= 9) {
    st.env_mode = GL_DECAL;
  }
  ApplyEnvMode(0);
  ApplyTexturing(0);
}

void GlBackend::AlphaStage(std::uint32_t op, std::uint32_t arg1, std::uint32_t arg2, int stage) {
  // Only profiles with alpha stages take this, up to their stage count.
  if (!started_ || !profile_.alpha_stages || stage < 0 || stage >= profile_.stages) return;
  Stage& st = stages_[static_cast<std::size_t>(stage)];
  st.alpha_op = op;
  st.alpha_arg1 = arg1;
  st.alpha_arg2 = arg2;
  ApplyCombine(stage);
}

void GlBackend::LodBias(float bias, int stage) {
  if (!started_ || !profile_.lod_bias || stage < 0 || stage >= profile_.stages) return;
  Unit(stage);
  // A non-finite bias becomes 0 and the result is clamped to plus or minus max_lod_bias_: with a
  // limit of 2, a bias of 5 becomes 2.
  glTexEnvf(GL_TEXTURE_FILTER_CONTROL, GL_TEXTURE_LOD_BIAS,
            std::clamp(std::isfinite(bias) ? bias : 0.0f, -max_lod_bias_, max_lod_bias_));
}

void GlBackend::TextureFactor(const SceneObject& object) {
  if (!started_ || !profile_.texture_factor) return;
  const ColourNumber c = object.texture_factor;
  // Sent with every object: only a change reaches GL.
  if (factor_sent_ && c == factor_) return;
  factor_sent_ = true;
  factor_ = c;
  // Low byte is red, then green and blue, and alpha is the top byte inverted: 0x00FF8000 becomes
  // (0, about 0.502, 1, 1).
  const GLfloat v[4] = {static_cast<float>(c & 0xFF) / 255.0f, static_cast<float>((c >> 8) & 0xFF) / 255.0f,
                        static_cast<float>((c >> 16) & 0xFF) / 255.0f,
                        static_cast<float>(255 - ((c >> 24) & 0xFF)) / 255.0f};
  // The constant colour is per unit, so every driven stage gets it; the active unit is left on the
  // last stage, which Unit's cache records.
  for (int s = 0; s < profile_.stages; ++s) {
    Unit(s);
    glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, v);
  }
}

}  // namespace arbor
