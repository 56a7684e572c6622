// The 3D functions that make objects: plain nodes, the built-in meshes and
// round bodies, picture squares, screen pictures and terrain.
#include <algorithm>

#include "compiler/recipes.h"
#include "graphics/map.h"
#include "graphics/palette.h"
#include "graphics/screen.h"
#include "interp/run.h"
#include "render3d/scene_access.h"

namespace arbor {

double NewMeshObject(MeshData mesh, std::uint32_t kind) {
  // An unusable mesh is rejected before any object is allocated, so a failure leaves no object
  // behind; -1 means nothing was made.
  if (!mesh.IsUsable()) return -1;
  const std::int32_t index = NewObject(kind);
  if (index < 0) return -1;
  SetMesh(g_scene.objects[static_cast<std::size_t>(index)], std::move(mesh));
  return MakeCurrent(index);
}

namespace {

const SceneSettings& Settings() { return g_scene.settings; }
// The segment count from the settings sets how finely round bodies are built.
int Segments() { return Settings().segments; }

// A node has no mesh; it only groups and places its children.
double NewNode() {
  const std::int32_t index = NewObject(kKindNode);
  return index < 0 ? -1 : MakeCurrent(index);
}
double NewSquare() { return NewMeshObject(MakeSquare()); }
double NewTriangle() { return NewMeshObject(MakeTriangle()); }
double NewCube() { return NewMeshObject(MakeCube(Settings().top_cap, Settings().bottom_cap)); }
double NewSphere() { return NewMeshObject(MakeSphere(Segments())); }
double NewCylinder() { return NewMeshObject(MakeCylinder(Segments(), Settings().top_cap, Settings().bottom_cap)); }
double NewCone() { return NewMeshObject(MakeCone(Segments(), Settings().bottom_cap)); }
double NewDisc() { return NewMeshObject(MakeDisc(Segments())); }
double NewHemisphere() { return NewMeshObject(MakeHemisphere(Segments())); }
// Reads one number operand, as its recipe declares.
double NewTorus() { return NewMeshObject(MakeTorus(Segments(), NextNumber())); }
double NewBody() { return NewMeshObject(MakeBody(Segments(), NextNumber())); }
double NewRevolve() {
  Text profile;
  // The profile is read as text and passed to MakeRevolve as UTF-8.
  NextText(profile);
  return NewMeshObject(MakeRevolve(Segments(), profile.ToUtf8()));
}

// Turns a returned index back into the object; it is only called with indices of 0 or more.
SceneObject& Made(double index) { return g_scene.objects[static_cast<std::size_t>(index)]; }

double NewCross() {
  Picture picture;
  // The picture operand is read before the object is made, so it is used up even when the mesh
  // fails.
  NextPicture(picture);
  const double index = NewMeshObject(MakeCross());
  if (index >= 0) SetStageTexture(Made(index), 0, picture);
  return index;
}

// A unit square of `kind`, clamped, with `picture` on stage 0; -1 when none
// could be made.
double NewTexturedSquare(std::uint32_t kind, const Picture& picture) {
  MeshData square = MakeSquare();
  // Clamped addressing is set on the mesh before it is attached.
  square.address_u = square.address_v = kAddressClamp;
  const double index = NewMeshObject(std::move(square), kind);
  if (index >= 0) SetStageTexture(Made(index), 0, picture);
  return index;
}

double NewPictureSquare() {
  Picture picture;
  NextPicture(picture);
  const double index = NewTexturedSquare(kKindPictureSquare, picture);
  // Picture squares get an alpha test at reference 0.5.
  if (index >= 0) SetAlphaReference(Made(index), 0.5);
  return index;
}

// A square in front of the scene at the picture's size in the window.
double NewScreenPicture(std::uint32_t kind) {
  Picture picture;
  NextPicture(picture);
  const double index = NewTexturedSquare(kind, picture);
  if (index < 0) return index;
  SceneObject& o = Made(index);
  const SceneDisplay& d = g_scene.display;
  // When the 3D area has no size yet, the buffer size stands in, at least 1.
  const double w = d.width > 0 ? d.width : std::max(g_screen.BufferWidth, 1);
  const double h = d.height > 0 ? d.height : std::max(g_screen.BufferHeight, 1);
  const double scale = Settings().picture_scale;
  // Example: a 64-pixel-wide picture on a 640-pixel-wide area at picture scale 1 gives a scale of
  // 0.1.
  o.scale_x = picture->Width / w / scale;
  o.scale_y = picture->Height / h / scale;
  // Depth function 8 with writes off is sent as function 0 by DrawOne.
  o.depth_function = 8;
  o.depth_write = false;
  const bool additive = kind == kKindScreenPictureAdd;
  if (additive) {
    // Additive pictures use blend code 11; the others get an alpha test and are drawn unlit, flat
    // and unfiltered.
    SetBlendCode(o, 11);
  } else {
    SetAlphaReference(o, 0.5);
    o.lit = o.smooth = false;
    for (TextureStage& st : o.stages) st.linear_mag = st.linear_min = st.mip_map = false;
  }
  // Group 14 is drawn after the shadow pass, so these pictures stay on top.
  o.render_group = 14;
  // Attaching to the camera keeps the picture fixed in front of the view as the camera moves.
  AttachObject(o.own_index, kCameraObject);
  return index;
}
double NewScreenPictureFunction() { return NewScreenPicture(kKindScreenPicture); }
double NewScreenPictureAddFunction() { return NewScreenPicture(kKindScreenPictureAdd); }

// Terrain: heights 0..1 from the brightness of each sample, at most this
// many samples a side (larger sources are sampled evenly).
constexpr int kMaxTerrainSide = 256;

double Brightness(std::uint8_t index) {
  // Palette indices up to kShadow give height 0; any other index gives the mean of its red, green
  // and blue over 255, so white gives 1.
  if (index <= kShadow) return 0;
  const PaletteEntry& e = StandardPalette()[index];
  return (e.red + e.green + e.blue) / (3.0 * 255.0);
}

double NewTerrainObject(Terrain terrain) {
  // The terrain is kept on the object after its mesh is built, and it becomes the current terrain
  // that TerrainHeight samples.
  auto shared = std::make_shared<Terrain>(std::move(terrain));
  const double index = NewMeshObject(MakeTerrainMesh(*shared));
  if (index < 0) return index;
  Made(index).terrain = std::move(shared);
  g_scene.settings.current_terrain = static_cast<std::int32_t>(index);
  return index;
}

// A picture gives one sample per pixel, row 0 (the bottom) nearest.
double TerrainFromPicture() {
  Picture picture;
  NextPicture(picture);
  const std::span<const std::uint8_t> pixels = PixelsOf(picture);
  const int pw = picture->Width, ph = picture->Height;
  // A picture smaller than 2 x 2, or with fewer pixels than its size needs, makes nothing.
  if (pw < 2 || ph < 2 || pixels.size() < static_cast<std::size_t>(pw) * static_cast<std::size_t>(ph)) return -1;
  Terrain t;
  t.width = std::min(pw, kMaxTerrainSide);
  t.depth = std::min(ph, kMaxTerrainSide);
  t.heights.resize(static_cast<std::size_t>(t.width) * static_cast<std::size_t>(t.depth));
  for (int z = 0; z < t.depth; ++z)
    for (int x = 0; x < t.width; ++x) {
      // Samples spread evenly with both ends kept: a 512-pixel row in 256 samples maps sample 255
      // to pixel 511 and sample 1 to pixel 2, and a 100-pixel row maps each sample to its own
      // pixel.
      const std::size_t sx = static_cast<std::size_t>(x) * static_cast<std::size_t>(pw - 1) / std::max(t.width - 1, 1);
      const std::size_t sz = static_cast<std::size_t>(z) * static_cast<std::size_t>(ph - 1) / std::max(t.depth - 1, 1);
      // Pixels are read row by row, pw to a row.
      t.heights[static_cast<std::size_t>(z * t.width + x)] =
          static_cast<float>(Brightness(pixels[sz * static_cast<std::size_t>(pw) + sx]));
    }
  return NewTerrainObject(std::move(t));
}

// A map gives one sample per cell: the mean brightness of its icon.
double TerrainFromMap() {
  Map map;
  NextMap(map);
  MapData* data = map.Get();
  const int mw = data->Width, mh = data->Height;
  // A map of fewer than 2 x 2 cells makes nothing.
  if (mw < 2 || mh < 2) return -1;
  Terrain t;
  t.width = std::min(mw, kMaxTerrainSide);
  t.depth = std::min(mh, kMaxTerrainSide);
  t.heights.resize(static_cast<std::size_t>(t.width) * static_cast<std::size_t>(t.depth));
  for (int z = 0; z < t.depth; ++z)
    for (int x = 0; x < t.width; ++x) {
      // The 64-bit product keeps x * (mw - 1) from overflowing.
      const int sx = static_cast<int>(static_cast<std::int64_t>(x) * (mw - 1) / std::max(t.width - 1, 1));
      const int sz = static_cast<int>(static_cast<std::int64_t>(z) * (mh - 1) / std::max(t.depth - 1, 1));
      Icon icon = data->At(sx, sz).icon;
      const std::span<const std::uint8_t> pixels = PixelsOf(icon);
      double sum = 0;
      for (std::uint8_t p : pixels) sum += Brightness(p);
      t.heights[static_cast<std::size_t>(z * t.width + x)] =
          static_cast<float>(pixels.empty() ? 0 : sum / static_cast<double>(pixels.size()));
    }
  return NewTerrainObject(std::move(t));
}

// The height of the current terrain under a world X, Z position, in world units.
double TerrainHeight() {
  const double x = NextNumber(), z = NextNumber();
  SceneObject* o = g_scene.Get(g_scene.settings.current_terrain);
  // Without a current terrain, or with a non-finite position, the height is 0.
  if (!o || !o->terrain || !std::isfinite(x) || !std::isfinite(z)) return 0;
  // World matrices are updated first, so the terrain's current placement is used.
  UpdateWorldMatrices();
  const Matrix4 inverse = InverseAffine(o->world);
  // The position is taken into the terrain's own space, sampled there, and the height point is
  // taken back to world space for its Y.
  const Vec3f local = TransformPoint({static_cast<float>(x), 0, static_cast<float>(z)}, inverse);
  const double h = TerrainHeightAt(*o->terrain, local.x, local.z);
  return TransformPoint({local.x, static_cast<float>(h), local.z}, o->world).y;
}

}  // namespace

// Each recipe ties a function number to its handler; OneOperand entries name the kind of their one
// operand, and TerrainHeight takes two numbers.
void RegisterSceneMakerRecipes(RecipeBook& book) {
  constexpr Kind N = Kind::Number, P = Kind::Picture, T = Kind::Text, M = Kind::Map;
  book.Function(N, 878) = {RecipeType::Plain, NewNode};
  book.Function(N, 802) = {RecipeType::Plain, NewSquare};
  book.Function(N, 803) = {RecipeType::Plain, NewCube};
  book.Function(N, 804) = {RecipeType::Plain, NewSphere};
  book.Function(N, 805) = {RecipeType::Plain, NewCylinder};
  book.Function(N, 806) = {RecipeType::Plain, NewCone};
  book.Function(N, 905) = {RecipeType::Plain, NewDisc};
  book.Function(N, 906) = {RecipeType::Plain, NewTriangle};
  book.Function(N, 907) = {RecipeType::OneOperand, NewTorus, {}, N};
  book.Function(N, 908) = {RecipeType::OneOperand, NewCross, {}, P};
  book.Function(N, 909) = {RecipeType::Plain, NewHemisphere};
  book.Function(N, 926) = {RecipeType::OneOperand, NewBody, {}, N};
  book.Function(N, 882) = {RecipeType::OneOperand, NewRevolve, {}, T};
  book.Function(N, 873) = {RecipeType::OneOperand, NewPictureSquare, {}, P};
  book.Function(N, 914) = {RecipeType::OneOperand, NewScreenPictureFunction, {}, P};
  book.Function(N, 960) = {RecipeType::OneOperand, NewScreenPictureAddFunction, {}, P};
  book.Function(N, 874) = {RecipeType::OneOperand, TerrainFromPicture, {}, P};
  book.Function(N, 883) = {RecipeType::OneOperand, TerrainFromMap, {}, M};
  book.Function(N, 875) = {RecipeType::Operands, TerrainHeight, {}, N, 0, {}, nullptr, {N, N}};
}

}  // namespace arbor
