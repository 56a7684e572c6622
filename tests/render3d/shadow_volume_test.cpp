// Shadow volumes: silhouette edges extruded away from the light.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "render3d/mesh.h"
#include "render3d/mesh_checks.h"

namespace arbor {
namespace {

using test::Dot;
using test::Minus;

std::size_t QuadCount(const ShadowVolume& v) {
  for (std::uint32_t size : v.polygon_sizes) EXPECT_EQ(size, 4u);
  EXPECT_EQ(v.vertices.size(), v.polygon_sizes.size() * 4);
  return v.polygon_sizes.size();
}

TEST(ShadowVolume, CubeLitFromAbove) {
  const MeshData cube = MakeCube(true, true);
  const ShadowVolume volume = BuildShadowVolume(cube, {0, -1, 0}, 3);
  ASSERT_EQ(QuadCount(volume), 4u);
  for (std::size_t q = 0; q < 4; ++q) {
    const Vec3f* v = &volume.vertices[q * 4];
    // From the top rim down by the length.
    EXPECT_EQ(v[0].y, 0.5f);
    EXPECT_EQ(v[1].y, 0.5f);
    EXPECT_EQ(v[2].y, -2.5f);
    EXPECT_EQ(v[3].y, -2.5f);
    // Wound to face out of the volume, like the mesh's own faces.
    const Vec3f normal = test::Cross(Minus(v[1], v[0]), Minus(v[2], v[0]));
    const Vec3f centre{(v[0].x + v[2].x) / 2, 0, (v[0].z + v[2].z) / 2};
    EXPECT_GT(Dot(normal, centre), 0);
  }
  EXPECT_EQ(BuildShadowVolume(cube, {0, -1, 0}, 3).vertices, volume.vertices) << "same every time";
  // A zero direction means straight down.
  EXPECT_EQ(BuildShadowVolume(cube, {0, 0, 0}, 3).vertices, volume.vertices);
  // Lit along a diagonal: three faces lit, a six-edge outline.
  EXPECT_EQ(QuadCount(BuildShadowVolume(cube, {1, -1, 1}, 3)), 6u);
}

TEST(ShadowVolume, SplitVerticesMeetByPosition) {
  // The sphere's seam repeats its vertices; only the equator is an outline.
  EXPECT_EQ(QuadCount(BuildShadowVolume(MakeSphere(8), {0, -1, 0}, 1)), 8u);
  EXPECT_EQ(QuadCount(BuildShadowVolume(MakeCylinder(12, true, true), {0, -1, 0}, 1)), 12u);
}

TEST(ShadowVolume, OpenEdgesOfLitFaces) {
  const MeshData square = MakeSquare();  // faces -Z
  EXPECT_EQ(QuadCount(BuildShadowVolume(square, {0, 0, 1}, 1)), 4u);
  EXPECT_EQ(QuadCount(BuildShadowVolume(square, {0, 0, -1}, 1)), 0u);
  // Both sides of the crossed squares: each lit side has its four edges.
  EXPECT_EQ(QuadCount(BuildShadowVolume(MakeCross(), {1, 0, 1}, 1)), 8u);
}

TEST(ShadowVolume, BadInput) {
  const MeshData cube = MakeCube(true, true);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(QuadCount(BuildShadowVolume(cube, {0, -1, 0}, 0)), 0u);
  EXPECT_EQ(QuadCount(BuildShadowVolume(cube, {0, -1, 0}, nan)), 0u);
  EXPECT_EQ(QuadCount(BuildShadowVolume(cube, {0, -1, 0}, -1)), 0u);
  EXPECT_EQ(QuadCount(BuildShadowVolume(cube, {nan, 0, 0}, 1)), 4u) << "no direction: straight down";
  MeshData broken = MakeSquare();
  broken.faces.push_back({0, 1, 99});
  broken.faces.push_back({2, 2, 2});
  EXPECT_EQ(QuadCount(BuildShadowVolume(broken, {0, 0, 1}, 1)), 4u);
  EXPECT_EQ(QuadCount(BuildShadowVolume(MeshData{}, {0, 0, 1}, 1)), 0u);
}

}  // namespace
}  // namespace arbor
