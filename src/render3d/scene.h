// The 3D scene: a tree of objects in one growable table addressed by index,
// the shared light, material and texture records, and the scene settings.
// Commands act on the current object; the frame draws through the selected
// back-end (RendererOps) behind a cache of the states it was last sent.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "graphics/palette.h"
#include "graphics/pictures.h"
#include "render3d/matrix.h"
#include "render3d/mesh.h"
#include "render3d/renderer_ops.h"

namespace arbor {

enum ObjectKind : std::uint32_t {
  kKindNode = 0,
  kKindCamera = 1,
  kKindMesh = 2,
  kKindPictureSquare = 3,
  kKindScreenPicture = 4,
  kKindLight = 5,
  kKindInstance = 6,  // draws the arrays of its nearest ancestor of another kind
  kKindScreenPictureAdd = 7,
};

inline constexpr std::int32_t kRootObject = 0;
inline constexpr std::int32_t kCameraObject = 1;
inline constexpr std::int32_t kDefaultLightObject = 2;
inline constexpr int kRenderGroups = 16;
inline constexpr double kNoLodDistance = 1e15;

struct TextureStage {
  std::uint32_t colour_op = 1, colour_arg1 = 2, colour_arg2 = 1;
  std::uint32_t alpha_op = 1, alpha_arg1 = 2, alpha_arg2 = 1;
  std::uint32_t address_u = kAddressWrap, address_v = kAddressWrap;
  float lod_bias = 0;
  bool linear_mag = true, linear_min = true, mip_map = true;
  std::int32_t texture = -1;  // TextureRecord index
};

struct SceneObject {
  std::uint32_t kind = kKindNode;
  std::int32_t own_index = -1;
  std::int32_t parent = -1, first_child = -1, previous_sibling = -1, next_sibling = -1;
  std::uint32_t render_group = 4;
  bool depth_write = true;
  std::uint32_t depth_function = 4;
  bool mesh_changed = false;
  bool visible = true, filled = true, lit = true, smooth = true;
  std::uint32_t culling = 1;
  std::int32_t lod_first = -1, lod_next = -1;
  double lod_distance = kNoLodDistance;
  float near_limit = 0, far_limit = 1e30f;
  std::array<TextureStage, kTextureStages> stages{};
  ColourNumber texture_factor = 0xFFFFFF;
  double bounding_radius = 0.001;
  std::int32_t light = -1;
  std::uint32_t orientation = 0;
  double scale_x = 1, scale_y = 1, scale_z = 1;
  double rotate_x = 0, rotate_y = 0, rotate_z = 0;
  double position_x = 0, position_y = 0, position_z = 0;
  bool transform_changed = true;
  Matrix4 local, world;
  // The arrays; shared between copies until one of them changes its own.
  std::shared_ptr<MeshData> mesh;
  std::shared_ptr<Terrain> terrain;
  // Material.
  std::uint32_t material_mode = 0;
  ColourNumber diffuse = 0xFFFFFF, ambient = 0xFFFFFFFF, specular = 0, emissive = 0;
  double power = 0;
  std::int32_t material = -1;
  // Blending and the alpha test.
  std::uint32_t blend_code = 1, blend_source = 1, blend_destination = 0;
  bool blending = false, alpha_test = false, needs_sorting = false;
  double alpha_reference = 0;
  std::uint32_t alpha_reference_byte = 128;
  // Shadows.
  double shadow_length = 0;
  bool casts_shadow = false, below_caster = false;
  Vec3f shadow_direction{};
  bool shadow_dirty = true;
  ShadowVolume shadow_volume;
  // The last traversal's squared distance from the camera.
  double distance2 = 0;

  bool HasMesh() const { return mesh && !mesh->faces.empty(); }
};

struct LightRecord {
  bool in_use = false, changed = true, enabled = true;
  std::uint32_t type = 1;  // 1 point, 2 spot, 3 directional
  ColourF diffuse{1, 1, 1, 1}, specular{1, 1, 1, 1}, ambient{0, 0, 0, 1};
  Vec3f position{}, direction{0, 0, 1};
  float range = 100, falloff = 1, attenuation0 = 1, attenuation1 = 0, attenuation2 = 0;
  float inner_cone = 0.785398163f, outer_cone = 0.785398163f;
  std::int32_t owner = -1;
  ColourNumber colour = 0xFFFFFF;
  double range_value = 100, intensity = 1, linear = 0, quadratic = 0;
  double inner = 0.78539816339744831, outer = 0;
};

struct MaterialRecord {
  ColourF diffuse, ambient, specular, emissive;
  float power = 0;
  std::uint32_t use_count = 0;
  bool SameColours(const MaterialRecord& o) const {
    return diffuse == o.diffuse && ambient == o.ambient && specular == o.specular && emissive == o.emissive &&
           power == o.power;
  }
};

struct TextureRecord {
  std::uint32_t use_count = 0;
  Picture picture;
  // The back-end's own words: its texture handle and the level setting.
  std::uintptr_t handle = 0;
  std::uint32_t level = 0;
  std::uint32_t backend_flags = 0;
  double picture_scale = 1;
};

struct SceneSettings {
  std::int32_t current = -1;
  std::int32_t current_terrain = -1;
  int stage = 0;
  int segments = 8;
  bool top_cap = true, bottom_cap = true;
  ColourNumber background = 0;
  std::int32_t background_texture = -1;
  ColourNumber ambient_light = 0x404040;
  std::int64_t fog_colour = -1;  // -1 follows the background
  std::uint32_t fog_mode = 0;
  bool range_fog = false;
  bool fog_on = false;
  double fog_start = 0, fog_end = 20, fog_density = 0.1;
  double near_distance = 1, far_distance = 100;
  std::uint32_t projection = 0;
  double picture_scale = 1;
  bool mag_filter_all = true, min_filter_all = true, mip_map_all = true;
  bool fill_enable = true, lighting_enable = true, shading_enable = true;
  std::array<bool, kRenderGroups> sorted_groups{};
  bool projection_changed = true;
  bool ambient_changed = true;
  bool fog_changed = true;
};

// The states last sent to the back-end (-1: never sent; Forget sets every
// entry so), and whether the next frame must send the uncached entries
// (projection, lights, ambient light, fog, reset state) again.
struct StateCache {
  bool force = true;
  int fill = -1, lighting = -1, shading = -1;
  std::int64_t culling = -1;
  std::array<int, kTextureStages> mag{}, min{};
  struct Stage {
    std::int64_t colour_op = -1, colour_arg1 = -1, colour_arg2 = -1;
    std::int64_t alpha_op = -1, alpha_arg1 = -1, alpha_arg2 = -1;
    std::int64_t address_u = -1, address_v = -1;
    float lod_bias = 0;
    bool bias_sent = false;
  };
  std::array<Stage, kTextureStages> stages{};
  std::int64_t depth_function = -1;
  int depth_write = -1;
  std::int32_t material = -2;
  std::array<std::int32_t, kTextureStages> textures{};
  std::int64_t blend = -1;
  std::int64_t alpha_test = -1;
  void Forget();
};

// The 3D area in window pixels and the running back-end.
struct SceneDisplay {
  // The area in the world's buffer (pixels, y from the bottom), and the
  // same in window pixels (y from the top) at the zoom it was placed with.
  int buffer_x = 0, buffer_y = 0, buffer_width = 0, buffer_height = 0;
  int x = 0, y = 0, width = 0, height = 0;
  bool full_screen = false;  // as the area was placed
  bool running = false;
  int code = 0;              // the back-end that runs
  int requested_code = 0;    // 0 automatic
  int requested_mode = 0;
  BackendAbilities abilities;
  std::unique_ptr<RendererOps> backend;
  std::uint64_t frames = 0;
  std::uint32_t drawn_last_frame = 0;
};

struct Scene {
  std::vector<SceneObject> objects;
  std::vector<std::uint8_t> in_use;
  std::int32_t free_head = -1;
  std::vector<LightRecord> lights;
  std::vector<MaterialRecord> materials;
  std::vector<TextureRecord> textures;
  SceneSettings settings;
  StateCache cache;
  SceneDisplay display;
  RendererOps null_backend;

  RendererOps& Ops() { return display.backend ? *display.backend : null_backend; }
  bool Valid(std::int32_t index) const {
    return index >= 0 && static_cast<std::size_t>(index) < objects.size() && in_use[static_cast<std::size_t>(index)];
  }
  SceneObject* Get(std::int32_t index) { return Valid(index) ? &objects[static_cast<std::size_t>(index)] : nullptr; }
  SceneObject* Current() { return Get(settings.current); }
};

extern Scene g_scene;

// Scene lifetime.
void ResetScene();        // the reserved objects and default settings; no back-end
void ShutDownScene();     // stops the back-end and frees every record

// The object table.
std::int32_t NewObject(std::uint32_t kind);  // attached to the root; -1 past the memory limit
void DeleteObject(std::int32_t index);       // with its subtree; 0 and 1 are kept
void AttachObject(std::int32_t child, std::int32_t parent);
std::int32_t CopyObject(std::int32_t index);
std::size_t ObjectsInUse();

// Records.
std::int32_t NewLightRecord(std::int32_t owner);
void UpdateLight(SceneObject& object);
void UpdateMaterial(SceneObject& object);
void ReleaseMaterial(std::int32_t index);
std::int32_t TextureForPicture(const Picture& picture);  // takes one use
void ReleaseTexture(std::int32_t index);
ColourF ColourToFloats(ColourNumber colour);
std::uint32_t ColourToPacked(ColourNumber colour);

// Transforms.
void MarkTransformChanged(SceneObject& object);
void UpdateWorldMatrices();
void UpdateBounds(SceneObject& object);

// Meshes: sets the object's arrays (negating Z in projection modes 2 and 3).
void SetMesh(SceneObject& object, MeshData mesh);
// The object's own arrays for changing them (copied out of a shared set).
MeshData* OwnMesh(SceneObject& object);

// The display.
void SetArea3D(double x, double y, double width, double height);
// The window was laid out again (size, zoom, full screen): the area follows.
void PlaceSceneArea();
void RestartDisplay();
// `keep_frame`: the last frame stays shown (the program ends, and the
// window closes with it).
void StopDisplay(bool keep_frame = false);
// Draws one frame when the scene is shown.
void DrawSceneFrame();
void RenderFrameNow();

// Creates back-ends by code; the host or the command line installs one.
using BackendFactory = std::unique_ptr<RendererOps> (*)(int code);
void SetBackendFactory(BackendFactory factory);

// The order automatic selection tries codes in.
inline constexpr int kAutomaticOrder[] = {8, 7, 6, 2, 1, 5, 4};
// Tries the codes `requested` stands for in order; the first that `start`
// accepts, or -1.
template <class StartFn>
int SelectBackend(int requested, StartFn&& start) {
  if (requested == 0) {
    for (int code : kAutomaticOrder)
      if (start(code)) return code;
    return -1;
  }
  if (requested == 3 || requested < 0 || requested > 8) return -1;
  return start(requested) ? requested : -1;
}

}  // namespace arbor
