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

// A flat fan of many faces, each with its own copy of the centre: beyond
// the pairwise limit a vertex takes its own faces, still the right normal.
TEST(Normals, FromFacesAroundABusyPoint) {
  MeshData fan;
  const int n = 600;
  for (int i = 0; i < n; ++i) {
    const auto base = static_cast<std::uint32_t>(fan.positions.size());
    const double a0 = 2 * M_PI * i / n, a1 = 2 * M_PI * (i + 1) / n;
    fan.positions.push_back({0, 0, 0});
    fan.positions.push_back({static_cast<float>(std::cos(a1)), static_cast<float>(std::sin(a1)), 0});
    fan.positions.push_back({static_cast<float>(std::cos(a0)), static_cast<float>(std::sin(a0)), 0});
    fan.faces.push_back({base, base + 1, base + 2});
  }
  ComputeNormals(fan, 0.5);
  for (const Vec3f& normal : fan.normals) ExpectNear(normal, {0, 0, -1});
}

}  // namespace
}  // namespace arbor
