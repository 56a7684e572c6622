// Whole scenes drawn through the recording back-end, each compared with its
// call log in golden/. ARBOR_UPDATE_GOLDEN=1 writes the logs anew (read the
// difference before committing it).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "render3d/recording_renderer.h"
#include "render3d/scene.h"
#include "support/program_runner.h"

namespace arbor {
namespace {

MemoryRenderLog* g_log = nullptr;
BackendAbilities g_abilities;

std::unique_ptr<RendererOps> Recording(int code) {
  return std::make_unique<RecordingRenderer>(*g_log, g_abilities);
}

class SceneLog : public ::testing::Test {
 protected:
  void SetUp() override {
    g_log = &log_;
    g_abilities = FullAbilities();
    SetBackendFactory(Recording);
  }
  void TearDown() override {
    SetBackendFactory(nullptr);
    g_log = nullptr;
  }

  std::vector<std::string> Run(const std::string& body, const std::string& globals = "") {
    test::ProgramRun run("global\n  NumberVariable o = 0\n" + globals + "\nfunction main\n  do\n" + body, 1);
    EXPECT_TRUE(run.ok()) << run.error();
    return log_.lines;
  }

  void ExpectGolden(const std::string& name) {
    const std::string path = std::string(ARBOR_SOURCE_DIR) + "/tests/render3d/golden/" + name + ".log";
    std::ostringstream text;
    for (const std::string& line : log_.lines) text << line << '\n';
    if (std::getenv("ARBOR_UPDATE_GOLDEN")) {
      std::ofstream(path) << text.str();
      return;
    }
    std::ifstream in(path);
    ASSERT_TRUE(in) << "no reference log " << path;
    std::stringstream expected;
    expected << in.rdbuf();
    EXPECT_EQ(text.str(), expected.str()) << "the calls of scene " << name << " changed";
  }

  MemoryRenderLog log_;
};

// The 3D area over the default world and one frame drawn at once.
const std::string kShow = R"(    Area3D
      0
      0
      8
      6
    Render3D
)";

const std::string kCube = "    NumberVariable o\n      NewCube3D\n";

TEST_F(SceneLog, CubeUnderTheDefaultLight) {
  Run(kCube + kShow);
  ExpectGolden("cube");
}

TEST_F(SceneLog, EqualColoursShareOneMaterial) {
  Run(kCube + R"(    Colour3D
      255
    NumberVariable o
      NewSphere3D
    Colour3D
      255
    PositionX3D
      1
    NumberVariable o
      NewCone3D
    Colour3D
      65280
    Specular3D
      16777215
    Power3D
      200
    PositionX3D
      -1
)" + kShow);
  ExpectGolden("materials");
}

TEST_F(SceneLog, Fog) {
  Run(kCube + R"(    BackColour3D
      8421504
    FogMode3D
      5
    FogStart3D
      2
    FogEnd3D
      30
)" + kShow);
  ExpectGolden("fog");
}

// Near the camera the cube shows, far away the sphere that follows it.
TEST_F(SceneLog, LevelOfDetailChain) {
  Run(R"(    NumberVariable o
      NewSphere3D
    NumberVariable o
      NewCube3D
    LodDistance3D
      5
    LodNext3D
      3
)" + kShow + R"(    CurrentObject3D
      1
    PositionZ3D
      -20
    Render3D
)");
  ExpectGolden("lod");
}

// Blended squares go to group 10, sorted farthest first; the opaque cube
// to group 4.
TEST_F(SceneLog, SortedGroups) {
  Run(kCube + R"(    NumberVariable o
      NewSquare3D
    Blend3D
      54
    PositionZ3D
      1
    NumberVariable o
      NewSquare3D
    Blend3D
      54
    PositionZ3D
      4
    NumberVariable o
      NewSquare3D
    Blend3D
      54
    PositionZ3D
      2
)" + kShow);
  ExpectGolden("sorted");
}

TEST_F(SceneLog, ScreenPictures) {
  Run(R"(    NumberVariable o
      ScreenPicture3D
        PictureFromScreen
          0
          0
          2
          1
    PositionZ3D
      2
    NumberVariable o
      ScreenPictureAdd3D
        PictureFromScreen
          0
          0
          1
          1
    PositionZ3D
      1
)" + kShow);
  ExpectGolden("screen_pictures");
}

const std::string kShadowScene = kCube + R"(    ShadowLength3D
      3
    NumberVariable o
      NewSquare3D
    ScaleX3D
      10
    ScaleY3D
      10
    RotateX3D
      1.5707963267948966
    PositionY3D
      -1
)" + kShow;

TEST_F(SceneLog, ShadowsWithStencil) {
  Run(kShadowScene);
  ExpectGolden("shadows_stencil");
}

TEST_F(SceneLog, ShadowsWithoutStencil) {
  g_abilities.stencil = false;
  g_abilities.stencil_mask = 0;
  Run(kShadowScene);
  ExpectGolden("shadows_plain");
}

// Asking for another back-end restarts the display: everything is sent
// again, as to a back-end that knows nothing.
TEST_F(SceneLog, BackEndRestartForcesTheCache) {
  Run(kCube + kShow + R"(    Interface3D
      2
    Render3D
    Render3D
)");
  ExpectGolden("restart");
}

TEST_F(SceneLog, TexturesAndStages) {
  Run(kCube + R"(    Texture3D
      PictureFromScreen
        0
        0
        1
        1
    Stage3D
      1
    ColourOp3D
      7
    Texture3D
      PictureFromScreen
        0
        0
        2
        2
    NumberVariable o
      NewCube3D
    Texture3D
      PictureFromScreen
        0
        0
        1
        1
    PositionX3D
      2
)" + kShow);
  ExpectGolden("textures");
}

// The second frame of an unchanged scene sends no state again, and a
// setter given the value it holds changes nothing.
TEST_F(SceneLog, EqualValuesSendNothing) {
  Run(kCube + kShow + R"(    Culling3D
      1
    Lit3D
      True
    PositionX3D
      0
    Render3D
)");
  std::size_t second = 0;
  for (std::size_t i = 0; i < log_.lines.size(); ++i)
    if (log_.lines[i] == "present") {
      second = i + 1;
      break;
    }
  ASSERT_GT(second, 0u);
  std::vector<std::string> frame(log_.lines.begin() + static_cast<std::ptrdiff_t>(second), log_.lines.end() - 1);
  // Each frame starts with the depth test off and the cube sets its own.
  const std::vector<std::string> expected = {
      "view 1 0 0 0 | 0 1 0 0 | 0 0 1 0 | 0 0 2 1",
      "depth_function 0",
      "begin_frame 0,0,0,1",
      "depth_function 4",
      "draw 3 kind 2 group 4 data 3 vertices 24 faces 12 at 0,0,0",
      "end_frame",
      "present"};
  EXPECT_EQ(frame, expected);
  EXPECT_EQ(log_.lines.back(), "shut_down");
}

}  // namespace
}  // namespace arbor
