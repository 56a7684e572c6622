// Normals from positions and from faces.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "render3d/mesh.h"
#include "render3d/mesh_checks.h"

namespace arbor {
namespace {

using test::Dot;

void ExpectNear(Vec3f a, Vec3f b, float tolerance = 1e-5f) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

TEST(Normals, FromPositions) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  MeshData mesh;
  mesh.positions = {{0, 3, 4}, {0, 0, 0}, {nan, 1, 1}, {inf, 0, 0}, {-2, 0, 0}};
  NormalsFromPositions(mesh);
  ASSERT_EQ(mesh.normals.size(), 5u);
  ExpectNear(mesh.normals[0], {0, 0.6f, 0.8f});
  EXPECT_EQ(mesh.normals[1], (Vec3f{0, 0, 1}));
  EXPECT_EQ(mesh.normals[2], (Vec3f{0, 0, 1}));
  EXPECT_EQ(mesh.normals[3], (Vec3f{0, 0, 1}));
  EXPECT_EQ(mesh.normals[4], (Vec3f{-1, 0, 0}));
}

// A cube whose corners are shared by its faces: each corner can have only
// one normal, the mean of its faces.
MeshData SharedCube() {
  MeshData mesh;
  for (int i = 0; i < 8; ++i) mesh.positions.push_back({i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f});
  const MeshData split = MakeCube(true, true);
  for (const Face& f : split.faces) {
    auto corner = [&](std::uint32_t v) {
      const Vec3f p = split.positions[v];
      return static_cast<std::uint32_t>((p.x > 0) | (p.y > 0) << 1 | (p.z > 0) << 2);
    };
    mesh.faces.push_back({corner(f.a), corner(f.b), corner(f.c)});
  }
  return mesh;
}

TEST(Normals, FromFacesKeepSplitEdgesSharp) {
  const MeshData cube = MakeCube(true, true);
  MeshData recomputed = cube;
  recomputed.normals.clear();
  ComputeNormals(recomputed, 0.5);
  for (std::size_t i = 0; i < cube.VertexCount(); ++i) ExpectNear(recomputed.normals[i], cube.normals[i]);

  // With a wide angle the faces meeting at a corner are blended.
  ComputeNormals(recomputed, 2.0);
  for (std::size_t i = 0; i < cube.VertexCount(); ++i) {
    EXPECT_LT(Dot(recomputed.normals[i], cube.normals[i]), 0.99f);
    EXPECT_GT(Dot(recomputed.normals[i], recomputed.positions[i]), 0);
  }

  MeshData shared = SharedCube();
  ComputeNormals(shared, 0.5);
  for (std::size_t i = 0; i < 8; ++i) ExpectNear(shared.normals[i], test::Scale(shared.positions[i], 2 / std::sqrt(3.0f)));
}

TEST(Normals, FromFacesSmoothARoundBody) {
  const MeshData sphere = MakeSphere(16);
  MeshData recomputed = sphere;
  ComputeNormals(recomputed, 0.5);
  test::ExpectWellFormed(recomputed, "sphere");
  // The seam's split vertices still see the faces on the other side.
  for (std::size_t i = 0; i < sphere.VertexCount(); ++i) EXPECT_GT(Dot(recomputed.normals[i], sphere.normals[i]), 0.98f);
  MeshData nan_angle = sphere;
  ComputeNormals(nan_angle, std::nan(""));
  EXPECT_EQ(nan_angle.normals, recomputed.normals);
}

TEST(Normals, FromFacesIgnoreBrokenFaces) {
  MeshData mesh = MakeTriangle();
  mesh.positions.push_back({5, 5, 5});
  mesh.faces.push_back({3, 3, 0});         // no area
  mesh.faces.push_back({0, 1, 1000000});   // index out of range
  ComputeNormals(mesh, 0.5);
  ASSERT_EQ(mesh.normals.size(), 4u);
  for (int i = 0; i < 3; ++i) ExpectNear(mesh.normals[i], {0, 0, -1});
  EXPECT_EQ(mesh.normals[3], (Vec3f{0, 0, 1}));
}

}  // namespace
}  // namespace arbor
