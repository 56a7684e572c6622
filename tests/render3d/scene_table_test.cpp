// The object table: reserved objects, index reuse, the tree, copies with
// shared arrays, and the projection's depth range.
#include <gtest/gtest.h>

#include <random>

#include "render3d/scene.h"
#include "support/program_runner.h"

namespace arbor {

// Called by the depth-range test with code 1 and modes 0 and 2; it reads the near and far
// distances from g_scene.settings.
Matrix4 BuildProjection(int code, std::uint32_t mode, int width, int height);

namespace {

class SceneTable : public ::testing::Test {
 protected:
  void SetUp() override { ResetScene(); }
  void TearDown() override { ShutDownScene(); }
  // No bounds check, so callers pass only indices already known to lie inside the table.
  SceneObject& At(std::int32_t i) { return g_scene.objects[static_cast<std::size_t>(i)]; }
  std::vector<std::int32_t> Children(std::int32_t parent) {
    std::vector<std::int32_t> out;
    // The walk follows first_child and then next_sibling links, and it stops at the first negative
    // link.
    for (std::int32_t c = At(parent).first_child; c >= 0; c = At(c).next_sibling) out.push_back(c);
    return out;
  }
};

// The table starts with 64 slots. Objects 0, 1 and 2 are the root node, the camera at z = -2 and
// the light at x = -10 with its own light record. Deleting 0 or 1 has no effect: both stay valid
// and the count stays 3.
TEST_F(SceneTable, ReservedObjects) {
  EXPECT_EQ(g_scene.objects.size(), 64u);
  EXPECT_EQ(At(0).kind, kKindNode);
  EXPECT_EQ(At(1).kind, kKindCamera);
  EXPECT_EQ(At(1).position_z, -2);
  EXPECT_EQ(At(2).kind, kKindLight);
  EXPECT_EQ(At(2).position_x, -10);
  EXPECT_NE(At(2).light, -1);
  // The light is listed before the camera because a new child goes to the front of its parent's
  // list.
  EXPECT_EQ(Children(0), (std::vector<std::int32_t>{2, 1}));
  DeleteObject(0);
  DeleteObject(1);
  EXPECT_TRUE(g_scene.Valid(0));
  EXPECT_TRUE(g_scene.Valid(1));
  EXPECT_EQ(ObjectsInUse(), 3u);
}

// Fresh indices continue from 3. Freed ones come back in reverse order: after deleting a and then
// c, the next two objects get c and then a, and only then 6.
TEST_F(SceneTable, NewObjectsGoFirstAndFreedIndicesComeBackLastFirst) {
  const std::int32_t a = NewObject(kKindMesh), b = NewObject(kKindMesh), c = NewObject(kKindMesh);
  EXPECT_EQ((std::vector<std::int32_t>{a, b, c}), (std::vector<std::int32_t>{3, 4, 5}));
  EXPECT_EQ(Children(0).front(), c);
  DeleteObject(a);
  DeleteObject(c);
  EXPECT_FALSE(g_scene.Valid(a));
  EXPECT_EQ(NewObject(kKindNode), c);
  EXPECT_EQ(NewObject(kKindNode), a);
  EXPECT_EQ(NewObject(kKindNode), 6);
}

// Filling indices 3 to 63 uses all 64 slots. Index 64 doubles the table to 128, and index 128
// doubles it again to 256.
TEST_F(SceneTable, TheTableGrowsByItsSize) {
  for (int i = 3; i < 64; ++i) NewObject(kKindNode);
  EXPECT_EQ(g_scene.objects.size(), 64u);
  EXPECT_EQ(NewObject(kKindNode), 64);
  EXPECT_EQ(g_scene.objects.size(), 128u);
  for (int i = 65; i < 128; ++i) NewObject(kKindNode);
  EXPECT_EQ(NewObject(kKindNode), 128);
  EXPECT_EQ(g_scene.objects.size(), 256u);
}

// With b under a and c under b, attaching a under c would close a loop. That attach, like
// attaching a to itself, leaves a under the root. Deleting a then frees b and c with it.
TEST_F(SceneTable, DeletingTakesTheSubtreeAndAttachingRefusesCycles) {
  const std::int32_t a = NewObject(kKindNode), b = NewObject(kKindNode), c = NewObject(kKindNode);
  AttachObject(b, a);
  AttachObject(c, b);
  AttachObject(a, c);  // a cycle: refused
  EXPECT_EQ(At(a).parent, 0);
  AttachObject(a, a);
  EXPECT_EQ(At(a).parent, 0);
  DeleteObject(a);
  EXPECT_FALSE(g_scene.Valid(a));
  EXPECT_FALSE(g_scene.Valid(b));
  EXPECT_FALSE(g_scene.Valid(c));
  EXPECT_EQ(Children(0), (std::vector<std::int32_t>{2, 1}));
}

// A copy points at the same mesh as its original, and so does its copied child. OwnMesh gives the
// copy a separate mesh with the same vertex count. The copy keeps that mesh after the original is
// deleted.
TEST_F(SceneTable, CopiesShareArraysUntilOneChanges) {
  const std::int32_t a = NewObject(kKindMesh);
  SetMesh(At(a), MakeCube(true, true));
  const std::int32_t child = NewObject(kKindMesh);
  SetMesh(At(child), MakeSquare());
  AttachObject(child, a);
  const std::int32_t copy = CopyObject(a);
  ASSERT_GE(copy, 0);
  EXPECT_EQ(At(copy).mesh, At(a).mesh);
  ASSERT_EQ(Children(copy).size(), 1u);
  EXPECT_EQ(At(Children(copy)[0]).mesh, At(child).mesh);
  MeshData* own = OwnMesh(At(copy));
  ASSERT_NE(own, nullptr);
  EXPECT_NE(At(copy).mesh, At(a).mesh);
  EXPECT_EQ(At(a).mesh->VertexCount(), own->VertexCount());
  DeleteObject(a);
  EXPECT_TRUE(At(copy).HasMesh());
}

// Copying a light creates a new light record owned by the copy. After the copy is deleted, slot 1
// of the light records is expected to be free.
TEST_F(SceneTable, CopiedLightsGetTheirOwnRecord) {
  const std::int32_t copy = CopyObject(kDefaultLightObject);
  ASSERT_GE(copy, 0);
  EXPECT_NE(At(copy).light, At(kDefaultLightObject).light);
  EXPECT_EQ(g_scene.lights[static_cast<std::size_t>(At(copy).light)].owner, copy);
  DeleteObject(copy);
  EXPECT_FALSE(g_scene.lights[1].in_use);
}

// Rotation X first: the frame decomposition of the model loader reads X, Y
// and Z back from this matrix.
TEST_F(SceneTable, RotationOrderRoundTrips) {
  const double x = 0.3, y = -0.7, z = 1.1;
  const Matrix4 r = RotationXYZ(std::sin(x), std::cos(x), std::sin(y), std::cos(y), std::sin(z), std::cos(z));
  // The Z angle comes from row 0, columns 1 and 0.
  EXPECT_NEAR(std::atan2(r.At(0, 1), r.At(0, 0)), z, 1e-6);
  EXPECT_NEAR(std::atan2(r.At(1, 2), r.At(2, 2)), x, 1e-6);
  // Dividing r(0,1) by sin z stands in for cos y, which needs sin z to be non-zero; with z = 1.1
  // it is about 0.891.
  EXPECT_NEAR(std::atan2(-r.At(0, 2), r.At(0, 1) / std::sin(z)), y, 1e-6);
}

// The near and far cases include swapped, equal, zero and negative distances, and each must give
// only finite entries. Entries (0,0) and (1,1) do not depend on depth: 480/640 + 1 = 1.75 and
// 640/480 + 1 ≈ 2.333. Entry (2,3) has opposite signs in modes 0 and 2.
TEST_F(SceneTable, ProjectionDepthRange) {
  struct Case {
    double near, far;
  };
  // Swapped, equal and tiny distances all give a usable range.
  for (Case c : {Case{100, 1}, Case{5, 5}, Case{0, 0}, Case{-3, -50}}) {
    g_scene.settings.near_distance = c.near;
    g_scene.settings.far_distance = c.far;
    const Matrix4 p = BuildProjection(1, 0, 640, 480);
    for (float v : p.m) EXPECT_TRUE(std::isfinite(v)) << c.near << " " << c.far;
    EXPECT_FLOAT_EQ(p.At(0, 0), 480.0f / 640 + 1);
    EXPECT_FLOAT_EQ(p.At(1, 1), 640.0f / 480 + 1);
  }
  g_scene.settings.near_distance = 1;
  g_scene.settings.far_distance = 100;
  EXPECT_GT(BuildProjection(1, 0, 10, 10).At(2, 3), 0);
  EXPECT_LT(BuildProjection(1, 2, 10, 10).At(2, 3), 0);
}

// Objects made, copied and deleted in random order, as a program does it;
// the sanitizers watch the table, the shared arrays and the records.
TEST(SceneChurn, TenThousandObjectsInRandomOrder) {
  // Each of the 10000 passes makes a cube, colours it, and then copies, attaches to and deletes
  // objects at 3 + Random(i). Those indices may already be free.
  test::ProgramRun run(R"(global
  NumberVariable i = 0
  NumberVariable o = 0
  NumberVariable n = 0

function main
  do
    WhileLoop
      WhileCondition
        NumLess
          NumberVariable i
          10000
      LoopBody
        NumberVariable o
          NewCube3D
        Colour3D
          Random
            4
        NumberVariable o
          CopyObject3D
            Add
              3
              Random
                NumberVariable i
        Attach3D
          Add
            3
            Random
              NumberVariable i
        DeleteObjects3D
          Add
            3
            Random
              NumberVariable i
        NumberVariable i
          Add
            NumberVariable i
            1
    NumberVariable n
      Value3D911
)");
  ASSERT_TRUE(run.ok()) << run.error();
  EXPECT_GE(run.Number("n"), 3);
  // The upper bound allows the three reserved objects plus two per pass: 3 + 2 × 10000.
  EXPECT_LE(run.Number("n"), 20003);
}

}  // namespace
}  // namespace arbor

namespace arbor {
namespace {

// A new next object inside the subtree of the one it replaces goes with it:
// the chain then ends, and nothing refers to a freed record.
TEST(SceneLod, ReplacingTheNextObjectWithOneOfItsChildren) {
  // Objects 3, 4 and 5 are the cube, sphere and cone. 4 becomes 3's next object, and 5 is attached
  // while 4 is current. Setting 3's next to 5 then must leave no chain and four objects in use.
  test::ProgramRun run(R"(global
  NumberVariable o = 0
  NumberVariable n = 0
  NumberVariable next = 0

function main
  do
    NumberVariable o
      NewCube3D
    NumberVariable o
      NewSphere3D
    CurrentObject3D
      3
    LodNext3D
      4
    NumberVariable o
      NewCone3D
    CurrentObject3D
      4
    Attach3D
      5
    CurrentObject3D
      3
    LodNext3D
      5
    NumberVariable next
      LodNext3D
    NumberVariable n
      Value3D911
)");
  ASSERT_TRUE(run.ok()) << run.error();
  EXPECT_EQ(run.Number("next"), -1);
  EXPECT_EQ(run.Number("n"), 4);
}

}  // namespace
}  // namespace arbor
