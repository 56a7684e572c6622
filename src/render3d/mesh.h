// The vertex and face arrays of a 3D object, and the pure functions that
// make and change them: the built-in meshes, the round bodies, normals,
// height-field terrain and shadow volumes. Nothing here knows the scene.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace arbor {

inline constexpr int kTextureStages = 8;

struct Vec2f {
  float x = 0, y = 0;
  friend bool operator==(const Vec2f&, const Vec2f&) = default;
};
struct Vec3f {
  float x = 0, y = 0, z = 0;
  friend bool operator==(const Vec3f&, const Vec3f&) = default;
};
struct Face {
  std::uint32_t a = 0, b = 0, c = 0;
  friend bool operator==(const Face&, const Face&) = default;
};

// Address modes of a texture stage (wrap 1, clamp 3 in the stage numbering).
inline constexpr std::uint32_t kAddressWrap = 1;
inline constexpr std::uint32_t kAddressClamp = 3;

// One object's arrays. `normals` and every non-empty `tex_coords[s]` have
// one entry per position; every face index is below positions.size().
struct MeshData {
  std::vector<Vec3f> positions;
  std::vector<Vec3f> normals;
  std::vector<std::uint32_t> colours;  // packed per-vertex colours, or empty
  std::array<std::vector<Vec2f>, kTextureStages> tex_coords;
  std::vector<Face> faces;
  // The address modes the generator asks for on stage 0 (crossed squares
  // and picture squares clamp).
  std::uint32_t address_u = kAddressWrap;
  std::uint32_t address_v = kAddressWrap;

  std::size_t VertexCount() const { return positions.size(); }
  std::size_t FaceCount() const { return faces.size(); }
  // At least 3 vertices and 1 face, every index in range, arrays sized alike.
  bool IsUsable() const;
};

// The largest vertex distance from the origin (0.001 for an empty mesh).
double BoundingRadius(const MeshData& mesh);

// Built-in meshes.
MeshData MakeSquare();
MeshData MakeTriangle();
MeshData MakeCross();  // two crossed double-sided unit squares, clamped
MeshData MakeCube(bool top_cap, bool bottom_cap);

// Round bodies turned about the Y axis; `segments` is clamped to 2..200.
MeshData MakeSphere(int segments);
MeshData MakeCylinder(int segments, bool top_cap, bool bottom_cap);
MeshData MakeCone(int segments, bool bottom_cap);
MeshData MakeDisc(int segments);
MeshData MakeTorus(int segments, double thickness);
MeshData MakeHemisphere(int segments);
MeshData MakeBody(int segments, double value);
// A profile of (radius, height) points as text ("r h r h ..." separated by
// blanks, commas or semicolons); fewer than two points give an empty mesh.
MeshData MakeRevolve(int segments, std::string_view profile);

// Normals equal to the normalised positions ((0, 0, 1) at the origin).
void NormalsFromPositions(MeshData& mesh);
// Vertex normals from the faces: faces meeting at a vertex at an angle
// below `smoothing_angle` (radians) share their normal.
void ComputeNormals(MeshData& mesh, double smoothing_angle);
// Negates every normal and swaps the first two indices of every face.
void TurnInsideOut(MeshData& mesh);
// Negates Z of every position and normal (projection modes 2 and 3).
void NegateZ(MeshData& mesh);

// A height field: `width` x `depth` samples (row-major, depth rows),
// spanning X and Z from -0.5 to 0.5, heights as given.
struct Terrain {
  int width = 0;
  int depth = 0;
  std::vector<float> heights;
};
MeshData MakeTerrainMesh(const Terrain& terrain);
// The height at (x, z) in the terrain's own space, interpolated over the
// triangle that holds the point; 0 outside.
double TerrainHeightAt(const Terrain& terrain, double x, double z);

// The shadow volume of a mesh lit along `direction` (in the mesh's space,
// normalised): the silhouette edges (between faces that face the light and
// faces that do not) extruded along the direction by `length`, as quads.
struct ShadowVolume {
  std::vector<Vec3f> vertices;           // 4 per quad
  std::vector<std::uint32_t> polygon_sizes;  // vertex count of each polygon
};
ShadowVolume BuildShadowVolume(const MeshData& mesh, Vec3f direction, float length);

}  // namespace arbor
