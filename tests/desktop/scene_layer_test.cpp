// The 3D scene's frames in the desktop window. A back-end that draws
// nothing but one colour shows where the host lays its frames: exactly on
// the world's 3D area at the window's zoom, through resizing and full
// screen, and nowhere once they are gone. Needs an X display.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "graphics/palette.h"
#include "host/desktop/desktop_host.h"
#include "host/desktop/scene_layer_view.h"
#include "interp/waits.h"
#include "render3d/scene.h"
#include "support/program_runner.h"
#include "x_client.h"

namespace arbor {
namespace {

constexpr std::uint32_t kLayerRgb = 0x3366CC;

struct Rect {
  int x = 0, y = 0, width = 0, height = 0;
  bool Contains(int px, int py) const { return px >= x && px < x + width && py >= y && py < y + height; }
  bool operator==(const Rect&) const = default;
};

std::string Describe(const Rect& r) {
  return "(" + std::to_string(r.x) + ", " + std::to_string(r.y) + ") " + std::to_string(r.width) + " x " +
         std::to_string(r.height);
}

SceneLayer SolidLayer(const Rect& r) {
  SceneLayer layer{r.x, r.y, r.width, r.height, {}};
  layer.rgba.resize(static_cast<std::size_t>(r.width) * static_cast<std::size_t>(r.height) * 4);
  for (std::size_t i = 0; i < layer.rgba.size(); i += 4) {
    layer.rgba[i] = kLayerRgb >> 16;
    layer.rgba[i + 1] = kLayerRgb >> 8 & 0xFF;
    layer.rgba[i + 2] = kLayerRgb & 0xFF;
    layer.rgba[i + 3] = 0;  // the frame covers what is under it whatever its alpha
  }
  return layer;
}

// The first pixel of the window's rectangle `within` (client pixels) that
// does not show `expected` of it; empty when all do.
std::string FirstWrongPixel(const test::XClient& x, test::XClient::WindowId w, const Rect& within,
                            const std::function<std::uint32_t(int, int)>& expected) {
  const std::vector<std::uint8_t> rgb = x.Capture(w, within.x, within.y, within.width, within.height);
  if (rgb.empty()) return "cannot read the window";
  for (int row = 0; row < within.height; ++row)
    for (int column = 0; column < within.width; ++column) {
      const std::uint8_t* p = &rgb[(static_cast<std::size_t>(row) * within.width + column) * 3];
      const std::uint32_t shown = std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2];
      const int px = within.x + column, py = within.y + row;
      if (shown != expected(px, py)) {
        char text[96];
        std::snprintf(text, sizeof text, "(%d, %d) shows %06X instead of %06X", px, py, shown, expected(px, py));
        return text;
      }
    }
  return "";
}

// The host alone: each frame is drawn where it says, the place it leaves
// is drawn again, and hiding leaves the picture (black here) everywhere.
TEST(SceneLayer, TheHostDrawsItsFramesWhereTheySayAndNowhereElse) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display (DISPLAY)";
  setenv("GDK_BACKEND", "x11", 1);
  test::XClient x;
  ASSERT_TRUE(x);
  DesktopHost host;
  ASSERT_TRUE(host.CreateMainWindow("Layer test"));
  const test::XClient::WindowId w = x.WaitForWindow(getpid(), "Layer test");
  ASSERT_NE(w, 0u);
  const Rect client{0, 0, host.ClientWidth(), host.ClientHeight()};
  // Lets the toolkit draw until the window shows what `expected` says.
  auto settle = [&](const std::function<std::uint32_t(int, int)>& expected) {
    std::string wrong;
    for (int i = 0; i < 100; ++i) {
      host.KeepPainted();
      wrong = FirstWrongPixel(x, w, client, expected);
      if (wrong.empty()) break;
      g_usleep(20000);
    }
    return wrong;
  };
  auto only = [](const Rect& r) {
    return [r](int px, int py) { return r.Contains(px, py) ? kLayerRgb : 0u; };
  };
  const Rect first{30, 20, 100, 60}, moved{90, 50, 120, 70};
  host.ShowSceneLayer(SolidLayer(first));
  EXPECT_EQ(settle(only(first)), "");
  host.ShowSceneLayer(SolidLayer(moved));
  EXPECT_EQ(settle(only(moved)), "");
  // A frame whose pixels fall short of its rectangle is not drawn at all.
  SceneLayer short_frame = SolidLayer(first);
  short_frame.rgba.resize(short_frame.rgba.size() - 4);
  host.ShowSceneLayer(short_frame);
  EXPECT_EQ(settle(only(Rect{})), "");
  host.ShowSceneLayer(SolidLayer(first));
  EXPECT_EQ(settle(only(first)), "");
  host.HideSceneLayer();
  EXPECT_EQ(settle(only(Rect{})), "");
}

// What F12 saves is what the window shows: the frame over the picture.
TEST(SceneLayer, TheSavedPictureHasTheFrameOverIt) {
  cairo_surface_t* picture = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 40, 30);
  cairo_t* cr = cairo_create(picture);
  cairo_set_source_rgb(cr, 1, 0, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  SceneLayerView view;
  const Rect frame{-5, 10, 20, 30};  // partly off the picture
  view.Show(SolidLayer(frame));
  cairo_surface_t* saved = view.Over(picture);
  ASSERT_EQ(cairo_image_surface_get_width(saved), 40);
  ASSERT_EQ(cairo_image_surface_get_height(saved), 30);
  const unsigned char* data = cairo_image_surface_get_data(saved);
  const int stride = cairo_image_surface_get_stride(saved);
  int wrong = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) {
      const std::uint32_t shown = *reinterpret_cast<const std::uint32_t*>(data + y * stride + x * 4) & 0xFFFFFF;
      wrong += shown != (frame.Contains(x, y) ? kLayerRgb : 0xFF0000u);
    }
  EXPECT_EQ(wrong, 0);
  cairo_surface_destroy(saved);
  cairo_surface_destroy(picture);
}

// What the fake back-end has been told, and what the test does on each
// frame it presents.
struct Seen {
  int starts = 0, shutdowns = 0;
  Rect placed;
  std::function<void()> on_frame;
};
Seen* g_seen = nullptr;

class SolidBackend : public RendererOps {
 public:
  bool Start(int, int, bool, BackendAbilities&) override {
    ++g_seen->starts;
    return true;
  }
  void ShutDown() override { ++g_seen->shutdowns; }
  void WindowPlaced(int x, int y, int width, int height) override { g_seen->placed = {x, y, width, height}; }
  void Present() override {
    CurrentHost()->ShowSceneLayer(SolidLayer(g_seen->placed));
    if (g_seen->on_frame) g_seen->on_frame();
  }
};

std::unique_ptr<RendererOps> MakeSolid(int) { return std::make_unique<SolidBackend>(); }

// The whole world red, the 3D area 6 x 4 cells from (2, 1) counted from the
// bottom, and frames until the window closes (or a minute has passed).
constexpr const char* kProgram = R"(function Layer
  do
    FillRectangle
      255
    Area3D
      2
      1
      6
      4
    RepeatLoop
      RepeatCount
        1000
      LoopBody
        WaitCommand
          1
)";

// One state of the window: its client size, the picture area and the 3D
// area at its zoom, and how often the back-end has been started and shut.
struct Place {
  const char* what;
  std::function<void(const test::XClient&, test::XClient::WindowId)> act;
  int width, height;
  Rect picture, layer;
  int starts, shutdowns;
};

// The 480 x 320 world at zoom 1; at 700 x 500 the zoom is 46 / 32 (a
// 690 x 460 picture from (5, 20)); full screen on 1024 x 768 takes whole
// quarters: zoom 2, a 960 x 640 picture from (32, 64).
const Place kPlaces[] = {
    {"the window at the world's size", nullptr, 480, 320, {0, 0, 480, 320}, {64, 160, 192, 128}, 1, 0},
    {"resized", [](const test::XClient& x, test::XClient::WindowId w) { x.Resize(w, 700, 500); }, 700, 500,
     {5, 20, 690, 460}, {97, 250, 276, 184}, 1, 0},
    {"full screen",
     [](const test::XClient& x, test::XClient::WindowId w) {
       x.Focus(w);
       x.Type({{"Alt_L", "Return"}});
     },
     1024, 768, {32, 64, 960, 640}, {160, 384, 384, 256}, 2, 1},
    {"a window again",
     [](const test::XClient& x, test::XClient::WindowId w) {
       x.Focus(w);
       x.Type({{"Alt_L", "Return"}});
     },
     700, 500, {5, 20, 690, 460}, {97, 250, 276, 184}, 3, 2},
};

// Frames a place may take to settle (a frame a tick).
constexpr int kFramesToSettle = 150;

class SceneLayerRun : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display (DISPLAY)";
    setenv("GDK_BACKEND", "x11", 1);
    ASSERT_TRUE(x_);
    g_seen = &seen_;
    SetBackendFactory(MakeSolid);
  }
  void TearDown() override {
    SetBackendFactory(nullptr);
    g_seen = nullptr;
  }

  // What is wrong with the window at `place`; empty when nothing is. Inside
  // the picture (its edge pixels aside), the 3D area shows the layer and
  // the rest the world.
  std::string Wrong(const Place& place) {
    int width = 0, height = 0;
    x_.Size(window_, width, height);
    if (width != place.width || height != place.height)
      return "the window is " + std::to_string(width) + " x " + std::to_string(height);
    if (!(seen_.placed == place.layer)) return "the back-end was placed at " + Describe(seen_.placed);
    if (seen_.starts != place.starts || seen_.shutdowns != place.shutdowns)
      return std::to_string(seen_.starts) + " starts and " + std::to_string(seen_.shutdowns) + " shutdowns";
    const Rect inner{place.picture.x + 1, place.picture.y + 1, place.picture.width - 2, place.picture.height - 2};
    return FirstWrongPixel(x_, window_, inner,
                           [&](int px, int py) { return place.layer.Contains(px, py) ? kLayerRgb : red_; });
  }

  // Called on every frame: acts for the next place, then waits until the
  // window shows it.
  void OnFrame() {
    if (finished_) return;
    if (window_ == 0) window_ = x_.WaitForWindow(getpid(), "Layer");
    const Place& place = kPlaces[step_];
    if (frames_ == 0 && place.act) place.act(x_, window_);
    const std::string wrong = Wrong(place);
    if (!wrong.empty() && ++frames_ < kFramesToSettle) return;
    EXPECT_EQ(wrong, "") << place.what;
    frames_ = 0;
    if (!wrong.empty() || ++step_ == std::size(kPlaces)) {
      finished_ = true;
      x_.RequestClose(window_);
    }
  }

  test::XClient x_;
  test::XClient::WindowId window_ = 0;
  Seen seen_;
  std::size_t step_ = 0;
  int frames_ = 0;
  bool finished_ = false;
  const std::uint32_t red_ = ScreenPixel(StandardPalette()[ColourToIndex(255)]);
};

TEST_F(SceneLayerRun, TheLayerCoversTheAreaThroughResizingAndFullScreen) {
  seen_.on_frame = [this] { OnFrame(); };
  DesktopHost host;
  test::RunSetup setup;
  setup.host = &host;
  test::ProgramRun run(kProgram, setup);
  ASSERT_TRUE(run.ok()) << run.error();
  EXPECT_TRUE(finished_) << "the program ended at " << kPlaces[step_].what;
  EXPECT_EQ(seen_.starts, seen_.shutdowns) << "the output is released at the end";
}

}  // namespace
}  // namespace arbor
