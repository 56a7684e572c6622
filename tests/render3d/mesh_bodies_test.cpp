// The round bodies and the profile text of bodies of revolution.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "render3d/mesh.h"
#include "render3d/mesh_checks.h"

namespace arbor {
namespace {

using test::Dot;

// Pairs a label, used in failure messages, with a generator that takes only the segment count, so
// each test can run every shape at several counts.
struct Body {
  const char* name;
  std::function<MeshData(int)> make;
};

// Every other argument is fixed per entry. The revolve profile is four radius-height pairs that
// start and end on the axis at radius 0.
const Body kBodies[] = {
    {"sphere", [](int s) { return MakeSphere(s); }},
    {"cylinder", [](int s) { return MakeCylinder(s, true, true); }},
    {"open cylinder", [](int s) { return MakeCylinder(s, false, false); }},
    {"cone", [](int s) { return MakeCone(s, true); }},
    {"open cone", [](int s) { return MakeCone(s, false); }},
    {"disc", [](int s) { return MakeDisc(s); }},
    {"torus", [](int s) { return MakeTorus(s, 0.5); }},
    {"hemisphere", [](int s) { return MakeHemisphere(s); }},
    {"capsule", [](int s) { return MakeBody(s, 1); }},
    {"revolve", [](int s) { return MakeRevolve(s, "0 0.5, 0.3 0.2, 0.5 -0.5, 0 -0.5"); }},
};

// Counts 2, 3, 8 and 200 cover the lower clamp, the first smooth count, a common count and the
// upper clamp.
TEST(RoundBody, EverySegmentCountGivesAWellFormedMesh) {
  for (const Body& body : kBodies) {
    for (int segments : {2, 3, 8, 200}) {
      const MeshData mesh = body.make(segments);
      test::ExpectWellFormed(mesh, std::string(body.name) + " " + std::to_string(segments));
      // A cylinder of radius 0.5 and height 1 reaches sqrt(0.5² + 0.5²) ≈ 0.7071 at a rim, hence
      // the 0.71 bound. The capsule is MakeBody with an added length of 1, so it reaches y = ±1
      // and gets 1.01.
      EXPECT_LE(BoundingRadius(mesh), body.name == std::string("capsule") ? 1.01 : 0.71) << body.name;
    }
    // Out-of-range counts are clamped to 2..200.
    EXPECT_EQ(body.make(-5).positions, body.make(2).positions) << body.name;
    // Only positions are compared: a count of 1000 must build the same vertices as 200, and -5 the
    // same as 2.
    EXPECT_EQ(body.make(1000).positions, body.make(200).positions) << body.name;
  }
}

TEST(RoundBody, SphereIsRoundWithOutwardNormals) {
  for (int segments : {3, 8, 32}) {
    const MeshData sphere = MakeSphere(segments);
    for (std::size_t i = 0; i < sphere.VertexCount(); ++i) {
      const Vec3f p = sphere.positions[i], n = sphere.normals[i];
      // Every vertex lies on radius 0.5, even at 3 segments where the mesh is coarse.
      EXPECT_NEAR(test::Length(p), 0.5f, 1e-6f);
      EXPECT_GT(Dot(n, p), 0);
    }
    // The minimum and maximum are taken by y alone; the poles must sit exactly at ±0.5, not merely
    // near it.
    const auto [low, high] = std::minmax_element(sphere.positions.begin(), sphere.positions.end(),
                                                 [](Vec3f a, Vec3f b) { return a.y < b.y; });
    EXPECT_EQ(low->y, -0.5f);
    EXPECT_EQ(high->y, 0.5f);
  }
  // Fine enough, the shared normals are the sphere's own.
  const MeshData fine = MakeSphere(32);
  // With unit normals and |p| = 0.5, Dot/0.5 is the cosine between the normal and the radius, so
  // 0.99 allows about 8 degrees.
  for (std::size_t i = 0; i < fine.VertexCount(); ++i)
    EXPECT_GT(Dot(fine.normals[i], fine.positions[i]) / 0.5f, 0.99f);
}

// Rings of vertices around the axis: a profile point whose segments turn
// sharply has two, one for each side's normal. A ring has a vertex per
// step around (at least 3) and one more at the seam.
std::size_t Rings(const MeshData& mesh, int segments) { return mesh.VertexCount() / (std::max(segments, 3) + 1); }

TEST(RoundBody, SharpEdgesDependOnTheSegmentCount) {
  // A profile going straight down, then turning by `turn` radians.
  auto bent = [](double turn) {
    // Heights follow radii in (radius, height) pairs, so a turn of 0 gives direction (0, -1) and
    // continues the first segment. Turn 1.2 gives angle -0.371 and a third point (0.966, -0.181).
    const double angle = -M_PI / 2 + turn;
    return "0.5 0.5 0.5 0 " + std::to_string(0.5 + 0.5 * std::cos(angle)) + " " +
           std::to_string(0.5 * std::sin(angle));
  };
  // rings is 3 when the middle profile point stays smooth and 4 when it is split into two.
  struct Case {
    double turn;
    int segments;
    std::size_t rings;
  };
  // The table shows that fewer segments need a larger turn before a point splits: 0.9 stays smooth
  // at 3 segments but splits at 8, while 0.7 stays smooth even at 200.
  const Case cases[] = {
      {1.2, 2, 3}, {1.2, 3, 4}, {1.2, 8, 4},   // below 1.4, above 1.1 and 0.8
      {0.9, 2, 3}, {0.9, 3, 3}, {0.9, 8, 4},   // below 1.1, above 0.8
      {0.7, 8, 3}, {0.7, 200, 3},
  };
  for (const Case& c : cases) {
    const MeshData mesh = MakeRevolve(c.segments, bent(c.turn));
    EXPECT_EQ(Rings(mesh, c.segments), c.rings) << c.turn << " at " << c.segments;
  }
  // A sphere is smooth from 3 segments on; 2 keep the equator sharp.
  EXPECT_EQ(Rings(MakeSphere(2), 2), 4u);
  EXPECT_EQ(Rings(MakeSphere(3), 3), 4u);
  // Nine rings at 8 segments means 9 × 9 = 81 vertices.
  EXPECT_EQ(Rings(MakeSphere(8), 8), 9u);
  // The cone's tip and both rims of a cylinder stay sharp at any count.
  EXPECT_EQ(Rings(MakeCylinder(200, true, true), 200), 6u);
  EXPECT_EQ(Rings(MakeCone(200, true), 200), 4u);
}

TEST(RoundBody, CapsFollowTheFlags) {
  // The normals are compared with exact float equality, so cap normals must be exactly
  // axis-aligned.
  auto has_normal = [](const MeshData& mesh, Vec3f n) {
    return std::find(mesh.normals.begin(), mesh.normals.end(), n) != mesh.normals.end();
  };
  const Vec3f up{0, 1, 0}, down{0, -1, 0};
  struct Case {
    MeshData mesh;
    bool up, down;
  };
  // The first cylinder flag controls the up-facing cap and the second the down-facing cap. A
  // closed cone has only a down-facing base, because its slanted sides never give an exact up
  // normal.
  const Case cases[] = {
      {MakeCylinder(8, true, true), true, true},  {MakeCylinder(8, true, false), true, false},
      {MakeCylinder(8, false, true), false, true}, {MakeCylinder(8, false, false), false, false},
      {MakeCone(8, true), false, true},           {MakeCone(8, false), false, false},
      {MakeHemisphere(8), true, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(has_normal(c.mesh, up), c.up);
    EXPECT_EQ(has_normal(c.mesh, down), c.down);
  }
}

TEST(RoundBody, Dimensions) {
  // A pointer to member lets one lambda measure any axis.
  auto extent = [](const MeshData& mesh, float Vec3f::*axis) {
    // An empty mesh would return these sentinels unchanged.
    float lo = 1e9f, hi = -1e9f;
    for (const Vec3f& p : mesh.positions) lo = std::min(lo, p.*axis), hi = std::max(hi, p.*axis);
    return std::pair{lo, hi};
  };
  using Range = std::pair<float, float>;
  // Exact equality: rims and poles are placed exactly at ±0.5.
  EXPECT_EQ(extent(MakeCylinder(8, true, true), &Vec3f::y), (Range{-0.5f, 0.5f}));
  EXPECT_EQ(extent(MakeCylinder(8, true, true), &Vec3f::x), (Range{-0.5f, 0.5f}));
  EXPECT_EQ(extent(MakeCone(8, true), &Vec3f::y), (Range{-0.5f, 0.5f}));
  EXPECT_EQ(extent(MakeHemisphere(8), &Vec3f::y), (Range{0, 0.5f}));
  // The second argument adds to the unit height: 2 gives 3 in all, from -1.5 to 1.5.
  EXPECT_EQ(extent(MakeBody(8, 2), &Vec3f::y), (Range{-1.5f, 1.5f}));
  // A NaN length is treated like 0.
  EXPECT_EQ(MakeBody(8, 0).positions, MakeBody(8, std::nan("")).positions);
  EXPECT_EQ(extent(MakeBody(8, 0), &Vec3f::y), (Range{-0.5f, 0.5f}));

  // The disc lies flat in the XY plane.
  const MeshData disc = MakeDisc(16);
  for (std::size_t i = 0; i < disc.VertexCount(); ++i) {
    EXPECT_EQ(disc.positions[i].z, 0);
    EXPECT_LE(test::Length(disc.positions[i]), 0.5f + 1e-6f);
  }
  // The ring's outer diameter stays 1; the thickness closes the hole at 1.
  for (double thickness : {0.5, 1.0, -3.0, 7.0, std::nan(""), std::numeric_limits<double>::infinity()}) {
    // Negative, NaN and infinite thicknesses must all still give a usable ring with outer radius
    // 0.5.
    const MeshData torus = MakeTorus(16, thickness);
    ASSERT_TRUE(torus.IsUsable()) << thickness;
    EXPECT_NEAR(BoundingRadius(torus), 0.5, 1e-6) << thickness;
  }
  float inner = 1;
  // Distances are measured in the XZ plane, so the ring's axis is y. At thickness 1 the inner edge
  // reaches the axis.
  for (const Vec3f& p : MakeTorus(16, 1).positions) inner = std::min(inner, std::hypot(p.x, p.z));
  EXPECT_NEAR(inner, 0, 1e-6);
}

TEST(Revolve, ProfileText) {
  struct Case {
    const char* name;
    std::string text;
    bool usable;
  };
  std::string thousand, too_many;
  // Each entry is radius 0.5 at height -i, giving exactly 1000 points; too_many adds a 1001st.
  for (int i = 0; i < 1000; ++i) thousand += "0.5 " + std::to_string(-i) + " ";
  too_many = thousand + "0.5 -1000";
  // Profiles fail when fewer than two distinct off-axis points remain, when a number is malformed
  // or non-finite, or when the point limit or coordinate limit is exceeded. The zero-byte text is
  // built with an explicit length 17, so the zero stays inside the string.
  const Case cases[] = {
      {"empty", "", false},
      {"blanks only", " \t\n,;", false},
      {"one number", "0.5", false},
      {"one point", "0.5 0.5", false},
      {"one point twice", "0.5 0.5 0.5 0.5", false},
      {"on the axis only", "0 0.5 0 -0.5", false},
      {"two points", "0.5 0.5 0.5 -0.5", true},
      {"commas and semicolons", "0.5,0.5;0.5,-0.5;", true},
      {"signs and exponents", "+5e-1 .5 0.5E0 -0.5", true},
      {"a radius without its height", "0.5 0.5 0.5 -0.5 0.3", false},
      {"garbage", "circle", false},
      {"garbage inside", "0.5 0.5 0.5x -0.5", false},
      {"a decimal comma separates", "0,5 0,5", false},
      {"nan", "nan 0.5 0.5 -0.5", false},
      {"infinity", "0.5 inf 0.5 -0.5", false},
      {"out of range", "0.5 1e400 0.5 -0.5", false},
      {"beyond the coordinate limit", "0.5 2e6 0.5 -0.5", false},
      {"hex", "0x1 0.5 0.5 -0.5", false},
      {"two signs", "+-0.5 0.5 0.5 -0.5", false},
      {"a sign alone", "+ 0.5 0.5 0.5 -0.5", false},
      {"embedded zero byte", std::string("0.5 0.5\0 0.5 -0.5", 17), false},
      {"1000 points", thousand, true},
      {"1001 points", too_many, false},
      {"negative radius counts as 0", "-1 0.5 0.5 -0.5", true},
  };
  for (const Case& c : cases) {
    const MeshData mesh = MakeRevolve(8, c.text);
    EXPECT_EQ(mesh.IsUsable(), c.usable) << c.name;
    // A rejected text must give an empty mesh, not a partial one.
    if (!c.usable) {
      EXPECT_EQ(mesh.VertexCount(), 0u) << c.name;
    }
  }
}

TEST(Revolve, ProfileFromTopDownFacesOutward) {
  const MeshData down = MakeRevolve(8, "0.5 0.5 0.5 -0.5");
  // A profile running from top to bottom gives normals pointing away from the axis.
  for (std::size_t i = 0; i < down.VertexCount(); ++i) EXPECT_GT(Dot(down.normals[i], down.positions[i]), 0);
  const MeshData up = MakeRevolve(8, "0.5 -0.5 0.5 0.5");
  // A bottom-up profile is still well formed, but the normals point inward, with the winding
  // following them.
  test::ExpectWellFormed(up, "upward");
  for (std::size_t i = 0; i < up.VertexCount(); ++i) EXPECT_LT(Dot(up.normals[i], up.positions[i]), 0);
  // Texture v runs along the profile, u around.
  EXPECT_EQ(down.tex_coords[0].front(), (Vec2f{0, 0}));
  // The first vertex is at (0, 0) and the last at (1, 1), so both coordinates span their full
  // range.
  EXPECT_EQ(down.tex_coords[0].back(), (Vec2f{1, 1}));
}

}  // namespace
}  // namespace arbor
