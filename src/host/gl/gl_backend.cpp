// Starting and stopping, the frame, and the fixed-function states.
#include "host/gl/gl_backend.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "host/gl/pixel_format_tries.h"

namespace arbor {
namespace {

// Degrees per radian (180 / pi).
constexpr float kRadiansToDegrees = 57.295779513082321f;

// Why 3D is missing, once: the automatic order tries several codes.
void ReportFailure(const std::string& why) {
  // Only the first failure in the process is printed; later ones are silent.
  static bool reported = false;
  if (reported) return;
  reported = true;
  std::fprintf(stderr, "arbor: no 3D: %s\n", why.c_str());
}

// Compare functions 1 to 8 are never .. always in both numberings.
GLenum CompareFunction(std::uint32_t function) {
  // GL_NEVER to GL_ALWAYS are consecutive, so for example 4 gives GL_NEVER + 3, which is
  // GL_LEQUAL; any code outside 1..8 gives GL_ALWAYS.
  return function >= 1 && function <= 8 ? GL_NEVER + (function - 1) : GL_ALWAYS;
}

GLenum StencilAction(std::uint32_t op) {
  // Codes 7 and 8 take the same actions as 4 and 5; code 1 and any unknown code keep the stencil
  // value.
  switch (op) {
    case 2: return GL_ZERO;
    case 3: return GL_REPLACE;
    case 4:
    case 7: return GL_INCR;
    case 5:
    case 8: return GL_DECR;
    case 6: return GL_INVERT;
    default: return GL_KEEP;
  }
}

GLenum BlendFactor(std::uint32_t digit) {
  static constexpr GLenum kFactors[] = {GL_ZERO,      GL_ONE,           GL_SRC_COLOR,    GL_ONE_MINUS_SRC_COLOR,
                                        GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_DST_COLOR, GL_ONE_MINUS_DST_COLOR,
                                        GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA};
  // Digits above 9 clamp to the last factor; for example, 4 gives GL_SRC_ALPHA and 12 gives
  // GL_ONE_MINUS_DST_ALPHA.
  return kFactors[std::min<std::uint32_t>(digit, 9)];
}

// Replaces NaN or infinity with the given fallback.
float Finite(float v, float otherwise) { return std::isfinite(v) ? v : otherwise; }

void Colour4(GLenum face, GLenum name, const ColourF& c) {
  const GLfloat v[4] = {c.r, c.g, c.b, c.a};
  glMaterialfv(face, name, v);
}

void LightColour(GLenum light, GLenum name, const ColourF& c) {
  const GLfloat v[4] = {c.r, c.g, c.b, c.a};
  glLightfv(light, name, v);
}

}  // namespace

GlBackend::~GlBackend() { ShutDown(); }

bool GlBackend::Start(int code, int mode, bool automatic, BackendAbilities& abilities) {
  // Start always tears down any earlier context first, so calling it again restarts from scratch.
  ShutDown();
  std::string error;
  if (!context_.Create(error)) {
    ReportFailure(error);
    return false;
  }
  caps_ = context_.Capabilities();
  const std::optional<GlProfile> profile = ChooseGlProfile(code, automatic, caps_);
  // A 1x1 size gives the context a surface until WindowPlaced sets the real one.
  if (!profile || !context_.SetSize(1, 1, error)) {
    // Only a SetSize error is printed; a missing profile fails without a message.
    if (profile) ReportFailure(error);
    context_.Destroy();
    return false;
  }
  profile_ = *profile;
  mode_ = mode;
  started_ = true;
  GLint lights = 8;
  // If the query leaves `lights` untouched it stays 8; a negative count becomes 0, and lights_
  // holds one record per GL light.
  glGetIntegerv(GL_MAX_LIGHTS, &lights);
  max_lights_ = std::max<GLint>(lights, 0);
  lights_.assign(static_cast<std::size_t>(max_lights_), SentLight{});
  max_lod_bias_ = 0;
  // The bias limit is queried only when the capability is present; otherwise it stays 0.
  if (caps_.lod_bias) glGetFloatv(GL_MAX_TEXTURE_LOD_BIAS, &max_lod_bias_);
  texture_parameters_.clear();
  factor_sent_ = false;
  stages_ = {};
  // Stage 0 keeps the struct's defaults; every later stage starts with colour and alpha op 1.
  for (std::size_t s = 1; s < stages_.size(); ++s) stages_[s].colour_op = stages_[s].alpha_op = 1;
  active_unit_ = 0;
  // With -1 in every channel, any background in 0..1 differs, so the first BeginFrame sends its
  // clear colour.
  clear_colour_ = {-1, -1, -1, -1};
  stencil_on_ = false;
  // The older DirectX back-ends have no lighting entry: everything with
  // normals is lit.
  if (!profile_.lighting_entry) glEnable(GL_LIGHTING);
  if (profile_.combine_stages)
    for (int s = 0; s < profile_.stages; ++s) ApplyCombine(s);
  // The abilities are filled in only on success.
  abilities = AbilitiesOf(profile_, caps_);
  return true;
}

void GlBackend::ShutDown() {
  if (!started_) return;
  // GL objects are deleted only if the context can be made current; the names are zeroed and the
  // context destroyed either way.
  if (context_.MakeCurrent()) {
    if (immediate_texture_) glDeleteTextures(1, &immediate_texture_);
    if (white_) glDeleteTextures(1, &white_);
    buffers_.Clear(context_.Ext());
  }
  buffers_.Drop();
  immediate_texture_ = white_ = 0;
  context_.Destroy();
  started_ = false;
}

void GlBackend::WindowPlaced(int x, int y, int width, int height) {
  x_ = x;
  y_ = y;
  // The placement is stored even before Start, with width and height at least 1.
  width_ = std::max(width, 1);
  height_ = std::max(height, 1);
  if (!started_) return;
  std::string error;
  if (!context_.SetSize(width_, height_, error)) ReportFailure(error);
}

void GlBackend::Present() {
  // Reads the rendered frame back and hands it to the host as a layer at the window's position.
  if (!started_ || context_.Width() <= 0) return;
  layer_.x = x_;
  layer_.y = y_;
  layer_.width = context_.Width();
  layer_.height = context_.Height();
  context_.ReadFrame(layer_.rgba);
  host_.ShowSceneLayer(layer_);
}

void GlBackend::BeginFrame(const ColourF& background, const TextureRecord* picture, FrameClear clear) {
  if (!started_) return;
  // glClearColor is sent only when the colour has changed.
  if (!(background == clear_colour_)) {
    clear_colour_ = background;
    glClearColor(background.r, background.g, background.b, background.a);
  }
  // The stencil is always cleared with depth: shadows count in it per frame.
  shadow_area_ = {};
  // A background picture replaces the colour clear, so only depth and stencil are cleared;
  // kStencil leaves colour and depth as they were.
  if (picture) {
    DrawBackground(*picture);
    glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  } else if (clear == FrameClear::kStencil) {
    glClear(GL_STENCIL_BUFFER_BIT);
  } else if (clear == FrameClear::kDepthStencil) {
    glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  } else {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  }
}

void GlBackend::SetProjectionMatrix(const Matrix4& m) {
  if (!started_) return;
  projection_ = m;
  glMatrixMode(GL_PROJECTION);
  glLoadMatrixf(m.m.data());
  // The mode is switched back so that later matrix calls work on the modelview matrix.
  glMatrixMode(GL_MODELVIEW);
}

void GlBackend::SetViewMatrix(const Matrix4& m) {
  if (!started_) return;
  // The comparison is made before storing, so lights are placed again only on a real change.
  const bool moved = !(m == view_);
  view_ = m;
  glMatrixMode(GL_MODELVIEW);
  glLoadMatrixf(view_.m.data());
  // GL keeps light positions as they were seen when set: after the camera
  // moves they are set again, or the lights would move with it.
  if (moved)
    for (int i = 0; i < max_lights_; ++i)
      if (lights_[static_cast<std::size_t>(i)].enabled) PlaceLight(i);
}

void GlBackend::FillMode(bool filled) {
  if (started_) glPolygonMode(GL_FRONT_AND_BACK, filled ? GL_FILL : GL_LINE);
}

void GlBackend::Lighting(bool lit) {
  // Does nothing on profiles without a lighting entry, where Start and ResetState keep lighting
  // on.
  if (!started_ || !profile_.lighting_entry) return;
  if (lit)
    glEnable(GL_LIGHTING);
  else
    glDisable(GL_LIGHTING);
}

void GlBackend::Shading(bool smooth) {
  if (started_) glShadeModel(smooth ? GL_SMOOTH : GL_FLAT);
}

void GlBackend::Culling(std::uint32_t culling) {
  if (!started_) return;
  // 0 turns culling off; 2 makes counter-clockwise faces the front and any other value clockwise,
  // and back faces are culled, so with 1 counter-clockwise triangles are dropped.
  if (culling == 0) {
    glDisable(GL_CULL_FACE);
    return;
  }
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glFrontFace(culling == 2 ? GL_CCW : GL_CW);
}

void GlBackend::PlaceLight(int index) {
  const SentLight& l = lights_[static_cast<std::size_t>(index)];
  const GLenum light = GL_LIGHT0 + static_cast<GLenum>(index);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  // Lights are placed under the view matrix alone; the push and pop keep the current modelview
  // matrix unchanged.
  glLoadMatrixf(view_.m.data());
  // Type 3 is sent with w = 0 and the direction negated, since such a GL position points toward
  // the light; for example, a direction of (0,-1,0) becomes (0,1,0,0).
  if (l.type == 3) {
    const GLfloat position[4] = {-l.direction.x, -l.direction.y, -l.direction.z, 0};
    glLightfv(light, GL_POSITION, position);
  } else {
    const GLfloat position[4] = {l.position.x, l.position.y, l.position.z, 1};
    glLightfv(light, GL_POSITION, position);
  }
  const GLfloat direction[3] = {l.direction.x, l.direction.y, l.direction.z};
  glLightfv(light, GL_SPOT_DIRECTION, direction);
  glPopMatrix();
}

void GlBackend::SetLight(int index, const LightRecord& l) {
  // Lights past what GL has are never sent.
  if (!started_ || index < 0 || index >= max_lights_) return;
  const GLenum light = GL_LIGHT0 + static_cast<GLenum>(index);
  SentLight& sent = lights_[static_cast<std::size_t>(index)];
  // The record is kept even for a disabled light, so that SetViewMatrix skips it.
  sent = {l.enabled, l.type, l.position, l.direction};
  if (!l.enabled) {
    glDisable(light);
    return;
  }
  PlaceLight(index);
  LightColour(light, GL_AMBIENT, l.ambient);
  LightColour(light, GL_DIFFUSE, l.diffuse);
  LightColour(light, GL_SPECULAR, l.specular);
  glLightf(light, GL_SPOT_EXPONENT, 0);
  float cutoff = 180;
  // Type 2 gets (inner + outer) / 4 in degrees, clamped to 0..90, and NaN gives 90; for example,
  // 0.5 and 1.0 rad give about 21.5 degrees. Every other type gets 180, which is no cone.
  if (l.type == 2) cutoff = std::clamp(Finite((l.inner_cone + l.outer_cone) * kRadiansToDegrees / 4, 90), 0.0f, 90.0f);
  glLightf(light, GL_SPOT_CUTOFF, cutoff);
  // A non-finite attenuation falls back to 1, 0 and 0 respectively, and negative values become 0.
  glLightf(light, GL_CONSTANT_ATTENUATION, std::max(Finite(l.attenuation0, 1), 0.0f));
  glLightf(light, GL_LINEAR_ATTENUATION, std::max(Finite(l.attenuation1, 0), 0.0f));
  glLightf(light, GL_QUADRATIC_ATTENUATION, std::max(Finite(l.attenuation2, 0), 0.0f));
  glEnable(light);
}

void GlBackend::SetMaterial(const MaterialRecord& m) {
  if (!started_) return;
  Colour4(GL_FRONT_AND_BACK, GL_DIFFUSE, m.diffuse);
  Colour4(GL_FRONT_AND_BACK, GL_AMBIENT, m.ambient);
  Colour4(GL_FRONT_AND_BACK, GL_SPECULAR, m.specular);
  Colour4(GL_FRONT_AND_BACK, GL_EMISSION, m.emissive);
  // Shininess is clamped to GL's 0..128 range, and NaN gives 0.
  glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, std::clamp(Finite(m.power, 0), 0.0f, 128.0f));
  diffuse_ = m.diffuse;
  // The diffuse colour is also kept and sent as the current colour, which unlit drawing and
  // colour-material drawing use.
  glColor4f(diffuse_.r, diffuse_.g, diffuse_.b, diffuse_.a);
}

void GlBackend::AmbientLight(const ColourF& c) {
  if (!started_) return;
  const GLfloat v[4] = {c.r, c.g, c.b, c.a};
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, v);
}

void GlBackend::Fog(const FogSettings& fog) {
  if (!started_) return;
  glHint(GL_FOG_HINT, fog.range ? GL_FASTEST : GL_NICEST);
  // Mode 0 is linear, 1 is exponential, and any other value is exp2.
  glFogi(GL_FOG_MODE, fog.mode == 0 ? GL_LINEAR : fog.mode == 1 ? GL_EXP : GL_EXP2);
  glFogf(GL_FOG_DENSITY, std::max(Finite(fog.density, 0), 0.0f));
  glFogf(GL_FOG_START, Finite(fog.start, 0));
  glFogf(GL_FOG_END, Finite(fog.end, 0));
  const GLfloat colour[4] = {fog.colour.r, fog.colour.g, fog.colour.b, fog.colour.a};
  glFogfv(GL_FOG_COLOR, colour);
}

void GlBackend::FogEnabled(bool on) {
  if (!started_) return;
  if (on)
    glEnable(GL_FOG);
  else
    glDisable(GL_FOG);
}

void GlBackend::ResetState() {
  if (!started_) return;
  glClearStencil(0);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  // An alignment of 1 keeps pixel rows tightly packed; for example, a 3-pixel RGB row is 9 bytes,
  // not padded to 12.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glHint(GL_POINT_SMOOTH_HINT, GL_FASTEST);
  glHint(GL_LINE_SMOOTH_HINT, GL_FASTEST);
  glHint(GL_POLYGON_SMOOTH_HINT, GL_FASTEST);
  glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
  glDepthRange(0, 1);
  glEnable(GL_AUTO_NORMAL);
  // Colour material stays off here; glColorMaterial only chooses what it would track once enabled.
  glDisable(GL_COLOR_MATERIAL);
  // Colours (the material's or the vertices') stand for the diffuse colour
  // only, so that a material's own ambient colour still counts.
  glColorMaterial(GL_FRONT_AND_BACK, GL_DIFFUSE);
  glEnable(GL_NORMALIZE);
  glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_FALSE);
  glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, GL_TRUE);
  glDisable(GL_LINE_SMOOTH);
  glDisable(GL_LINE_STIPPLE);
  glDisable(GL_POLYGON_SMOOTH);
  glDisable(GL_POLYGON_STIPPLE);
  // Dithering is on only when the display has fewer than 20 colour bits.
  if (kDisplayColourBits < 20)
    glEnable(GL_DITHER);
  else
    glDisable(GL_DITHER);
  if (!profile_.lighting_entry) glEnable(GL_LIGHTING);
}

void GlBackend::Blending(bool on, std::uint32_t source, std::uint32_t destination) {
  if (!started_) return;
  if (!on) {
    glDisable(GL_BLEND);
    return;
  }
  GLenum s = BlendFactor(source), d = BlendFactor(destination);
  // For example, source digit 2 (GL_SRC_COLOR) is sent as GL_SRC_ALPHA.
  if (!profile_.exact_blend_factors) {
    // GL's own codes send a colour factor GL 1.0 cannot take on that side
    // as the matching alpha factor.
    if (s == GL_SRC_COLOR) s = GL_SRC_ALPHA;
    if (s == GL_ONE_MINUS_SRC_COLOR) s = GL_ONE_MINUS_SRC_ALPHA;
    if (d == GL_DST_COLOR) d = GL_DST_ALPHA;
    if (d == GL_ONE_MINUS_DST_COLOR) d = GL_ONE_MINUS_DST_ALPHA;
  }
  glBlendFunc(s, d);
  glEnable(GL_BLEND);
}

void GlBackend::AlphaTest(bool on, std::uint32_t reference) {
  if (!started_) return;
  // The reference is capped at 255 and scaled to 0..1, so 128 passes only alpha above about 0.502;
  // the function is set even when the test is turned off.
  glAlphaFunc(GL_GREATER, static_cast<float>(std::min<std::uint32_t>(reference, 255)) / 255.0f);
  if (on)
    glEnable(GL_ALPHA_TEST);
  else
    glDisable(GL_ALPHA_TEST);
}

void GlBackend::DepthFunction(std::uint32_t function) {
  if (!started_) return;
  // Function 0 turns depth testing off; 1..8 choose the comparison.
  if (function == 0) {
    glDisable(GL_DEPTH_TEST);
    return;
  }
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(CompareFunction(function));
}

void GlBackend::DepthWrite(bool on) {
  if (started_) glDepthMask(on ? GL_TRUE : GL_FALSE);
}

void GlBackend::StencilEnabled(bool on) {
  // Every stencil call does nothing on profiles without a stencil.
  if (!started_ || !profile_.stencil) return;
  stencil_on_ = on;
  if (on)
    glEnable(GL_STENCIL_TEST);
  else
    glDisable(GL_STENCIL_TEST);
}

void GlBackend::StencilOperation(std::uint32_t fail, std::uint32_t depth_fail, std::uint32_t pass) {
  if (started_ && profile_.stencil) glStencilOp(StencilAction(fail), StencilAction(depth_fail), StencilAction(pass));
}

void GlBackend::StencilFunction(std::uint32_t function, std::uint32_t reference, std::uint32_t mask) {
  // Only the low 8 bits of the reference are used; for example, 0x1FF gives 0xFF.
  if (started_ && profile_.stencil) glStencilFunc(CompareFunction(function), static_cast<GLint>(reference & 0xFF), mask);
}

void GlBackend::StencilWriteMask(std::uint32_t mask) {
  if (started_ && profile_.stencil) glStencilMask(mask);
}

}  // namespace arbor
