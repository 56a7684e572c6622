// Height-field terrain: its mesh and its height query.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "render3d/mesh.h"
#include "render3d/mesh_checks.h"

namespace arbor {
namespace {

// 3 x 3 samples, row 0 at z = -0.5.
Terrain Small() { return Terrain{3, 3, {0, 1, 2, 3, 4, 5, 6, 7, 8}}; }

TEST(Terrain, MeshOfTheSamples) {
  const Terrain terrain{4, 3, std::vector<float>(12, 0.25f)};
  const MeshData mesh = MakeTerrainMesh(terrain);
  EXPECT_EQ(mesh.VertexCount(), 12u);
  EXPECT_EQ(mesh.FaceCount(), 3u * 2u * 2u);
  test::ExpectWellFormed(mesh, "flat terrain");
  for (const Vec3f& n : mesh.normals) EXPECT_EQ(n, (Vec3f{0, 1, 0}));
  EXPECT_EQ(mesh.positions.front(), (Vec3f{-0.5f, 0.25f, -0.5f}));
  EXPECT_EQ(mesh.positions.back(), (Vec3f{0.5f, 0.25f, 0.5f}));
  // The picture's bottom row (row 0) is at the texture's bottom.
  EXPECT_EQ(mesh.tex_coords[0].front(), (Vec2f{0, 1}));
  EXPECT_EQ(mesh.tex_coords[0].back(), (Vec2f{1, 0}));

  const MeshData slope = MakeTerrainMesh(Small());
  test::ExpectWellFormed(slope, "slope");
}

TEST(Terrain, HeightAtSamplesAndBetween) {
  const Terrain terrain = Small();
  struct Case {
    double x, z, height;
  };
  const Case cases[] = {
      {-0.5, -0.5, 0}, {0, -0.5, 1},   {0.5, -0.5, 2},  {-0.5, 0, 3},  {0.5, 0.5, 8},
      {-0.25, -0.5, 0.5},               // along an edge
      {-0.25, -0.25, 2},                // on the diagonal: between 0 and 4
      {0.5, 0.25, 6.5},                 // the far edge
      {-0.6, 0, 0}, {0, 0.51, 0},       // outside
      {std::nan(""), 0, 0}, {0, std::numeric_limits<double>::infinity(), 0},
  };
  for (const Case& c : cases) EXPECT_NEAR(TerrainHeightAt(terrain, c.x, c.z), c.height, 1e-12) << c.x << " " << c.z;

  // Off the diagonal the two triangles of a cell differ; the height follows
  // the triangle the mesh draws there.
  const Terrain ridge{2, 2, {0, 0, 0, 1}};  // only the far right corner is high
  EXPECT_NEAR(TerrainHeightAt(ridge, 0.25, -0.25), 0.25, 1e-12);  // below the diagonal
  EXPECT_NEAR(TerrainHeightAt(ridge, -0.25, 0.25), 0.25, 1e-12);
  const Terrain fold{2, 2, {0, 1, 0, 0}};  // the near right corner is high
  EXPECT_NEAR(TerrainHeightAt(fold, 0.25, -0.25), 0.5, 1e-12);
  EXPECT_NEAR(TerrainHeightAt(fold, -0.25, 0.25), 0, 1e-12);
}

TEST(Terrain, HeightMatchesTheMesh) {
  Terrain terrain{5, 4, {}};
  for (int i = 0; i < 20; ++i) terrain.heights.push_back(static_cast<float>((i * 7) % 5) * 0.3f);
  const MeshData mesh = MakeTerrainMesh(terrain);
  for (const Face& f : mesh.faces) {
    const Vec3f c = test::Centroid(mesh, f);
    EXPECT_NEAR(TerrainHeightAt(terrain, c.x, c.z), c.y, 1e-5);
  }
}

TEST(Terrain, BadSamples) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Terrain cases[] = {
      {1, 5, std::vector<float>(5)},
      {5, 1, std::vector<float>(5)},
      {0, 0, {}},
      {-3, -3, std::vector<float>(9)},
      {3, 3, std::vector<float>(8)},        // fewer heights than samples
      {2000, 2, std::vector<float>(4000)},  // beyond the side limit
  };
  for (const Terrain& t : cases) {
    EXPECT_EQ(MakeTerrainMesh(t).VertexCount(), 0u) << t.width << " x " << t.depth;
    EXPECT_EQ(TerrainHeightAt(t, 0, 0), 0) << t.width << " x " << t.depth;
  }
  const Terrain holes{2, 2, {nan, std::numeric_limits<float>::infinity(), 1, 1}};
  const MeshData mesh = MakeTerrainMesh(holes);
  test::ExpectWellFormed(mesh, "holes");
  EXPECT_EQ(mesh.positions[0].y, 0);
  EXPECT_EQ(mesh.positions[1].y, 0);
  EXPECT_NEAR(TerrainHeightAt(holes, -0.5, 0.5), 1, 1e-12);
}

}  // namespace
}  // namespace arbor
