// Drawing: objects in immediate mode (code 1) or from client arrays, the
// screen-space kinds, the background picture, shadow volumes and the
// darkening of what they cover.
#include <algorithm>
#include <cmath>

#include "host/gl/gl_backend.h"

namespace arbor {
namespace {

// At most this many indices go to one glDrawElements.
constexpr std::size_t kIndicesPerCall = std::size_t{1} << 24;

ColourF Unpacked(std::uint32_t argb) {
  return {static_cast<float>((argb >> 16) & 0xFF) / 255.0f, static_cast<float>((argb >> 8) & 0xFF) / 255.0f,
          static_cast<float>(argb & 0xFF) / 255.0f, static_cast<float>(argb >> 24) / 255.0f};
}

bool Finite(const Vec3f& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

bool AllFinite(const std::vector<Vec3f>& positions) {
  for (const Vec3f& p : positions)
    if (!Finite(p)) return false;
  return true;
}

bool FiniteMatrix(const Matrix4& m) {
  for (float v : m.m)
    if (!std::isfinite(v)) return false;
  return true;
}

bool ScreenSpace(const SceneObject& o) { return o.kind == kKindScreenPicture || o.kind == kKindScreenPictureAdd; }

}  // namespace

const std::vector<Vec2f>* GlBackend::CoordsFor(const MeshData& mesh, int stage) const {
  const std::size_t n = mesh.positions.size();
  const auto& own = mesh.tex_coords[static_cast<std::size_t>(stage)];
  if (own.size() == n) return &own;
  // A stage without coordinates of its own takes stage 0's.
  return mesh.tex_coords[0].size() == n ? &mesh.tex_coords[0] : nullptr;
}

void GlBackend::DrawObject(const DrawCall& call) {
  if (!started_) return;
  const SceneObject& o = call.object;
  const MeshData& mesh = call.mesh;
  // A mesh with buffers was checked when they were made.
  const GlMeshBuffers::Kept* kept = nullptr;
  if (profile_.client_arrays && !ScreenSpace(o) && call.data.mesh.get() == &mesh)
    kept = buffers_.For(call.data.mesh, context_.Ext());
  // Untrusted arrays: indices in range and arrays of one size, or nothing.
  if (!kept && !mesh.IsUsable()) return;
  // The colour goes to the material through colour tracking, so it is given
  // once tracking is on.
  glEnable(GL_COLOR_MATERIAL);
  glColor4f(diffuse_.r, diffuse_.g, diffuse_.b, diffuse_.a);
  if (ScreenSpace(o)) {
    DrawScreenSpace(call);
    return;
  }
  if (!FiniteMatrix(o.world)) return;
  glMatrixMode(GL_MODELVIEW);
  glLoadMatrixf(view_.m.data());
  glMultMatrixf(o.world.m.data());
  // Arrays with a point at infinity or NaN go face by face, skipping those.
  if (kept || (profile_.client_arrays && AllFinite(mesh.positions)))
    DrawArrays(call, kept);
  else
    DrawImmediate(call);
  // Vertex colours leave the current colour undefined.
  if (!mesh.colours.empty()) glColor4f(diffuse_.r, diffuse_.g, diffuse_.b, diffuse_.a);
}

void GlBackend::ObjectMeshChanged(const SceneObject& object) {
  if (started_ && object.mesh) buffers_.Forget(object.mesh.get(), context_.Ext());
}

void GlBackend::DrawImmediate(const DrawCall& call) {
  const MeshData& mesh = call.mesh;
  const bool colours = !mesh.colours.empty();
  const bool normals = mesh.normals.size() == mesh.positions.size();
  std::array<const std::vector<Vec2f>*, kTextureStages> coords{};
  const int units = profile_.combine_stages ? profile_.stages : 1;
  for (int s = 0; s < units; ++s) coords[static_cast<std::size_t>(s)] = CoordsFor(mesh, s);
  glBegin(GL_TRIANGLES);
  for (const Face& f : mesh.faces) {
    const std::uint32_t corners[3] = {f.a, f.b, f.c};
    if (!Finite(mesh.positions[f.a]) || !Finite(mesh.positions[f.b]) || !Finite(mesh.positions[f.c])) continue;
    for (std::uint32_t v : corners) {
      if (colours) {
        const ColourF c = Unpacked(mesh.colours[v]);
        glColor4f(c.r, c.g, c.b, c.a);
      }
      for (int s = 0; s < units; ++s)
        if (const auto* tc = coords[static_cast<std::size_t>(s)]) {
          if (profile_.combine_stages)
            context_.Ext().MultiTexCoord2f(GL_TEXTURE0 + static_cast<GLenum>(s), (*tc)[v].x, (*tc)[v].y);
          else
            glTexCoord2f((*tc)[v].x, (*tc)[v].y);
        }
      if (normals) glNormal3f(mesh.normals[v].x, mesh.normals[v].y, mesh.normals[v].z);
      glVertex3f(mesh.positions[v].x, mesh.positions[v].y, mesh.positions[v].z);
    }
  }
  glEnd();
}

void GlBackend::DrawArrays(const DrawCall& call, const GlMeshBuffers::Kept* kept) {
  const MeshData& mesh = call.mesh;
  const SceneObject& o = call.object;
  const GlExtensions& ext = context_.Ext();
  // With buffers bound the array "pointers" are offsets into them.
  auto at = [&](const void* own, std::size_t offset) -> const void* {
    return kept ? reinterpret_cast<const void*>(offset) : own;
  };
  if (kept) {
    ext.BindBuffer(GL_ARRAY_BUFFER, kept->vertices);
    ext.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, kept->indices);
  }
  glVertexPointer(3, GL_FLOAT, 12, at(mesh.positions.data(), 0));
  glEnableClientState(GL_VERTEX_ARRAY);
  const bool normals = kept ? kept->normals_at != GlMeshBuffers::kNone : mesh.normals.size() == mesh.positions.size();
  if (normals) {
    glNormalPointer(GL_FLOAT, 12, at(mesh.normals.data(), kept ? kept->normals_at : 0));
    glEnableClientState(GL_NORMAL_ARRAY);
  }
  const bool colours = !mesh.colours.empty() && o.material_mode == 0 &&
                       (!kept || kept->colours_at != GlMeshBuffers::kNone);
  if (colours) {
    if (!kept) {
      colour_scratch_.resize(mesh.colours.size() * 4);
      for (std::size_t i = 0; i < mesh.colours.size(); ++i) {
        const ColourF c = Unpacked(mesh.colours[i]);
        colour_scratch_[i * 4] = c.r;
        colour_scratch_[i * 4 + 1] = c.g;
        colour_scratch_[i * 4 + 2] = c.b;
        colour_scratch_[i * 4 + 3] = c.a;
      }
    }
    glColorPointer(4, GL_FLOAT, 16, at(colour_scratch_.data(), kept ? kept->colours_at : 0));
    glEnableClientState(GL_COLOR_ARRAY);
  }
  // Texture coordinates only for the units that sample (the others had
  // theirs turned off after the last draw).
  const int units = profile_.combine_stages ? profile_.stages : 1;
  std::uint32_t with_coords = 0;
  for (int s = 0; s < units; ++s) {
    const auto stage = static_cast<std::size_t>(s);
    const std::vector<Vec2f>* tc = kept ? nullptr : CoordsFor(mesh, s);
    if ((kept ? kept->coords_at[stage] == GlMeshBuffers::kNone : !tc) || !TextureUnitOn(s)) continue;
    if (profile_.combine_stages) ext.ClientActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(s));
    glTexCoordPointer(2, GL_FLOAT, 8, kept ? at(nullptr, kept->coords_at[stage]) : tc->data());
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    with_coords |= 1u << s;
  }
  const auto* indices = reinterpret_cast<const std::uint32_t*>(mesh.faces.data());
  const std::size_t total = kept ? kept->index_count : mesh.faces.size() * 3;
  for (std::size_t start = 0; start < total; start += kIndicesPerCall) {
    const std::size_t count = std::min(kIndicesPerCall, total - start);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(count), GL_UNSIGNED_INT,
                   at(indices + start, start * sizeof(std::uint32_t)));
  }
  glDisableClientState(GL_VERTEX_ARRAY);
  if (normals) glDisableClientState(GL_NORMAL_ARRAY);
  if (colours) glDisableClientState(GL_COLOR_ARRAY);
  for (int s = 0; s < units; ++s) {
    if (!(with_coords & (1u << s))) continue;
    if (profile_.combine_stages) ext.ClientActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(s));
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  }
  if (profile_.combine_stages && with_coords)
    ext.ClientActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(active_unit_));
  // The other paths draw from client arrays.
  if (kept) {
    ext.BindBuffer(GL_ARRAY_BUFFER, 0);
    ext.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  }
}

// The screen-space kinds: the mesh (a unit square) scaled by the object's
// scale and moved to its X and Y position, in units of the window (1 is
// its width or height, 0 its centre, Y up), just inside the near plane.
void GlBackend::DrawScreenSpace(const DrawCall& call) {
  const SceneObject& o = call.object;
  const MeshData& mesh = call.mesh;
  const double sx = o.scale_x * 2, sy = o.scale_y * 2, px = o.position_x * 2, py = o.position_y * 2;
  if (!std::isfinite(sx) || !std::isfinite(sy) || !std::isfinite(px) || !std::isfinite(py)) return;
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  const GLboolean lit = glIsEnabled(GL_LIGHTING);
  if (!o.lit) glDisable(GL_LIGHTING);
  const std::vector<Vec2f>* tc = CoordsFor(mesh, 0);
  glBegin(GL_TRIANGLES);
  for (const Face& f : mesh.faces)
    for (std::uint32_t v : {f.a, f.b, f.c}) {
      const Vec3f& p = mesh.positions[v];
      if (tc) glTexCoord2f((*tc)[v].x, (*tc)[v].y);
      glNormal3f(0, 0, -1);
      glVertex3f(static_cast<float>(px + p.x * sx), static_cast<float>(py + p.y * sy), -0.999f);
    }
  glEnd();
  if (lit) glEnable(GL_LIGHTING);
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
}

void GlBackend::FullWindowStrip() {
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  glBegin(GL_TRIANGLE_STRIP);
  glTexCoord2f(0, 0);
  glVertex2f(-1, 1);
  glTexCoord2f(1, 0);
  glVertex2f(1, 1);
  glTexCoord2f(0, 1);
  glVertex2f(-1, -1);
  glTexCoord2f(1, 1);
  glVertex2f(1, -1);
  glEnd();
  glPopMatrix();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
}

// The picture was selected on stage 0 with its fixed settings.
void GlBackend::DrawBackground(const TextureRecord&) {
  glColor4f(1, 1, 1, 1);
  FullWindowStrip();
  glColor4f(diffuse_.r, diffuse_.g, diffuse_.b, diffuse_.a);
}

// With a stencil buffer the volume counts: its faces towards the eye add
// one where they are in front of the scene, those away take one, so what
// lies inside keeps a count that is not 0 (the quads face out of the
// volume). Without one it is drawn as a translucent grey.
void GlBackend::DrawShadowVolume(const SceneObject& o) {
  if (!started_ || !profile_.shadow_volumes || !FiniteMatrix(o.world)) return;
  const ShadowVolume& volume = o.shadow_volume;
  std::size_t needed = 0;
  for (std::uint32_t n : volume.polygon_sizes) needed += n;
  if (needed > volume.vertices.size() || needed == 0 || needed > 0x7FFFFFFF) return;
  glPushAttrib(GL_ENABLE_BIT | GL_POLYGON_BIT | GL_STENCIL_BUFFER_BIT | GL_COLOR_BUFFER_BIT | GL_CURRENT_BIT);
  for (int s = 0; s < (profile_.combine_stages ? profile_.stages : 1); ++s) {
    Unit(s);
    glDisable(GL_TEXTURE_2D);
  }
  glDisable(GL_LIGHTING);
  glEnable(GL_COLOR_MATERIAL);
  glMatrixMode(GL_MODELVIEW);
  glLoadMatrixf(view_.m.data());
  glMultMatrixf(o.world.m.data());
  // One client array for the whole volume: quads (as the volumes are
  // built) in one call, other polygons as fans.
  const bool quads = std::all_of(volume.polygon_sizes.begin(), volume.polygon_sizes.end(),
                                 [](std::uint32_t n) { return n == 4; });
  glVertexPointer(3, GL_FLOAT, 12, volume.vertices.data());
  glEnableClientState(GL_VERTEX_ARRAY);
  auto fans = [&] {
    if (quads) {
      glDrawArrays(GL_QUADS, 0, static_cast<GLsizei>(needed));
      return;
    }
    GLint at = 0;
    for (std::uint32_t n : volume.polygon_sizes) {
      glDrawArrays(GL_TRIANGLE_FAN, at, static_cast<GLsizei>(n));
      at += static_cast<GLint>(n);
    }
  };
  if (stencil_on_) {
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glFrontFace(GL_CCW);
    if (const auto separate = context_.Ext().StencilOpSeparate) {
      // Both sides in one pass, each counting its own way.
      glDisable(GL_CULL_FACE);
      separate(GL_FRONT, GL_KEEP, GL_KEEP, GL_INCR_WRAP);
      separate(GL_BACK, GL_KEEP, GL_KEEP, GL_DECR_WRAP);
      fans();
    } else {
      glEnable(GL_CULL_FACE);
      glCullFace(GL_BACK);
      glStencilOp(GL_KEEP, GL_KEEP, GL_INCR_WRAP);
      fans();
      glCullFace(GL_FRONT);
      glStencilOp(GL_KEEP, GL_KEEP, GL_DECR_WRAP);
      fans();
    }
    AddShadowArea(volume, needed, o.world);
  } else {
    glColor4f(0.5f, 0.5f, 0.5f, 0.667f);
    fans();
  }
  glDisableClientState(GL_VERTEX_ARRAY);
  glPopAttrib();
}

// The volume's window rectangle, with a margin for rounding and lines. A
// point at or behind the eye has no place on the window: then the whole
// window may be counted. (Points in front of the eye bound their polygons'
// pictures: clipping only takes away.)
void GlBackend::AddShadowArea(const ShadowVolume& volume, std::size_t count, const Matrix4& world) {
  ShadowArea& a = shadow_area_;
  if (a.whole) return;
  const Matrix4 m = Multiply(Multiply(world, view_), projection_);
  const double width = context_.Width(), height = context_.Height();
  double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
  for (std::size_t i = 0; i < count; ++i) {
    const Vec3f& p = volume.vertices[i];
    double clip[4];
    for (int c = 0; c < 4; ++c)
      clip[c] = static_cast<double>(p.x) * m.At(0, c) + static_cast<double>(p.y) * m.At(1, c) +
                static_cast<double>(p.z) * m.At(2, c) + m.At(3, c);
    if (!(clip[3] > 1e-9) || !std::isfinite(clip[0]) || !std::isfinite(clip[1])) {
      a.any = a.whole = true;
      return;
    }
    const double x = (clip[0] / clip[3] + 1) * width / 2, y = (clip[1] / clip[3] + 1) * height / 2;
    x0 = std::min(x0, x);
    y0 = std::min(y0, y);
    x1 = std::max(x1, x);
    y1 = std::max(y1, y);
  }
  auto pixel = [](double v, double limit) { return static_cast<int>(std::clamp(v, 0.0, limit)); };
  const int px0 = pixel(std::floor(x0) - 2, width), py0 = pixel(std::floor(y0) - 2, height);
  const int px1 = pixel(std::ceil(x1) + 2, width), py1 = pixel(std::ceil(y1) + 2, height);
  if (px0 >= px1 || py0 >= py1) return;  // off the window: nothing counted
  if (!a.any) {
    a = {true, false, px0, py0, px1, py1};
    return;
  }
  a.x0 = std::min(a.x0, px0);
  a.y0 = std::min(a.y0, py0);
  a.x1 = std::max(a.x1, px1);
  a.y1 = std::max(a.y1, py1);
}

// Halves what lies under the shadowed pixels, so textures stay visible.
void GlBackend::DarkenShadowedArea() {
  if (!started_ || !profile_.darken || !shadow_area_.any) return;
  glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_CURRENT_BIT | GL_DEPTH_BUFFER_BIT | GL_SCISSOR_BIT);
  for (int s = 0; s < (profile_.combine_stages ? profile_.stages : 1); ++s) {
    Unit(s);
    glDisable(GL_TEXTURE_2D);
  }
  glDisable(GL_LIGHTING);
  glDisable(GL_FOG);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_ALPHA_TEST);
  glEnable(GL_BLEND);
  glBlendFunc(GL_ZERO, GL_SRC_COLOR);
  glColor4f(0.5f, 0.5f, 0.5f, 0.5f);
  // Only where the volumes were drawn can the stencil count anything.
  const ShadowArea& a = shadow_area_;
  if (!a.whole) {
    glEnable(GL_SCISSOR_TEST);
    glScissor(a.x0, a.y0, a.x1 - a.x0, a.y1 - a.y0);
  }
  FullWindowStrip();
  glPopAttrib();
}

}  // namespace arbor
