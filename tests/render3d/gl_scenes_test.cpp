// Whole scenes drawn by the GL back-end (Mesa's llvmpipe, one thread, no
// display) and taken as headless screenshots, compared with the reference
// pictures in gl_golden/: at most 1% of the pixels may differ by more than
// 8 levels in a channel. ARBOR_UPDATE_GOLDEN=1 writes the references anew
// (look at them before committing). The same scenes through the recording
// back-end say where each object went; the GL picture must show something
// there.
#include <gtest/gtest.h>
#include <png.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "render3d/matrix.h"
#include "support/fixtures.h"
#include "support/run_arbor.h"

namespace arbor {
namespace {

struct Image {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;
  std::array<int, 3> At(int x, int y) const {
    const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 3;
    return {rgb[i], rgb[i + 1], rgb[i + 2]};
  }
};

bool ReadPng(const std::string& path, Image& image) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path.c_str())) return false;
  png.format = PNG_FORMAT_RGB;
  image.width = static_cast<int>(png.width);
  image.height = static_cast<int>(png.height);
  image.rgb.resize(PNG_IMAGE_SIZE(png));
  return png_image_finish_read(&png, nullptr, image.rgb.data(), 0, nullptr) != 0;
}

void WritePng(const std::string& path, const Image& image) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(image.width);
  png.height = static_cast<png_uint_32>(image.height);
  png.format = PNG_FORMAT_RGB;
  png_image_write_to_file(&png, path.c_str(), 0, image.rgb.data(), 0, nullptr);
}

// Pixels off by more than 8 levels in any channel.
int DifferentPixels(const Image& a, const Image& b) {
  int count = 0;
  for (std::size_t i = 0; i + 2 < a.rgb.size() && i + 2 < b.rgb.size(); i += 3) {
    int most = 0;
    for (int c = 0; c < 3; ++c) most = std::max(most, std::abs(a.rgb[i + c] - b.rgb[i + c]));
    count += most > 8;
  }
  return count;
}

// The 3D area over the left two thirds of the default world, and one frame.
const std::string kShow = R"(    Area3D
      0
      0
      10
      8
    Render3D
)";

std::string Program(const std::string& body) {
  return "global\n  NumberVariable o = 0\n\nfunction main\n  do\n" + body + kShow;
}

const std::string kCube = R"(    NumberVariable o
      NewCube3D
    RotateY3D
      0.6
    RotateX3D
      0.4
)";

// A picture of two yellow and two blue tiles, painted on the screen (by
// corners) and shown by the wait, so that it can be cut from there.
const std::string kChecker = R"(    FillRectangle
      16711680
      0
      0
      2
      2
    FillRectangle
      65535
      0
      0
      1
      1
    FillRectangle
      65535
      1
      1
      2
      2
    WaitCommand
      1
)";

// The checker as a picture operand.
const std::string kCheckerPicture = R"(        PictureFromScreen
          0
          0
          2
          2
)";

// The cube casting a shadow on a floor.
const std::string kShadows = kCube + R"(    ShadowLength3D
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
)";

struct Scene {
  const char* name;
  std::string body;
};

const Scene kScenes[] = {
    {"lit", kCube + R"(    Colour3D
      255
    PositionX3D
      -0.9
    PositionZ3D
      2
    NumberVariable o
      NewSphere3D
    Colour3D
      65280
    Specular3D
      16777215
    Power3D
      20
    PositionX3D
      1
    PositionZ3D
      2
)"},
    {"textured", kChecker + kCube + R"(    Texture3D
      PictureFromScreen
        0
        0
        2
        2
)"},
    {"fog", R"(    BackColour3D
      8421504
    FogMode3D
      0
    FogStart3D
      2
    FogEnd3D
      14
)" + kCube + R"(    PositionX3D
      -1
    NumberVariable o
      NewCube3D
    PositionZ3D
      5
    PositionX3D
      1
    NumberVariable o
      NewCube3D
    PositionZ3D
      10
    PositionX3D
      3
)"},
    {"blending", kCube + R"(    Colour3D
      255
    PositionZ3D
      2
    NumberVariable o
      NewSquare3D
    Colour3D
      2147548928
    Blend3D
      54
    PositionZ3D
      0.5
    PositionX3D
      0.3
    NumberVariable o
      NewSquare3D
    Colour3D
      2164195328
    Blend3D
      11
    PositionZ3D
      0
    PositionX3D
      -0.4
    PositionY3D
      -0.2
)"},
    {"shadows", kShadows},
    // The camera low over the floor inside the shadow, looking back: the
    // shadow's sides reach behind it.
    {"shadows_near", kShadows + R"(    CurrentObject3D
      1
    PositionY3D
      -0.9
    PositionZ3D
      0.9
    RotateX3D
      0.2
    RotateY3D
      3
)"},
    {"screen", kChecker + kCube + R"(    PositionZ3D
      3
    NumberVariable o
      ScreenPicture3D
)" + kCheckerPicture + R"(    PositionX3D
      -0.3
    PositionY3D
      0.25
    NumberVariable o
      ScreenPictureAdd3D
)" + kCheckerPicture + R"(    PositionX3D
      0.3
    PositionY3D
      -0.25
)"},
};

class GlScenes : public ::testing::Test {
 protected:
  // Runs a program headless; its screenshot, or an empty image.
  Image Shot(const std::string& source, const std::vector<std::string>& environment = {},
             const std::vector<std::string>& extra = {}) {
    const std::string program = dir_.Write("scene.arb", std::vector<std::uint8_t>(source.begin(), source.end()));
    const std::string png = dir_.Path() + "/shot.png";
    std::remove(png.c_str());
    std::vector<std::string> args{"run", program, "--headless", "--ticks", "3", "--screenshot", png};
    args.insert(args.end(), extra.begin(), extra.end());
    std::vector<std::string> env{"LP_NUM_THREADS=1"};
    env.insert(env.end(), environment.begin(), environment.end());
    last_ = test::RunArbor(args, env);
    Image image;
    EXPECT_EQ(last_.exit_code, 0) << last_.err;
    EXPECT_TRUE(ReadPng(png, image)) << last_.err;
    return image;
  }

  std::vector<std::string> RenderLog(const std::string& source) {
    const std::string log = dir_.Path() + "/render.log";
    Shot(source, {}, {"--render-log", log});
    std::ifstream in(log);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  void ExpectLikeReference(const std::string& name, const Image& shown) {
    const std::string path = std::string(ARBOR_SOURCE_DIR) + "/tests/render3d/gl_golden/" + name + ".png";
    if (const char* update = std::getenv("ARBOR_UPDATE_GOLDEN"); update && std::string(update) == "1")
      WritePng(path, shown);
    Image reference;
    ASSERT_TRUE(ReadPng(path, reference)) << "no reference picture " << path;
    ASSERT_EQ(reference.width, shown.width);
    ASSERT_EQ(reference.height, shown.height);
    const int off = DifferentPixels(reference, shown);
    EXPECT_LE(off, reference.width * reference.height / 100) << "scene " << name << " looks different";
  }

  test::TempDir dir_;
  test::RunResult last_;
};

TEST_F(GlScenes, LookAsTheirReferences) {
  for (const Scene& scene : kScenes) {
    SCOPED_TRACE(scene.name);
    const Image shown = Shot(Program(scene.body));
    EXPECT_EQ(last_.err, "");
    ExpectLikeReference(scene.name, shown);
  }
}

// Row-vector matrices as the log prints them ("projection a b c d | e ...").
Matrix4 LoggedMatrix(const std::string& line) {
  std::istringstream in(line.substr(line.find(' ') + 1));
  Matrix4 m;
  std::string word;
  int i = 0;
  while (in >> word && i < 16)
    if (word != "|") m.m[static_cast<std::size_t>(i++)] = std::stof(word);
  return m;
}

// Every object the recording back-end was asked to draw shows in the GL
// picture where the logged matrices put its centre, when that lies in the
// area (something other than the background is there).
TEST_F(GlScenes, ObjectsShowWhereTheRecordingPutsThem) {
  for (const Scene& scene : kScenes) {
    if (std::string(scene.name) == "screen" || std::string(scene.name) == "fog") continue;
    SCOPED_TRACE(scene.name);
    const Image shown = Shot(Program(scene.body));
    Matrix4 projection, view;
    int x = 0, y = 0, w = 0, h = 0, drawn = 0;
    for (const std::string& line : RenderLog(Program(scene.body))) {
      if (line.rfind("projection", 0) == 0) projection = LoggedMatrix(line);
      if (line.rfind("view", 0) == 0) view = LoggedMatrix(line);
      if (line.rfind("window_placed", 0) == 0) std::istringstream(line.substr(14)) >> x >> y >> w >> h;
      if (line.rfind("draw ", 0) != 0) continue;
      const std::string at = line.substr(line.find(" at ") + 4);
      Vec3f p{};
      ASSERT_EQ(std::sscanf(at.c_str(), "%f,%f,%f", &p.x, &p.y, &p.z), 3) << line;
      const Vec3f v = TransformPoint(p, view);
      const float cx = v.x * projection.At(0, 0), cy = v.y * projection.At(1, 1);
      const float cw = v.z * projection.At(2, 3) + projection.At(3, 3);
      ASSERT_GT(cw, 0) << line;
      const int px = x + static_cast<int>((cx / cw + 1) / 2 * static_cast<float>(w));
      const int py = y + static_cast<int>((1 - cy / cw) / 2 * static_cast<float>(h));
      // A centre outside the area (a floor's, below the view) says nothing.
      if (px < x || py < y || px >= x + w || py >= y + h) continue;
      EXPECT_NE(shown.At(px, py), (std::array<int, 3>{0, 0, 0})) << line << " at pixel " << px << "," << py;
      ++drawn;
    }
    EXPECT_GT(drawn, 0);
  }
}

// Lights stay where they are in the world when the camera turns after they
// were sent (GL keeps them as the view was then).
TEST_F(GlScenes, LightsStayPutWhenTheCameraTurns) {
  const std::string turn = R"(    CurrentObject3D
      1
    RotateY3D
      0.5
    PositionX3D
      1
)";
  const Image turned_first = Shot("global\n  NumberVariable o = 0\n\nfunction main\n  do\n" + kScenes[0].body +
                                  turn + kShow);
  const Image turned_later = Shot(Program(kScenes[0].body) + turn + "    Render3D\n");
  EXPECT_LE(DifferentPixels(turned_first, turned_later), turned_first.width * turned_first.height / 100);
}

// A mesh changed in place after it was drawn is drawn as changed (GL keeps
// a copy of the arrays it has drawn).
TEST_F(GlScenes, MeshChangedAfterAFrameIsDrawnAnew) {
  const std::string change = "    TurnInsideOut3D\n";
  const Image plain = Shot(Program(kCube));
  const Image changed_first = Shot("global\n  NumberVariable o = 0\n\nfunction main\n  do\n" + kCube + change + kShow);
  const Image changed_later = Shot(Program(kCube) + change + "    Render3D\n");
  const int pixels = plain.width * plain.height;
  EXPECT_GT(DifferentPixels(plain, changed_first), pixels / 100);
  EXPECT_LE(DifferentPixels(changed_first, changed_later), pixels / 100);
}

// Background -2 keeps the last frame's colours: a cube moved after such a
// frame leaves the first picture of it in place.
TEST_F(GlScenes, BackgroundMinusTwoKeepsTheLastFrame) {
  const std::string cube = kCube + "    PositionX3D\n      -1\n";
  const Image first = Shot(Program(cube));
  const Image trail = Shot(Program(cube) + "    BackColour3D\n      -2\n    PositionX3D\n      1\n    Render3D\n");
  int lost = 0, covered = 0;
  for (int y = 0; y < first.height; ++y)
    for (int x = 0; x < first.width; ++x)
      if (first.At(x, y) != trail.At(x, y)) {
        lost += trail.At(x, y) == std::array<int, 3>{0, 0, 0};
        covered += first.At(x, y) == std::array<int, 3>{0, 0, 0};
      }
  EXPECT_EQ(lost, 0);
  EXPECT_GT(covered, 1000);  // the second cube is there too
}

// A program asking for any back-end sees its scene drawn by GL, the same.
TEST_F(GlScenes, EveryCodeDrawsThroughGl) {
  for (int code : {1, 2, 4, 5, 6, 7, 8}) {
    SCOPED_TRACE(code);
    const std::string ask = "    Interface3D\n      " + std::to_string(code) + "\n";
    ExpectLikeReference("lit", Shot(Program(ask + kScenes[0].body)));
  }
}

// Without a usable GL, or without the module that brings it, the back-end
// does not start: one line says so, and the program runs on without 3D (the
// area shows the world under it).
TEST_F(GlScenes, NoGlLeavesThe3DOutAndTheProgramRunsOn) {
  const std::string source = Program(kScenes[0].body) + R"(    ConsoleMode
      True
    ConsoleWrite
      "still here\n"
)";
  const Image with_gl = Shot(source);
  // Modules from a directory that has all but the GL one.
  const std::string modules = dir_.Path() + "/modules";
  std::filesystem::create_directory(modules);
  const std::filesystem::path built = std::filesystem::path(ARBOR_TEST_BINARY).parent_path();
  std::filesystem::create_symlink(built / "arbor-print.so", modules + "/arbor-print.so");
  struct Case {
    const char* environment;
    const char* says;
  } cases[] = {
      {"ARBOR_NO_GL=1", "arbor: no 3D: ARBOR_NO_GL is set"},
      {"ARBOR_NO_GL=0", nullptr},
      {nullptr, "arbor: no 3D: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.environment ? c.environment : "no GL module");
    const Image shown = Shot(source, {c.environment ? c.environment : "ARBOR_MODULES=" + modules});
    EXPECT_EQ(last_.out, "still here\n");
    const int area_x = 100, area_y = shown.height - 100;
    if (!c.says) {
      EXPECT_EQ(last_.err, "");
      EXPECT_EQ(shown.At(area_x, area_y), with_gl.At(area_x, area_y));
      continue;
    }
    EXPECT_NE(last_.err.find(c.says), std::string::npos) << last_.err;
    EXPECT_NE(shown.At(area_x, area_y), with_gl.At(area_x, area_y));
  }
}

}  // namespace
}  // namespace arbor
