// One frame of the scene: projection, view, lights, the traversal into
// render groups, sorting, shadows and drawing each object through the
// state cache.
#include <algorithm>
#include <cmath>

#include "render3d/scene.h"
#include "render3d/state_cache.h"

namespace arbor {
namespace {

// Frustum values that InView tests against: xs and ys are the projection's x and y scales, near
// and far come from DepthRange, and negate_depth is set for projection modes 2 and above so
// view-space depth is flipped before testing.
struct Planes {
  bool orthographic = false;
  float xs = 2, ys = 2;
  double near = 1, far = 100;
  bool negate_depth = false;
};

// Per-frame data rebuilt by RenderFrameNow: the view matrix is the inverse of the camera's world
// matrix, groups hold object indices filled by Traverse and drawn in group order, and any_shadow
// decides whether DrawShadows runs.
struct FrameState {
  Matrix4 view;
  Vec3f camera{};
  Planes planes;
  std::array<std::vector<std::int32_t>, kRenderGroups> groups;
  bool any_shadow = false;
};

FrameState g_frame;

// Near and far as the projection uses them: absolute, in order, at least
// 1/128 apart.
void DepthRange(double& n, double& f) {
  // Example: near -0.5 and far 0 become 0.5 and 0, are swapped to 0 and 0.5, then near is raised
  // to 1/128; near = far = 10 gives far 10 + 1/128.
  n = std::fabs(g_scene.settings.near_distance);
  f = std::fabs(g_scene.settings.far_distance);
  if (!std::isfinite(n)) n = 1;
  if (!std::isfinite(f)) f = 100;
  if (f < n) std::swap(n, f);
  n = std::max(n, 1.0 / 128);
  f = std::max(f, n + 1.0 / 128);
}

}  // namespace

// Perspective: x and y over the depth. The linear modes (1 and 3) are a
// parallel projection that matches the perspective one at the camera's
// start distance of 2, with depth linear in the range. GL back-ends (codes
// below 4) map depth to -1..1, the others to 0..1. Modes 2 and 3 count
// depth the other way.
Matrix4 BuildProjection(int code, std::uint32_t mode, int width, int height) {
  double n, f;
  DepthRange(n, f);
  // The near plane actually used is half the near distance, and a quarter of it for codes 4 and
  // up; with n = 1 that is 0.5 or 0.25.
  double half = n / 2;
  if (code >= 4) half /= 2;
  const double w = std::max(width, 1), h = std::max(height, 1);
  // Scales from the aspect ratio: a 640 x 480 area gives xs = 1.75 and ys ≈ 2.33, and a square one
  // gives 2 and 2, the Planes defaults.
  const double xs = h / w + 1, ys = w / h + 1;
  const bool linear = mode == 1 || mode == 3;
  // Any mode of 2 or more flips the sign of depth.
  const double sign = mode >= 2 ? -1 : 1;
  Matrix4 p;
  p.m.fill(0);
  if (linear) {
    p.At(0, 0) = static_cast<float>(xs / 2);
    p.At(1, 1) = static_cast<float>(ys / 2);
    p.At(3, 3) = 1;
    if (code >= 4) {
      // Depth = (sign * z - half) / (f - half), so z = half maps to 0 and z = f maps to 1.
      p.At(2, 2) = static_cast<float>(sign / (f - half));
      p.At(3, 2) = static_cast<float>(-half / (f - half));
    } else {
      // Depth = (2z - f - half) / (f - half), so z = half maps to -1 and z = f maps to 1.
      p.At(2, 2) = static_cast<float>(sign * 2 / (f - half));
      p.At(3, 2) = static_cast<float>(-(f + half) / (f - half));
    }
    return p;
  }
  p.At(0, 0) = static_cast<float>(xs);
  p.At(1, 1) = static_cast<float>(ys);
  // Puts sign * z into w, so x and y are divided by the view depth.
  p.At(2, 3) = static_cast<float>(sign);
  if (code >= 4) {
    // With w = z, z = half gives (q * half - q * half) / half = 0 and z = f gives q(f - half) / f
    // = 1.
    const double q = f / (f - half);
    p.At(2, 2) = static_cast<float>(sign * q);
    p.At(3, 2) = static_cast<float>(-q * half);
  } else {
    // With w = z, z = half gives -half / half = -1 and z = f gives f / f = 1.
    p.At(2, 2) = static_cast<float>(sign * (f + half) / (f - half));
    p.At(3, 2) = static_cast<float>(-2 * f * half / (f - half));
  }
  return p;
}

namespace {

// Whether a sphere around a world point may show: its view-space depth
// within the range, and inside the four side planes.
bool InView(const Vec3f& centre, double radius) {
  const Planes& pl = g_frame.planes;
  // The centre is moved into view space, where depth is along z.
  Vec3f v = TransformPoint(centre, g_frame.view);
  // A position beyond the floats (or NaN) is nowhere in view.
  if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z) || !std::isfinite(radius)) return false;
  if (pl.negate_depth) v.z = -v.z;
  // Depth is tested against 0 and far rather than the near plane; only a sphere wholly behind the
  // camera or wholly beyond far is rejected.
  if (v.z + radius < 0 || v.z - radius > pl.far) return false;
  if (pl.orthographic) {
    // The linear projection scales x by xs / 2, so visible x lies within 2 / xs of the axis; the
    // same holds for y.
    return std::fabs(v.x) - 2 / pl.xs <= radius && std::fabs(v.y) - 2 / pl.ys <= radius;
  }
  // A side plane is xs * |x| = z; dividing by the length of its normal (xs, -1) gives a signed
  // distance, and the sphere is outside when that exceeds its radius.
  const double nx = std::sqrt(static_cast<double>(pl.xs) * pl.xs + 1), ny = std::sqrt(static_cast<double>(pl.ys) * pl.ys + 1);
  if ((pl.xs * std::fabs(v.x) - v.z) / nx > radius) return false;
  if ((pl.ys * std::fabs(v.y) - v.z) / ny > radius) return false;
  return true;
}

// The longest of the three axis rows of the world matrix, so a bounding sphere scaled by it still
// covers a non-uniform scale: scales 1, 3 and 2 give 3.
double MaxScale(const SceneObject& o) {
  double s = 0;
  for (int row = 0; row < 3; ++row) {
    const Vec3f axis{o.world.At(row, 0), o.world.At(row, 1), o.world.At(row, 2)};
    s = std::max(s, std::sqrt(Dot(axis, axis)));
  }
  return s;
}

// The object whose arrays a kind-6 object draws: its nearest ancestor of
// another kind.
const SceneObject* DataSource(const SceneObject& o) {
  const SceneObject* d = &o;
  // The step cap ends a loop of instances; an invalid parent, or still being an instance after the
  // cap, gives nullptr.
  for (int guard = 0; d->kind == kKindInstance && guard < (1 << 22); ++guard) {
    if (!g_scene.Valid(d->parent)) return nullptr;
    d = &g_scene.objects[static_cast<std::size_t>(d->parent)];
  }
  return d->kind == kKindInstance ? nullptr : d;
}

Vec3f WorldPosition(const SceneObject& o) { return {o.world.At(3, 0), o.world.At(3, 1), o.world.At(3, 2)}; }

void Visit(std::int32_t index) {
  SceneObject& o = g_scene.objects[static_cast<std::size_t>(index)];
  if (!o.visible) return;
  const Vec3f p = WorldPosition(o);
  const Vec3f d = Sub(p, g_frame.camera);
  // Squared distance to the camera, kept for SortGroup.
  o.distance2 = Dot(d, d);
  bool draw = true;
  if (o.kind == kKindScreenPicture) {
    // Screen pictures are listed without distance limits or view test; clearing draw stops them
    // being listed a second time below. The group index is clamped to the last group.
    g_frame.groups[std::min<std::uint32_t>(o.render_group, kRenderGroups - 1)].push_back(index);
    draw = false;
  } else {
    // The limits are compared with the squared distance. Beyond the far limit the children are
    // skipped too; nearer than the near limit only this object is left out.
    if (o.distance2 >= o.far_limit) return;
    if (o.distance2 < o.near_limit) draw = false;
  }
  // Other kinds, such as plain nodes, are never drawn themselves but still pass the walk on to
  // their children.
  if (draw && (o.kind == kKindMesh || o.kind == kKindPictureSquare || o.kind == kKindScreenPictureAdd ||
               o.kind == kKindInstance)) {
    const SceneObject* data = DataSource(o);
    // The sphere test uses this object's position with the data source's radius scaled by this
    // object's largest scale.
    if (data && data->HasMesh() && InView(p, data->bounding_radius * MaxScale(o))) {
      g_frame.groups[std::min<std::uint32_t>(o.render_group, kRenderGroups - 1)].push_back(index);
      if (o.casts_shadow) g_frame.any_shadow = true;
    }
  }
  // Children follow their parent, so a parent comes before its children within a group's list.
  for (std::int32_t c = o.first_child; c >= 0; c = g_scene.objects[static_cast<std::size_t>(c)].next_sibling)
    Visit(c);
}

void Traverse() {
  // Lists and the shadow flag start empty each frame; an invisible root leaves every group empty.
  for (auto& g : g_frame.groups) g.clear();
  g_frame.any_shadow = false;
  // Depth first; the explicit stack keeps deep trees off the call stack.
  std::vector<std::int32_t> stack;
  const SceneObject& root = g_scene.objects[kRootObject];
  if (!root.visible) return;
  std::vector<std::int32_t> top;
  for (std::int32_t c = root.first_child; c >= 0; c = g_scene.objects[static_cast<std::size_t>(c)].next_sibling)
    top.push_back(c);
  for (std::int32_t c : top) Visit(c);
}

void SortGroup(std::vector<std::int32_t>& list) {
  double n, f;
  DepthRange(n, f);
  // Squared distances are scaled so that (far - near)² maps to 2^26: with near 1 and far 101 the
  // scale is about 6710.9, and a squared distance of 100 becomes a key of 671089.
  const double scale = 67108864.0 / ((f - n) * (f - n));
  std::vector<std::pair<std::int64_t, std::int32_t>> keyed;
  keyed.reserve(list.size());
  for (std::int32_t i : list) {
    const SceneObject& o = g_scene.objects[static_cast<std::size_t>(i)];
    double key = o.kind == kKindScreenPicture || o.kind == kKindScreenPictureAdd ? o.position_z : o.distance2 * scale;
    // NaN keys become 0, and clamping keeps llround inside the 64-bit range.
    key = std::clamp(std::isnan(key) ? 0.0 : key, -9e18, 9e18);
    keyed.emplace_back(std::llround(key), i);
  }
  // Descending keys put the farthest object first; the stable sort keeps traversal order among
  // equal keys.
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  for (std::size_t k = 0; k < keyed.size(); ++k) list[k] = keyed[k].second;
}

std::int32_t MaterialOf(const SceneObject& o) {
  const SceneObject* m = &o;
  // Material mode 2 takes the parent's material, walking up until another mode; an invalid parent
  // gives -1, which SendMaterial sends as the default material.
  for (int guard = 0; m && m->material_mode == 2 && guard < (1 << 22); ++guard)
    m = g_scene.Valid(m->parent) ? &g_scene.objects[static_cast<std::size_t>(m->parent)] : nullptr;
  return m ? m->material : -1;
}

void SendMaterial(std::int32_t index) {
  StateCache& c = g_scene.cache;
  if (c.material == index) return;
  c.material = index;
  static const MaterialRecord kDefault{{1, 1, 1, 1}, {1, 1, 1, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}, 0, 0};
  // An index of -1 or one past the material list sends kDefault instead.
  const bool own = index >= 0 && static_cast<std::size_t>(index) < g_scene.materials.size();
  g_scene.Ops().SetMaterial(own ? g_scene.materials[static_cast<std::size_t>(index)] : kDefault);
}

void SendStages(const SceneObject& o, const SceneObject& data) {
  bool ended = false;
  for (int s = 0; s < kTextureStages; ++s) {
    const TextureStage& st = o.stages[static_cast<std::size_t>(s)];
    // Stage 0 never ends the chain; from the first later stage whose colour op is 1, that stage
    // and all after it get colour op 1 with arguments 2 and 1 and no texture.
    if (!ended && s > 0 && st.colour_op == 1) ended = true;
    if (ended) {
      SendColourStage(s, 1, 2, 1);
      SendTexture(s, -1);
      continue;
    }
    std::int32_t texture = st.texture;
    // An instance without its own stage-0 texture uses the one of the object whose mesh it draws.
    if (s == 0 && texture < 0 && &data != &o) texture = data.stages[0].texture;
    SendTexture(s, texture);
    SendColourStage(s, st.colour_op, st.colour_arg1, st.colour_arg2);
    SendAlphaStage(s, st.alpha_op, st.alpha_arg1, st.alpha_arg2);
    SendAddressMode(s, st.address_u, st.address_v);
    SendLodBias(s, st.lod_bias);
    SendFilters(s, st.linear_mag, st.linear_min, st.mip_map);
  }
}

void DrawOne(SceneObject& o) {
  const SceneObject* data = DataSource(o);
  if (!data || !data->mesh) return;
  SendMaterial(MaterialOf(o));
  SendStages(o, *data);
  g_scene.Ops().TextureFactor(o);
  SendDepthWrite(o.depth_write);
  // Depth function 8 without depth writes is sent as function 0; screen pictures are made with
  // exactly this pair.
  SendDepthFunction(o.depth_function == 8 && !o.depth_write ? 0 : o.depth_function);
  SendFill(o.filled);
  SendLighting(o.lit);
  SendShading(o.smooth);
  SendCulling(o.culling);
  SendBlending(o.blending, o.blend_source, o.blend_destination);
  SendAlphaTest(o.alpha_test, o.alpha_reference_byte);
  g_scene.Ops().DrawObject({o, *data, *data->mesh});
  ++g_scene.display.drawn_last_frame;
}

// The direction of the shadow in the object's own space.
Vec3f ShadowDirection(const SceneObject& o) {
  // The shadow falls straight down unless light slot 0 is in use; a type 3 light gives its
  // direction, any other type the line from the light to the object.
  Vec3f d{0, -1, 0};
  const LightRecord* light = g_scene.lights.empty() ? nullptr : &g_scene.lights[0];
  if (light && light->in_use) {
    d = light->type == 3 ? light->direction : Sub(WorldPosition(o), light->position);
  }
  // A non-finite length gives a zero vector, which Normalised turns into straight down; a negative
  // length reverses the direction.
  const float length = static_cast<float>(std::isfinite(o.shadow_length) ? o.shadow_length : 0);
  d = {d.x * length, d.y * length, d.z * length};
  // The direction goes into the object's own space because the shadow volume is built from the
  // mesh in that space.
  const Vec3f local = TransformDirection(d, InverseAffine(o.world));
  return Normalised(local, {0, -1, 0});
}

void DrawShadows() {
  Scene& s = g_scene;
  RendererOps& ops = s.Ops();
  SendColourStage(0, 4, 2, 1);
  SendAlphaStage(0, 4, 2, 1);
  SendTexture(0, -1);
  SendDepthWrite(false);
  SendDepthFunction(4);
  SendShading(false);
  SendLighting(false);
  const bool stencil = s.display.abilities.stencil;
  const std::uint32_t mask = s.display.abilities.stencil_mask;
  // Without stencil support the volumes are still drawn, but no stencil state is set and no
  // darkening pass follows.
  if (stencil) {
    ops.StencilEnabled(true);
    ops.StencilFunction(8, 1, mask);
    ops.StencilWriteMask(mask);
  }
  // Every group is covered, including groups drawn after group 9.
  for (auto& group : g_frame.groups)
    for (std::int32_t i : group) {
      SceneObject& o = s.objects[static_cast<std::size_t>(i)];
      if (!o.casts_shadow || !o.mesh) continue;
      const Vec3f dir = ShadowDirection(o);
      // The volume is rebuilt only when marked dirty or when the direction differs exactly from
      // the one it was built for.
      if (o.shadow_dirty || !(dir == o.shadow_direction)) {
        o.shadow_direction = dir;
        o.shadow_volume = BuildShadowVolume(*o.mesh, dir, static_cast<float>(o.shadow_length));
        o.shadow_dirty = false;
      }
      ops.DrawShadowVolume(o);
    }
  if (stencil) {
    ops.StencilFunction(6, 0, mask);
    ops.StencilOperation(1, 1, 1);
    SendCulling(1);
    SendDepthFunction(0);
    ops.DarkenShadowedArea();
    SendBlending(false, 1, 0);
    ops.StencilEnabled(false);
  }
}

void SendLights() {
  Scene& s = g_scene;
  for (std::size_t i = 0; i < s.lights.size(); ++i) {
    LightRecord& l = s.lights[i];
    // Slots not in use, or whose owner is not a valid object, are skipped and nothing is sent for
    // them.
    if (!l.in_use || !s.Valid(l.owner)) continue;
    const SceneObject& o = s.objects[static_cast<std::size_t>(l.owner)];
    const Vec3f position = WorldPosition(o);
    // The light points along its owner's local +Z axis; Normalised gives +Z if that axis has no
    // length.
    const Vec3f direction = Normalised(TransformDirection({0, 0, 1}, o.world), {0, 0, 1});
    if (!(position == l.position) || !(direction == l.direction)) {
      l.position = position;
      l.direction = direction;
      l.changed = true;
    }
    // A forced frame resends every light; the slot index is the back-end's light number.
    if (l.changed || s.cache.force) {
      s.Ops().SetLight(static_cast<int>(i), l);
      l.changed = false;
    }
  }
}

// The background picture, selected on stage 0 with fixed settings (the
// texture as it is, clamped, no filtering but the linear ones), or none.
const TextureRecord* BackgroundPicture() {
  const std::int32_t index = g_scene.settings.background_texture;
  // An index outside the texture list gives no picture and sends no stage state.
  if (index < 0 || static_cast<std::size_t>(index) >= g_scene.textures.size()) return nullptr;
  SendTexture(0, index);
  SendColourStage(0, 2, 2, 1);
  SendAlphaStage(0, 2, 2, 1);
  SendAddressMode(0, kAddressClamp, kAddressClamp);
  SendFilters(0, true, true, false);
  SendLighting(false);
  SendFill(true);
  SendCulling(0);
  return &g_scene.textures[static_cast<std::size_t>(index)];
}


}  // namespace

void RenderFrameNow() {
  Scene& s = g_scene;
  // Nothing is drawn without a valid root and camera.
  if (!s.Valid(kRootObject) || !s.Valid(kCameraObject)) return;
  RendererOps& ops = s.Ops();
  SceneSettings& set = s.settings;
  ++s.display.frames;
  s.display.drawn_last_frame = 0;
  if (set.projection_changed || s.cache.force) {
    ops.SetProjectionMatrix(BuildProjection(s.display.code, set.projection, s.display.width, s.display.height));
    set.projection_changed = false;
  }
  // World matrices are updated before the camera, the lights and the traversal read them.
  UpdateWorldMatrices();
  const SceneObject& camera = s.objects[kCameraObject];
  g_frame.view = InverseAffine(camera.world);
  g_frame.camera = WorldPosition(camera);
  double n, f;
  DepthRange(n, f);
  // The same scales as BuildProjection, so culling matches what the projection shows.
  g_frame.planes = {set.projection == 1 || set.projection == 3,
                    static_cast<float>(std::max(s.display.height, 1)) / static_cast<float>(std::max(s.display.width, 1)) + 1,
                    static_cast<float>(std::max(s.display.width, 1)) / static_cast<float>(std::max(s.display.height, 1)) + 1,
                    n, f, set.projection >= 2};
  ops.SetViewMatrix(g_frame.view);
  SendLights();
  // The back-end's state is reset on a forced frame, after the lights and before any cached state
  // is sent.
  if (s.cache.force) ops.ResetState();
  SendDepthWrite(true);
  SendDepthFunction(0);
  // The low 24 bits give the colour; 0xFFFFFFFF and 0xFFFFFFFE select the kDepthStencil and
  // kStencil clears, and any other value gives kAll.
  const ColourF background = ColourToFloats(set.background & 0xFFFFFF);
  const FrameClear clear = set.background == 0xFFFFFFFFu   ? FrameClear::kDepthStencil
                           : set.background == 0xFFFFFFFEu ? FrameClear::kStencil
                                                           : FrameClear::kAll;
  ops.BeginFrame(background, BackgroundPicture(), clear);
  if (set.ambient_changed || s.cache.force) {
    ops.AmbientLight(ColourToFloats(set.ambient_light & 0xFFFFFF));
    set.ambient_changed = false;
  }
  if (set.fog_changed || s.cache.force) {
    FogSettings fog{set.fog_mode, set.range_fog,
                    ColourToFloats(set.fog_colour < 0 ? set.background & 0xFFFFFF : static_cast<ColourNumber>(set.fog_colour) & 0xFFFFFF),
                    static_cast<float>(set.fog_start), static_cast<float>(set.fog_end), static_cast<float>(set.fog_density)};
    // Fog settings are sent only while fog is on, but the on or off state is always sent.
    if (set.fog_on) ops.Fog(fog);
    ops.FogEnabled(set.fog_on);
    set.fog_changed = false;
  }
  Traverse();
  for (int g = 0; g < kRenderGroups; ++g) {
    std::vector<std::int32_t>& list = g_frame.groups[static_cast<std::size_t>(g)];
    if (set.sorted_groups[static_cast<std::size_t>(g)] && list.size() > 1) SortGroup(list);
    for (std::int32_t i : list) DrawOne(s.objects[static_cast<std::size_t>(i)]);
    // Shadows are drawn after group 9, so groups 10 and later, screen pictures in group 14 among
    // them, appear over the darkened areas.
    if (g == 9 && g_frame.any_shadow) DrawShadows();
    // Depth writes are turned back on after each group, since the objects and the shadow pass may
    // turn them off.
    SendDepthWrite(true);
  }
  ops.EndFrame();
  ops.Present();
  // The force flag lasts for one frame only.
  s.cache.force = false;
}

void DrawSceneFrame() {
  const SceneDisplay& d = g_scene.display;
  // Nothing is drawn while the display is stopped or has no size.
  if (d.running && d.width > 0 && d.height > 0) RenderFrameNow();
}

}  // namespace arbor
