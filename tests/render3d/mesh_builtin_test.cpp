// The fixed meshes, and the small functions every mesh shares.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "render3d/mesh.h"
#include "render3d/mesh_checks.h"

namespace arbor {
namespace {

using test::Dot;
using test::FaceNormal;

// Each cube side has its own 4 vertices and 2 faces, so dropping one cap removes 4 and 2. A disc
// has a centre plus one rim vertex per segment: 8 gives 9 vertices, and 2 is raised to 3, giving
// 4.
TEST(BuiltinMesh, CountsAndShape) {
  struct Case {
    const char* name;
    MeshData mesh;
    std::size_t vertices, faces;
  };
  const Case cases[] = {
      {"square", MakeSquare(), 4, 2},
      {"triangle", MakeTriangle(), 3, 1},
      {"cross", MakeCross(), 16, 8},
      {"cube", MakeCube(true, true), 24, 12},
      {"cube without top", MakeCube(false, true), 20, 10},
      {"cube without bottom", MakeCube(true, false), 20, 10},
      {"cube without caps", MakeCube(false, false), 16, 8},
      {"disc", MakeDisc(8), 9, 8},
      {"disc of 2 segments", MakeDisc(2), 4, 3},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.mesh.VertexCount(), c.vertices) << c.name;
    EXPECT_EQ(c.mesh.FaceCount(), c.faces) << c.name;
    test::ExpectWellFormed(c.mesh, c.name);
    // Every fixed mesh fits inside the unit cube centred on the origin.
    for (const Vec3f& p : c.mesh.positions) {
      EXPECT_LE(std::fabs(p.x), 0.5f) << c.name;
      EXPECT_LE(std::fabs(p.y), 0.5f) << c.name;
      EXPECT_LE(std::fabs(p.z), 0.5f) << c.name;
    }
  }
}

// The camera looks along +Z with Y up: a face towards it must run clockwise
// on the screen, which is what culling mode 1 keeps.
TEST(BuiltinMesh, FacesTowardsTheCameraRunClockwiseOnScreen) {
  for (const MeshData& mesh : {MakeSquare(), MakeTriangle(), MakeDisc(5)}) {
    for (const Face& f : mesh.faces) {
      const Vec3f a = mesh.positions[f.a], b = mesh.positions[f.b], c = mesh.positions[f.c];
      // This is the z component of the cross product of the screen-space edges; with Y up, a
      // negative value means clockwise.
      const float signed_area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
      EXPECT_LT(signed_area, 0);
    }
    // Facing a camera that looks along +Z means a normal of -Z.
    for (const Vec3f& n : mesh.normals) EXPECT_EQ(n, (Vec3f{0, 0, -1}));
  }
}

TEST(BuiltinMesh, SquareAndTriangleCorners) {
  const MeshData square = MakeSquare();
  for (std::size_t i = 0; i < 4; ++i) {
    const Vec3f p = square.positions[i];
    const Vec2f t = square.tex_coords[0][i];
    // Texture row 0 is the picture's top.
    EXPECT_EQ(t, (Vec2f{p.x + 0.5f, 0.5f - p.y}));
    EXPECT_EQ(std::fabs(p.x), 0.5f);
    EXPECT_EQ(std::fabs(p.y), 0.5f);
  }
  const MeshData triangle = MakeTriangle();
  // Order matters: bottom-left, top, bottom-right runs clockwise on screen.
  EXPECT_EQ(triangle.positions, (std::vector<Vec3f>{{-0.5f, -0.5f, 0}, {0, 0.5f, 0}, {0.5f, -0.5f, 0}}));
}

TEST(BuiltinMesh, CubeFacesPointOutward) {
  const MeshData cube = MakeCube(true, true);
  // Half the diagonal of a unit cube is sqrt(3 × 0.25) = sqrt(0.75).
  EXPECT_DOUBLE_EQ(BoundingRadius(cube), std::sqrt(0.75));
  for (std::size_t i = 0; i < cube.VertexCount(); ++i) EXPECT_GT(Dot(cube.normals[i], cube.positions[i]), 0);
  // FaceNormal points to the side the face is clockwise from, so a positive dot product with the
  // centroid means the face is wound outward.
  for (const Face& f : cube.faces) EXPECT_GT(Dot(FaceNormal(cube, f), test::Centroid(cube, f)), 0);
  // Without the top cap no face looks up.
  const MeshData open = MakeCube(false, true);
  // Zero is allowed for the side faces, whose normals are horizontal.
  for (const Face& f : open.faces) EXPECT_LE(FaceNormal(open, f).y, 0);
}

TEST(BuiltinMesh, CrossIsDoubleSidedAndClamped) {
  const MeshData cross = MakeCross();
  EXPECT_EQ(cross.address_u, kAddressClamp);
  EXPECT_EQ(cross.address_v, kAddressClamp);
  EXPECT_EQ(MakeSquare().address_u, kAddressWrap);
  // Every face has a twin on the same corners facing the other way.
  for (const Face& f : cross.faces) {
    const Vec3f n = FaceNormal(cross, f);
    int twins = 0;
    for (const Face& g : cross.faces) {
      const Vec3f m = FaceNormal(cross, g);
      // A twin has an opposite normal of nearly the same size and the same centroid; each face
      // must have exactly one.
      if (Dot(n, m) < -0.99f * Dot(n, n) && test::Centroid(cross, f) == test::Centroid(cross, g)) ++twins;
    }
    EXPECT_EQ(twins, 1);
  }
}

TEST(MeshData, IsUsableNeedsConsistentArrays) {
  const MeshData good = MakeTriangle();
  EXPECT_TRUE(good.IsUsable());
  struct Case {
    const char* name;
    void (*spoil)(MeshData&);
  };
  // Each spoil breaks one rule: at least three vertices and one face, indices in range, and
  // normals, any non-empty texture stage and any colours matching the vertex count.
  const Case cases[] = {
      {"two vertices", [](MeshData& m) { m.positions.pop_back(); m.normals.pop_back(); m.tex_coords[0].pop_back(); m.faces = {{0, 1, 1}}; }},
      {"no faces", [](MeshData& m) { m.faces.clear(); }},
      {"index out of range", [](MeshData& m) { m.faces[0].c = 3; }},
      {"missing normals", [](MeshData& m) { m.normals.pop_back(); }},
      {"short texture stage", [](MeshData& m) { m.tex_coords[3] = {{0, 0}}; }},
      {"short colours", [](MeshData& m) { m.colours = {1, 2}; }},
  };
  for (const Case& c : cases) {
    // The mesh is copied fresh for each case so that spoils do not stack.
    MeshData mesh = good;
    c.spoil(mesh);
    EXPECT_FALSE(mesh.IsUsable()) << c.name;
  }
  EXPECT_FALSE(MeshData{}.IsUsable());
}

TEST(MeshData, BoundingRadius) {
  // An empty mesh gives a floor of 0.001, not 0.
  EXPECT_EQ(BoundingRadius(MeshData{}), 0.001);
  MeshData mesh;
  mesh.positions = {{0, 0, 0}, {3, 4, 0}, {std::numeric_limits<float>::quiet_NaN(), 0, 0}};
  // The NaN vertex is skipped; (3, 4, 0) gives 5.
  EXPECT_DOUBLE_EQ(BoundingRadius(mesh), 5);
}

TEST(MeshData, TurnInsideOutAndNegateZ) {
  const MeshData sphere = MakeSphere(8);
  MeshData turned = sphere;
  TurnInsideOut(turned);
  test::ExpectWellFormed(turned, "winding follows the normals");
  // After turning, the faces are wound toward the centre.
  for (const Face& f : turned.faces) EXPECT_LT(Dot(FaceNormal(turned, f), test::Centroid(turned, f)), 0);
  for (std::size_t i = 0; i < sphere.VertexCount(); ++i)
    EXPECT_EQ(turned.normals[i], (Vec3f{-sphere.normals[i].x, -sphere.normals[i].y, -sphere.normals[i].z}));
  // Turning twice restores positions, normals and faces exactly.
  TurnInsideOut(turned);
  EXPECT_EQ(turned.positions, sphere.positions);
  EXPECT_EQ(turned.normals, sphere.normals);
  EXPECT_EQ(turned.faces, sphere.faces);

  MeshData flipped = MakeCube(true, true);
  // Only z of positions and normals is mirrored; x and y are unchanged.
  NegateZ(flipped);
  const MeshData cube = MakeCube(true, true);
  for (std::size_t i = 0; i < cube.VertexCount(); ++i) {
    EXPECT_EQ(flipped.positions[i], (Vec3f{cube.positions[i].x, cube.positions[i].y, -cube.positions[i].z}));
    EXPECT_EQ(flipped.normals[i], (Vec3f{cube.normals[i].x, cube.normals[i].y, -cube.normals[i].z}));
  }
}

}  // namespace
}  // namespace arbor
