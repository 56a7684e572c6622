// The screen: zoom and output size for window sizes, composition of the
// background, icons and shadows, incremental recomposition, and what is sent
// to the window.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "graphics/map.h"
#include "graphics/palette.h"
#include "graphics/screen.h"
#include "host/headless/headless_host.h"
#include "interp/waits.h"
#include "startup/runtime.h"
#include "support/program_runner.h"

namespace arbor {
namespace {

// Remembers the rectangles the screen sends.
class RecordingHost : public HeadlessHost {
 public:
  std::vector<PictureRect> sent;
  void ShowPicture(const PictureFrame& frame, std::span<const PictureRect> rects) override {
    sent.insert(sent.end(), rects.begin(), rects.end());
    HeadlessHost::ShowPicture(frame, rects);
  }
};

Icon FilledIcon(std::uint8_t colour) {
  Icon icon = NewIcon();
  std::span<std::uint8_t> pixels = WritablePixels(icon);
  std::fill(pixels.begin(), pixels.end(), colour);
  return icon;
}

class ScreenTest : public testing::Test {
 protected:
  // A main map of width x height cells of the given icon, shown in a window.
  void Show(int width, int height, const Icon& icon = Icon()) {
    Map map = MakeMap(width, height);
    for (int i = 0; i < width * height; ++i) map->Cells()[i].icon = icon;
    runtime_.values.maps.Push(map);
    SetHost(&host_);
    host_.CreateMainWindow("screen");
    SetMainMap();
    g_screen.window_ready = true;
    host_.SetClientSize(g_screen.BufferWidth, g_screen.BufferHeight);
    LayoutPictureArea();
  }
  Map& MainMap() { return runtime_.values.maps[0]; }
  std::uint8_t Composed(int x, int y) { return *g_screen.ComposedAt(x, y); }
  // The client pixel at (x, y) from the top.
  std::uint32_t Shown(int x, int y) { return host_.ClientPixels()[static_cast<std::size_t>(y) * host_.ClientWidth() + x]; }
  static std::uint32_t Colour(std::uint8_t index) { return ScreenPixel(StandardPalette()[index]); }

  Runtime runtime_;
  RecordingHost host_;
};

TEST_F(ScreenTest, ZoomFollowsTheClientArea) {
  struct Case {
    int client_width, client_height;
    double zoom;
    int output_width, output_height, offset_x, offset_y;
    bool scaled, halved;
  } cases[] = {
      {640, 480, 1.0, 640, 480, 0, 0, false, false},
      {1284, 964, 2.0, 1280, 960, 2, 2, true, false},
      {700, 500, 1.03125, 660, 495, 20, 2, true, false},  // min(704 / 640, 504 / 480) = 1.05, in 32nds
      {316, 236, 0.5, 320, 240, -2, -2, true, true},     // 320 / 640: exactly half
      {10, 10, 1.0 / 32, 20, 15, -5, -2, true, false},   // never below 1/32
      {636, 2000, 1.0, 640, 480, -2, 760, false, false},  // 4 pixels may be cut off
  };
  Show(20, 15);
  for (const Case& c : cases) {
    host_.SetClientSize(c.client_width, c.client_height);
    LayoutPictureArea();
    const ScreenState& s = g_screen;
    SCOPED_TRACE(testing::Message() << c.client_width << " x " << c.client_height);
    EXPECT_DOUBLE_EQ(s.ZoomFactor, c.zoom);
    EXPECT_EQ(s.OutputWidth, c.output_width);
    EXPECT_EQ(s.OutputHeight, c.output_height);
    EXPECT_EQ(s.OutputStride % 4, 0);
    EXPECT_EQ(s.OffsetX, c.offset_x);
    EXPECT_EQ(s.OffsetY, c.offset_y);
    EXPECT_EQ(s.Scaled, c.scaled);
    EXPECT_EQ(s.Halved, c.halved);
  }
}

TEST_F(ScreenTest, IconsCoverTheBackgroundByTheirClass) {
  Icon see_through = NewIcon();  // Transparent everywhere but two pixels
  std::span<std::uint8_t> pixels = WritablePixels(see_through);
  pixels[0] = kShadow;
  pixels[1] = 50;
  Show(20, 15, FilledIcon(7));  // 640 x 480: a window of that size shows it unscaled
  MainMap()->At(0, 0).icon = see_through;
  MainMap()->At(1, 0).icon = Icon();  // the empty icon: all background
  std::fill(g_screen.BackgroundLayer.begin(), g_screen.BackgroundLayer.end(), 100);
  MarkAllDirty();
  Refresh();
  EXPECT_EQ(Composed(0, 0), DarkerShade()[100]);  // shadow darkens the background
  EXPECT_EQ(Composed(1, 0), 50);
  EXPECT_EQ(Composed(2, 0), 100);                 // transparent shows it
  EXPECT_EQ(Composed(40, 5), 100);
  EXPECT_EQ(Composed(70, 5), 7);                  // opaque icons hide it
  EXPECT_EQ(Composed(10, 40), 7);
  // The window shows the composed picture, row 0 at the bottom.
  EXPECT_EQ(Shown(1, 479), Colour(50));
  EXPECT_EQ(Shown(70, 479), Colour(7));
}

TEST_F(ScreenTest, OnlyDirtyCellsAreComposedAndSent) {
  Show(20, 15);
  Refresh();
  host_.sent.clear();
  std::fill(g_screen.BackgroundLayer.begin(), g_screen.BackgroundLayer.end(), 60);
  MarkDirtyPixels(40, 470, 41, 470);  // inside cell (1, 14)
  Refresh();
  EXPECT_EQ(Composed(40, 470), 60);
  EXPECT_EQ(Composed(0, 0), kBlack);  // not marked: as it was
  ASSERT_EQ(host_.sent.size(), 1u);
  EXPECT_EQ(host_.sent[0].x, 32);
  EXPECT_EQ(host_.sent[0].y, 0);  // the top row of cells
  EXPECT_EQ(host_.sent[0].width, 32);
  EXPECT_EQ(host_.sent[0].height, 32);
  host_.sent.clear();
  EXPECT_EQ(g_screen.DirtyCount, 0);
  Refresh();  // nothing changed: nothing sent
  EXPECT_TRUE(host_.sent.empty());
  MarkDirtyPixels(-100, -100, 5000, 5000);  // clipped to the map
  EXPECT_TRUE(std::all_of(g_screen.DirtyCells.begin(), g_screen.DirtyCells.end(), [](std::uint8_t d) { return d; }));
  EXPECT_EQ(g_screen.DirtyCount, 20 * 15);
  Refresh();
  EXPECT_EQ(g_screen.DirtyCount, 0);
}

// Changes far apart go to the window as separate rectangles, not as the
// box around them; a block of dirty cells goes as one rectangle.
TEST_F(ScreenTest, SpreadChangesAreSentApart) {
  Show(20, 15);
  Refresh();
  host_.sent.clear();
  MarkDirtyPixels(0, 0, 0, 0);        // cell (0, 0): the bottom left corner
  MarkDirtyPixels(600, 460, 639, 479);  // cell (18..19, 14): the top right
  MarkDirtyPixels(320, 200, 383, 263);  // cells (10..11, 6..8)
  Refresh();
  std::sort(host_.sent.begin(), host_.sent.end(), [](const PictureRect& a, const PictureRect& b) { return a.y < b.y; });
  const std::vector<PictureRect> expected = {{576, 0, 64, 32}, {320, 192, 64, 96}, {0, 448, 32, 32}};
  EXPECT_EQ(host_.sent, expected);
  MarkAllDirty();  // more than a list holds: the whole picture at once
  host_.sent.clear();
  Refresh();
  EXPECT_EQ(host_.sent, std::vector<PictureRect>({{0, 0, 640, 480}}));
}

// In full screen the window keeps its size: a map of half the size comes
// out at twice the zoom, in an output of the same size, through new tables.
TEST_F(ScreenTest, ANewMapInFullScreenScalesToTheSameOutput) {
  Show(20, 16);
  host_.SetFullScreen(true);
  host_.SetClientSize(640, 512);
  LayoutPictureArea();
  ASSERT_DOUBLE_EQ(g_screen.ZoomFactor, 1.0);
  MainMap() = MakeMap(10, 8);
  SetMainMap();
  ASSERT_DOUBLE_EQ(g_screen.ZoomFactor, 2.0);
  ASSERT_EQ(g_screen.OutputWidth, 640);
  *g_screen.BackgroundAt(300, 0) = kWhite;  // the bottom right corner of the picture
  MarkAllDirty();
  Refresh();
  EXPECT_EQ(Shown(601, 511), Colour(kWhite));
  EXPECT_EQ(Shown(100, 100), Colour(kBlack));
}

TEST_F(ScreenTest, HalfSizeOutputAveragesColours) {
  Show(2, 2);
  host_.SetClientSize(28, 28);  // (28 + 4) / 64 = 0.5
  LayoutPictureArea();
  ASSERT_TRUE(g_screen.Halved);
  // Columns alternate between two colours: each output pixel mixes them.
  for (int y = 0; y < g_screen.BufferHeight; ++y)
    for (int x = 0; x < g_screen.BufferWidth; ++x) *g_screen.BackgroundAt(x, y) = x % 2 ? kWhite : kBlack;
  MarkAllDirty();
  Refresh();
  const PaletteEntry& w = StandardPalette()[kWhite];
  const PaletteEntry& b = StandardPalette()[kBlack];
  const std::uint32_t mixed =
      ScreenPixel((w.red * 2 + b.red * 2) / 4, (w.green * 2 + b.green * 2) / 4, (w.blue * 2 + b.blue * 2) / 4);
  EXPECT_EQ(Shown(0, 0), mixed);
  EXPECT_EQ(Shown(27, 27), mixed);
}

TEST_F(ScreenTest, AssigningTheMainMapResizesTheScreen) {
  Show(3, 2);
  EXPECT_DOUBLE_EQ(g_screen.ZoomFactor, 1.03125);  // (96 + 4) / 96, in 32nds: small maps grow a little
  *g_screen.BackgroundAt(5, 5) = 9;
  MainMap() = MakeMap(3, 2);
  SetMainMap();
  EXPECT_EQ(*g_screen.BackgroundAt(5, 5), 9);  // same size: the background stays
  MainMap() = MakeMap(5, 4);
  SetMainMap();
  EXPECT_EQ(g_screen.BufferWidth, 160);
  EXPECT_EQ(g_screen.BufferHeight, 128);
  EXPECT_EQ(*g_screen.BackgroundAt(5, 5), kBlack);  // new size: black
  EXPECT_EQ(host_.ClientWidth(), 160);
  EXPECT_EQ(host_.ClientHeight(), 128);
}

}  // namespace
}  // namespace arbor

namespace arbor {
namespace {

// A loop that draws all the time shows its picture on every tick after the
// first one it sees, not only on every fourth; a wait shows it at once.
TEST(ScreenRefresh, LoopsShowEveryTickAndWaitsAtOnce) {
  constexpr const char* kBusy = R"(function main
  NumberVariable i = 0
  do
    RepeatLoop
      RepeatCount
        1000
      LoopBody
        NumberVariable i
          Add
            NumberVariable i
            1
        DrawPoint
          255
          1
          1
          1
)";
  test::ProgramRun busy(kBusy);
  ASSERT_TRUE(busy.ok()) << busy.error();
  // 1000 rounds look at the messages 20 times, a tick each time.
  EXPECT_GE(busy.host().PictureUpdates(), 18);

  test::ProgramRun waiting(R"(function main
  do
    DrawPoint
      255
      1
      1
      1
    WaitCommand
      0
)");
  ASSERT_TRUE(waiting.ok()) << waiting.error();
  EXPECT_GE(waiting.host().PictureUpdates(), 2);  // the whole picture at the start, then the point
}

}  // namespace
}  // namespace arbor
