// The 3D commands and functions of the scene settings, the texture stages
// and the display: background, fog, clipping, filters, stages, back-end
// code and mode, the 3D area, frames and the scene counters.
#include <algorithm>

#include "compiler/recipes.h"
#include "interp/run.h"
#include "render3d/scene_access.h"

namespace arbor {
namespace {

SceneSettings& Settings() { return g_scene.settings; }
// Null when no object is current, or when the current index no longer names a record in use;
// freeing a record resets the current index to -1.
SceneObject* Cur() { return g_scene.Current(); }

// Global switches and values.
template <bool SceneSettings::*Field>
void SetSwitch() {
  // The value is stored as given and no changed flag is raised, unlike the clip distances,
  // projection and ambient light below.
  Store(Settings().*Field, NextBoolean());
}
template <bool SceneSettings::*Field>
std::uint8_t GetSwitch() {
  // Boolean functions answer 1 or 0.
  return Settings().*Field ? 1 : 0;
}

// A colour replaces any background picture and gives back that picture's texture use. The fog is
// marked changed because a fog colour of -1 follows the background.
void SetBackColour() {
  SceneSettings& s = Settings();
  s.background = ToColour(NextNumber());
  ReleaseTexture(s.background_texture);
  s.background_texture = -1;
  s.fog_changed = true;
}
// A stored 0xFFFFFFFF reads back as -1, the background value FrameClear describes as clearing
// depth and stencil only.
double GetBackColour() { return ColourValue(Settings().background); }
// The new texture use is taken before the old one is released. If both name the same record, its
// count never drops to zero in between. Unlike a background colour, a picture does not mark the
// fog changed.
void SetBackPicture() {
  Picture picture;
  NextPicture(picture);
  SceneSettings& s = Settings();
  const std::int32_t texture = TextureForPicture(picture);
  ReleaseTexture(s.background_texture);
  s.background_texture = texture;
}

// Fog comes on with the first fog setting.
void FogTouched() {
  // Any fog setting switches fog on. Nothing in these commands switches it off again.
  Settings().fog_on = true;
  Settings().fog_changed = true;
}
void SetFogColour() {
  const double c = NextNumber();
  // Exactly -1 keeps the fog colour following the background. Any other value is stored as a
  // colour, and the 64-bit field lets -1 read back unchanged.
  Settings().fog_colour = c == -1 ? -1 : static_cast<std::int64_t>(ToColour(c));
  FogTouched();
}
double GetFogColour() { return static_cast<double>(Settings().fog_colour); }
void SetFogMode() {
  // ToIndex rounds to 32 bits, and a negative result wraps to a large unsigned value. Example: 5
  // gives range fog in mode 1; 3, 7 or -1 give mode 1 without range; 0 to 2 are kept as they are.
  const std::uint32_t v = static_cast<std::uint32_t>(ToIndex(NextNumber()));
  SceneSettings& s = Settings();
  s.range_fog = v >= 4 && v <= 6;
  s.fog_mode = s.range_fog ? v - 4 : v > 2 ? 1 : v;
  FogTouched();
}
// Range fog reads back with 4 added, so 5 round-trips. A stored 3, however, reads back as 1.
double GetFogMode() { return Settings().fog_mode + (Settings().range_fog ? 4 : 0); }
template <double SceneSettings::*Field>
void SetFogValue() {
  // A non-finite operand leaves the old value in place, but it still counts as a fog setting and
  // switches fog on.
  Settings().*Field = Finite(NextNumber(), Settings().*Field);
  FogTouched();
}
template <double SceneSettings::*Field>
double GetSettingValue() {
  return Settings().*Field;
}

template <double SceneSettings::*Field>
void SetClipDistance() {
  const double d = NextNumber();
  // Infinity and NaN are ignored. Only a real change asks for a new projection, and nothing keeps
  // the near distance below the far one.
  if (std::isfinite(d) && Store(Settings().*Field, d)) Settings().projection_changed = true;
}

void SetProjection() {
  const std::int32_t m = ToIndex(NextNumber());
  // Modes outside 0..3 become 0; for example, 4 stores 0. The projection is sent again only when
  // the stored mode changes.
  if (Store(Settings().projection, static_cast<std::uint32_t>(m >= 0 && m <= 3 ? m : 0)))
    Settings().projection_changed = true;
}
double GetProjection() { return Settings().projection; }

// Clamped to 2..200 and rounded to the nearest integer, so 2.5 becomes 3. NaN gives 8.
void SetSegments() { Settings().segments = static_cast<int>(std::lround(Clamped(NextNumber(), 2, 200, 8))); }
double GetSegments() { return Settings().segments; }
// Clamped to 1..1000; NaN gives 1.
void SetPictureScale() { Settings().picture_scale = Clamped(NextNumber(), 1, 1000, 1); }
double GetPictureScale() { return Settings().picture_scale; }
void SetAmbientLight() {
  // Only a different colour raises ambient_changed, so repeating a value costs nothing at the next
  // frame.
  if (Store(Settings().ambient_light, ToColour(NextNumber()))) Settings().ambient_changed = true;
}
double GetAmbientLight() { return ColourValue(Settings().ambient_light); }

// The back-end code and display mode: a change restarts the display.
void SetInterface() {
  const std::int32_t code = ToIndex(NextNumber());
  // Codes outside 0..8 become 0, which is automatic selection. Code 3 passes here, but
  // SelectBackend turns it down. The display restarts only when the stored request changes.
  if (Store(g_scene.display.requested_code, code >= 0 && code <= 8 ? code : 0)) RestartDisplay();
}
double GetInterface() { return g_scene.display.requested_code; }
void SetMode() {
  const std::int32_t mode = ToIndex(NextNumber());
  // Modes outside 0..6 become 0. As with the code, the display restarts only on a real change.
  if (Store(g_scene.display.requested_mode, mode >= 0 && mode <= 6 ? mode : 0)) RestartDisplay();
}
double GetMode() { return g_scene.display.requested_mode; }

// Texture stages of the current object.
void SetStage() { Settings().stage = static_cast<int>(std::lround(Clamped(NextNumber(), 0, kTextureStages - 1, 0))); }
double GetStage() { return Settings().stage; }
// The stage index is one scene setting shared by every object; it is not kept per object. The
// result is null when there is no current object.
TextureStage* CurStage() {
  SceneObject* o = Cur();
  return o ? &o->stages[static_cast<std::size_t>(Settings().stage)] : nullptr;
}
template <std::uint32_t TextureStage::*Field>
void SetStageValue() {
  // The operand is read before the object check, so it is consumed even when there is no current
  // object. After storing, NormaliseStages runs: a colour operation of 1 ends the chain, and every
  // later stage is reset and loses its texture.
  const std::uint32_t v = static_cast<std::uint32_t>(ToIndex(NextNumber()));
  TextureStage* st = CurStage();
  if (!st) return;
  st->*Field = v;
  NormaliseStages(*Cur());
}
template <std::uint32_t TextureStage::*Field>
double GetStageValue() {
  const TextureStage* st = CurStage();
  // With no current object the answer is 0.
  return st ? st->*Field : 0;
}
void SetLodBias() {
  // A non-finite bias becomes 0, and the value is clamped before narrowing to float.
  const double b = Finite(NextNumber());
  if (TextureStage* st = CurStage()) st->lod_bias = static_cast<float>(std::clamp(b, -1e30, 1e30));
}
double GetLodBias() {
  const TextureStage* st = CurStage();
  return st ? st->lod_bias : 0;
}
template <bool TextureStage::*Field>
void SetStageFlag() {
  // Filter flags go straight into the stage without NormaliseStages.
  const bool on = NextBoolean();
  if (TextureStage* st = CurStage()) st->*Field = on;
}
template <bool TextureStage::*Field>
std::uint8_t GetStageFlag() {
  const TextureStage* st = CurStage();
  // With no current object the answer is 1, which matches the defaults in TextureStage.
  return !st || st->*Field ? 1 : 0;
}

void SetTexture() {
  Picture picture;
  // The picture operand is consumed even when no object is current.
  NextPicture(picture);
  SceneObject* o = Cur();
  if (o) SetStageTexture(*o, Settings().stage, picture);
}
void GetTexture(Picture& out) {
  const SceneObject* o = Cur();
  // Always reads stage 0, whatever stage is selected. A missing or out-of-range texture answers an
  // empty picture.
  const std::int32_t t = o ? o->stages[0].texture : -1;
  if (t >= 0 && static_cast<std::size_t>(t) < g_scene.textures.size())
    out = g_scene.textures[static_cast<std::size_t>(t)].picture;
  else
    out = Picture();
}
void SetTextureLevel() {
  // Clamped to 0..1e9 with NaN giving 0, then truncated by the cast.
  const double level = Clamped(NextNumber(), 0, 1e9, 0);
  const TextureStage* st = CurStage();
  if (!st || st->texture < 0) return;
  TextureRecord& t = g_scene.textures[static_cast<std::size_t>(st->texture)];
  t.level = static_cast<std::uint32_t>(level);
  // Rebuilt at its next use.
  if (t.handle != 0) g_scene.Ops().DeleteTexture(t);
  g_scene.cache.textures.fill(-2);
}
double GetTextureLevel() {
  const TextureStage* st = CurStage();
  if (!st || st->texture < 0) return 0;
  return g_scene.textures[static_cast<std::size_t>(st->texture)].level;
}
void SetTextureFactor() {
  const ColourNumber c = ToColour(NextNumber());
  if (SceneObject* o = Cur()) o->texture_factor = c;
}
double GetTextureFactor() {
  const SceneObject* o = Cur();
  // With no object the answer is 0xFFFFFF, the field's default.
  return o ? ColourValue(o->texture_factor) : 0xFFFFFF;
}

// Texture coordinates of the current stage made again: 1 planar (X and Y),
// 2 spherical (from the normals), 3 cylindrical (about Y); 0 leaves them.
void MapTextureCoordinates() {
  const std::int32_t mode = ToIndex(NextNumber());
  SceneObject* o = Cur();
  if (!o || mode < 1 || mode > 3) return;
  // OwnMesh first copies a shared array set, so copies of this object keep their coordinates.
  MeshData* mesh = OwnMesh(*o);
  if (!mesh) return;
  // The coordinates of the selected stage are resized to one per vertex. A vertex without a normal
  // uses (0, 0, 1).
  std::vector<Vec2f>& uv = mesh->tex_coords[static_cast<std::size_t>(Settings().stage)];
  uv.resize(mesh->positions.size());
  for (std::size_t i = 0; i < uv.size(); ++i) {
    const Vec3f& p = mesh->positions[i];
    const Vec3f n = i < mesh->normals.size() ? mesh->normals[i] : Vec3f{0, 0, 1};
    // Planar: position (0.5, 0.5) maps to (1, 0), and the origin maps to (0.5, 0.5).
    if (mode == 1) uv[i] = {p.x + 0.5f, 0.5f - p.y};
    // Spherical: normal (0, 0, 1) maps to the centre (0.5, 0.5), and (1, 0, 0) maps to (1, 0.5).
    if (mode == 2) uv[i] = {n.x * 0.5f + 0.5f, 0.5f - n.y * 0.5f};
    // Cylindrical: the angle about Y, taken from X and Z, spans 0..1 in u. For example, position
    // (1, y, 0) gives atan2 = pi/2, so u = 0.75.
    if (mode == 3)
      uv[i] = {static_cast<float>(std::atan2(p.x, p.z) / (2 * 3.14159265358979323846) + 0.5), 0.5f - p.y};
  }
  // Tells the back-end to rebuild whatever it built from the old arrays.
  g_scene.Ops().ObjectMeshChanged(*o);
}

void TurnInsideOutCommand() {
  SceneObject* o = Cur();
  if (!o) return;
  // The change is made on the object's own copy of the arrays. Objects still sharing the old set
  // are left untouched.
  if (MeshData* mesh = OwnMesh(*o)) {
    TurnInsideOut(*mesh);
    g_scene.Ops().ObjectMeshChanged(*o);
  }
}
void RecomputeNormals(double angle) {
  SceneObject* o = Cur();
  if (!o) return;
  if (MeshData* mesh = OwnMesh(*o)) {
    // The angle is clamped to 0..10, with NaN giving 0.5, the same value NormalsDefault passes.
    ComputeNormals(*mesh, Clamped(angle, 0, 10, 0.5));
    g_scene.Ops().ObjectMeshChanged(*o);
  }
}
void NormalsWith() { RecomputeNormals(NextNumber()); }
void NormalsDefault() { RecomputeNormals(0.5); }

void Area() {
  const double x = NextNumber(), y = NextNumber(), w = NextNumber(), h = NextNumber();
  // Operands are read in order x, y, width, height. SetArea3D does the checking and placing.
  SetArea3D(x, y, w, h);
}
void RenderCommand() {
  // Does nothing while no back-end runs.
  if (g_scene.display.running) RenderFrameNow();
}

// The counters: objects in use, frames drawn, objects drawn in the last
// frame; the current object's distance from the camera and its kind.
double ObjectCount() { return static_cast<double>(ObjectsInUse()); }
double FrameCount() { return static_cast<double>(g_scene.display.frames); }
double DrawnCount() { return g_scene.display.drawn_last_frame; }
double CurrentDistance() {
  const SceneObject* o = Cur();
  // The distance comes from the last traversal, so it is stale until the next frame. It is 0 with
  // no current object.
  return o ? std::sqrt(o->distance2) : 0;
}
double CurrentKind() {
  const SceneObject* o = Cur();
  // -1 means no current object.
  return o ? o->kind : -1;
}

}  // namespace

// Each number pairs a command with the function of the same number that reads the value back.
// Codes 789, 800, 831, 859, 934 and 935 are commands only, and 911, 912, 913, 958 and 959 are
// functions only.
void RegisterSceneSettingRecipes(RecipeBook& book) {
  constexpr Kind N = Kind::Number, B = Kind::Boolean, P = Kind::Picture;
  // The only command registered here that takes four number operands.
  book.Command(789) = {RecipeType::Operands, Area, {}, N, 0, {}, nullptr, {N, N, N, N}};
  book.Command(797) = {RecipeType::OneOperand, SetSwitch<&SceneSettings::fill_enable>, {}, B};
  book.Function(B, 797) = {RecipeType::Plain, GetSwitch<&SceneSettings::fill_enable>};
  book.Command(798) = {RecipeType::OneOperand, SetSwitch<&SceneSettings::lighting_enable>, {}, B};
  book.Function(B, 798) = {RecipeType::Plain, GetSwitch<&SceneSettings::lighting_enable>};
  book.Command(799) = {RecipeType::OneOperand, SetSwitch<&SceneSettings::shading_enable>, {}, B};
  book.Function(B, 799) = {RecipeType::Plain, GetSwitch<&SceneSettings::shading_enable>};
  book.Command(800) = {RecipeType::Plain, TurnInsideOutCommand};
  book.Command(856) = {RecipeType::OneOperand, SetProjection, {}, N};
  book.Function(N, 856) = {RecipeType::Plain, GetProjection};
  book.Command(858) = {RecipeType::OneOperand, SetBackColour, {}, N};
  book.Function(N, 858) = {RecipeType::Plain, GetBackColour};
  book.Command(859) = {RecipeType::OneOperand, SetBackPicture, {}, P};
  book.Command(860) = {RecipeType::OneOperand, SetFogColour, {}, N};
  book.Function(N, 860) = {RecipeType::Plain, GetFogColour};
  book.Command(861) = {RecipeType::OneOperand, SetFogMode, {}, N};
  book.Function(N, 861) = {RecipeType::Plain, GetFogMode};
  book.Command(862) = {RecipeType::OneOperand, SetFogValue<&SceneSettings::fog_start>, {}, N};
  book.Function(N, 862) = {RecipeType::Plain, GetSettingValue<&SceneSettings::fog_start>};
  book.Command(863) = {RecipeType::OneOperand, SetFogValue<&SceneSettings::fog_end>, {}, N};
  book.Function(N, 863) = {RecipeType::Plain, GetSettingValue<&SceneSettings::fog_end>};
  book.Command(864) = {RecipeType::OneOperand, SetFogValue<&SceneSettings::fog_density>, {}, N};
  book.Function(N, 864) = {RecipeType::Plain, GetSettingValue<&SceneSettings::fog_density>};
  book.Command(865) = {RecipeType::OneOperand, SetClipDistance<&SceneSettings::near_distance>, {}, N};
  book.Function(N, 865) = {RecipeType::Plain, GetSettingValue<&SceneSettings::near_distance>};
  book.Command(866) = {RecipeType::OneOperand, SetClipDistance<&SceneSettings::far_distance>, {}, N};
  book.Function(N, 866) = {RecipeType::Plain, GetSettingValue<&SceneSettings::far_distance>};
  book.Command(867) = {RecipeType::OneOperand, SetSwitch<&SceneSettings::top_cap>, {}, B};
  book.Function(B, 867) = {RecipeType::Plain, GetSwitch<&SceneSettings::top_cap>};
  book.Command(868) = {RecipeType::OneOperand, SetSwitch<&SceneSettings::bottom_cap>, {}, B};
  book.Function(B, 868) = {RecipeType::Plain, GetSwitch<&SceneSettings::bottom_cap>};
  book.Command(872) = {RecipeType::OneOperand, SetSwitch<&SceneSettings::min_filter_all>, {}, B};
  book.Function(B, 872) = {RecipeType::Plain, GetSwitch<&SceneSettings::min_filter_all>};
  book.Command(894) = {RecipeType::OneOperand, SetSwitch<&SceneSettings::mag_filter_all>, {}, B};
  book.Function(B, 894) = {RecipeType::Plain, GetSwitch<&SceneSettings::mag_filter_all>};
  book.Command(895) = {RecipeType::OneOperand, SetSwitch<&SceneSettings::mip_map_all>, {}, B};
  book.Function(B, 895) = {RecipeType::Plain, GetSwitch<&SceneSettings::mip_map_all>};
  book.Command(879) = {RecipeType::OneOperand, SetSegments, {}, N};
  book.Function(N, 879) = {RecipeType::Plain, GetSegments};
  book.Command(881) = {RecipeType::OneOperand, SetMode, {}, N};
  book.Function(N, 881) = {RecipeType::Plain, GetMode};
  book.Command(891) = {RecipeType::OneOperand, SetPictureScale, {}, N};
  book.Function(N, 891) = {RecipeType::Plain, GetPictureScale};
  book.Command(893) = {RecipeType::OneOperand, SetAmbientLight, {}, N};
  book.Function(N, 893) = {RecipeType::Plain, GetAmbientLight};
  book.Command(899) = {RecipeType::OneOperand, SetStageFlag<&TextureStage::linear_min>, {}, B};
  book.Function(B, 899) = {RecipeType::Plain, GetStageFlag<&TextureStage::linear_min>};
  book.Command(900) = {RecipeType::OneOperand, SetStageFlag<&TextureStage::linear_mag>, {}, B};
  book.Function(B, 900) = {RecipeType::Plain, GetStageFlag<&TextureStage::linear_mag>};
  book.Command(901) = {RecipeType::OneOperand, SetStageFlag<&TextureStage::mip_map>, {}, B};
  book.Function(B, 901) = {RecipeType::Plain, GetStageFlag<&TextureStage::mip_map>};
  book.Command(910) = {RecipeType::OneOperand, SetInterface, {}, N};
  book.Function(N, 910) = {RecipeType::Plain, GetInterface};
  book.Command(916) = {RecipeType::OneOperand, SetStage, {}, N};
  book.Function(N, 916) = {RecipeType::Plain, GetStage};
  book.Command(917) = {RecipeType::OneOperand, SetStageValue<&TextureStage::colour_op>, {}, N};
  book.Function(N, 917) = {RecipeType::Plain, GetStageValue<&TextureStage::colour_op>};
  book.Command(918) = {RecipeType::OneOperand, SetStageValue<&TextureStage::colour_arg1>, {}, N};
  book.Function(N, 918) = {RecipeType::Plain, GetStageValue<&TextureStage::colour_arg1>};
  book.Command(919) = {RecipeType::OneOperand, SetStageValue<&TextureStage::colour_arg2>, {}, N};
  book.Function(N, 919) = {RecipeType::Plain, GetStageValue<&TextureStage::colour_arg2>};
  book.Command(920) = {RecipeType::OneOperand, SetStageValue<&TextureStage::alpha_op>, {}, N};
  book.Function(N, 920) = {RecipeType::Plain, GetStageValue<&TextureStage::alpha_op>};
  book.Command(921) = {RecipeType::OneOperand, SetStageValue<&TextureStage::alpha_arg1>, {}, N};
  book.Function(N, 921) = {RecipeType::Plain, GetStageValue<&TextureStage::alpha_arg1>};
  book.Command(922) = {RecipeType::OneOperand, SetStageValue<&TextureStage::alpha_arg2>, {}, N};
  book.Function(N, 922) = {RecipeType::Plain, GetStageValue<&TextureStage::alpha_arg2>};
  book.Command(923) = {RecipeType::OneOperand, SetStageValue<&TextureStage::address_u>, {}, N};
  book.Function(N, 923) = {RecipeType::Plain, GetStageValue<&TextureStage::address_u>};
  book.Command(924) = {RecipeType::OneOperand, SetStageValue<&TextureStage::address_v>, {}, N};
  book.Function(N, 924) = {RecipeType::Plain, GetStageValue<&TextureStage::address_v>};
  book.Command(925) = {RecipeType::OneOperand, SetLodBias, {}, N};
  book.Function(N, 925) = {RecipeType::Plain, GetLodBias};
  book.Command(927) = {RecipeType::OneOperand, SetTextureFactor, {}, N};
  book.Function(N, 927) = {RecipeType::Plain, GetTextureFactor};
  book.Command(929) = {RecipeType::OneOperand, SetTextureLevel, {}, N};
  book.Function(N, 929) = {RecipeType::Plain, GetTextureLevel};
  book.Command(830) = {RecipeType::OneOperand, SetTexture, {}, P};
  book.Function(P, 830) = {RecipeType::Plain, GetTexture};
  book.Command(831) = {RecipeType::OneOperand, MapTextureCoordinates, {}, N};
  // With an operand NormalsWith runs; without one, NormalsDefault uses the angle 0.5.
  book.Command(934) = {RecipeType::OperandOrNone, NormalsWith, NormalsDefault, N};
  book.Command(935) = {RecipeType::Plain, RenderCommand};
  book.Function(N, 911) = {RecipeType::Plain, ObjectCount};
  book.Function(N, 912) = {RecipeType::Plain, FrameCount};
  book.Function(N, 913) = {RecipeType::Plain, DrawnCount};
  book.Function(N, 958) = {RecipeType::Plain, CurrentDistance};
  book.Function(N, 959) = {RecipeType::Plain, CurrentKind};
}

}  // namespace arbor
