// Drawing into the background: pen dots, lines, rectangles, fills, circles,
// triangles, balls, pictures and text; clipping and the cells marked for
// composing; the screen's numbers, pictures and icons; the commands with
// their operands and defaults.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "graphics/drawing.h"
#include "graphics/map.h"
#include "graphics/palette.h"
#include "graphics/screen.h"
#include "host/fonts/text_render.h"
#include "host/headless/headless_host.h"
#include "interp/waits.h"
#include "startup/runtime.h"
#include "support/program_runner.h"

namespace arbor {
namespace {

constexpr PaletteIndex kPen = 20;
constexpr PaletteIndex kPaper = kBlack;

// A main map of 4 x 4 cells: a 128 x 128 background of black, no cell
// marked.
class DrawingTest : public testing::Test {
 protected:
  void SetUp() override {
    runtime_.values.maps.Push(MakeMap(4, 4));
    SetHost(&host_);
    SetMainMap();
    std::fill(g_screen.BackgroundLayer.begin(), g_screen.BackgroundLayer.end(), kPaper);
    ClearDirty();
  }
  void TearDown() override { SetHost(nullptr); }

  static void ClearDirty() { std::fill(g_screen.DirtyCells.begin(), g_screen.DirtyCells.end(), 0); }
  static PaletteIndex At(std::int64_t x, std::int64_t y) { return *g_screen.BackgroundAt(x, y); }
  static int Count(PaletteIndex colour = kPen) {
    return static_cast<int>(std::count(g_screen.BackgroundLayer.begin(), g_screen.BackgroundLayer.end(), colour));
  }
  // The bounding box of the pen-coloured pixels.
  static PixelRect Box() {
    PixelRect r{INT64_MAX, INT64_MAX, INT64_MIN, INT64_MIN};
    for (std::int64_t y = 0; y < g_screen.BufferHeight; ++y)
      for (std::int64_t x = 0; x < g_screen.BufferWidth; ++x)
        if (At(x, y) == kPen) r = {std::min(r.x1, x), std::min(r.y1, y), std::max(r.x2, x), std::max(r.y2, y)};
    return r;
  }
  static std::vector<int> DirtyCells() {
    std::vector<int> cells;
    for (std::size_t i = 0; i < g_screen.DirtyCells.size(); ++i)
      if (g_screen.DirtyCells[i]) cells.push_back(static_cast<int>(i));
    return cells;
  }
  void Reset() {
    std::fill(g_screen.BackgroundLayer.begin(), g_screen.BackgroundLayer.end(), kPaper);
    ClearDirty();
  }

  Runtime runtime_;
  HeadlessHost host_;
};

void ExpectBox(const PixelRect& r, std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2,
               const std::string& what) {
  EXPECT_EQ(r.x1, x1) << what;
  EXPECT_EQ(r.y1, y1) << what;
  EXPECT_EQ(r.x2, x2) << what;
  EXPECT_EQ(r.y2, y2) << what;
}

TEST_F(DrawingTest, PenDotsByWidth) {
  // Pixels of the fixed patterns; each spans -(w - 1) / 2 to w / 2 both ways.
  const int counts[] = {0, 1, 4, 9, 12, 21, 32, 37, 52, 69};
  for (int w = 0; w <= 9; ++w) {
    Reset();
    DrawPenDot(60, 60, w, kPen);
    EXPECT_EQ(Count(), counts[w]) << "width " << w;
    if (w > 0) ExpectBox(Box(), 60 - (w - 1) / 2, 60 - (w - 1) / 2, 60 + w / 2, 60 + w / 2, "width " + std::to_string(w));
  }
  // Negative widths draw nothing either.
  Reset();
  DrawPenDot(60, 60, -5, kPen);
  EXPECT_EQ(Count(), 0);
  EXPECT_TRUE(DirtyCells().empty());
  // From 10 on a disc: the square's corners stay empty.
  Reset();
  DrawPenDot(60, 60, 10, kPen);
  ExpectBox(Box(), 56, 56, 65, 65, "disc 10");
  EXPECT_EQ(At(56, 56), kPaper);
  EXPECT_EQ(At(60, 56), kPen);
  // Huge widths are limited and clipped: the whole buffer, quickly.
  Reset();
  DrawPenDot(64, 64, 1000000, kPen);
  EXPECT_EQ(Count(), 128 * 128);
}

TEST_F(DrawingTest, PenDotsAreClippedAndMarkTheirCells) {
  DrawPenDot(0, 0, 9, kPen);  // only the quadrant inside
  ExpectBox(Box(), 0, 0, 4, 4, "corner");
  EXPECT_EQ(DirtyCells(), std::vector<int>{0});
  Reset();
  DrawPenDot(32, 32, 2, kPen);  // cells are 32 pixels: one cell
  EXPECT_EQ(DirtyCells(), std::vector<int>{5});
  Reset();
  DrawPenDot(31, 31, 3, kPen);  // across four cells
  EXPECT_EQ(DirtyCells(), (std::vector<int>{0, 1, 4, 5}));
  Reset();
  DrawPenDot(-kCoordinateLimit, kCoordinateLimit, kMaxPenWidth, kPen);
  EXPECT_EQ(Count(), 0);
  EXPECT_TRUE(DirtyCells().empty());
}

TEST_F(DrawingTest, Lines) {
  struct Case {
    std::int64_t x1, y1, x2, y2;
    int width;
    int pixels;
    PixelRect box;
  } cases[] = {
      {10, 10, 20, 10, 1, 11, {10, 10, 20, 10}},
      {20, 10, 10, 10, 1, 11, {10, 10, 20, 10}},
      {10, 10, 20, 20, 1, 11, {10, 10, 20, 20}},  // one pixel per step on the diagonal
      {10, 10, 10, 30, 3, 3 * 21 + 2 * 3, {9, 9, 11, 31}},  // band of three, the end dots reach one further
      // Width 4: the band covers -1 to 2, the end dots reach one before
      // and two past the ends along the line.
      {10, 10, 20, 10, 4, 4 * 11 + 2 + 6, {9, 9, 22, 12}},
      {50, 50, 50, 50, 0, 0, {INT64_MAX, INT64_MAX, INT64_MIN, INT64_MIN}},
      // Ends far outside: only the part on the screen is stepped.
      {-kCoordinateLimit, 5, kCoordinateLimit, 5, 1, 128, {0, 5, 127, 5}},
  };
  for (const Case& c : cases) {
    Reset();
    DrawThickLine(c.x1, c.y1, c.x2, c.y2, c.width, kPen);
    const std::string what = std::to_string(c.x1) + "," + std::to_string(c.y1) + " w" + std::to_string(c.width);
    EXPECT_EQ(Count(), c.pixels) << what;
    ExpectBox(Box(), c.box.x1, c.box.y1, c.box.x2, c.box.y2, what);
  }
  // A steep line is continuous: one pixel in every row.
  Reset();
  DrawThickLine(3, 0, 9, 100, 1, kPen);
  for (int y = 0; y <= 100; ++y) {
    int in_row = 0;
    for (int x = 0; x < 128; ++x) in_row += At(x, y) == kPen;
    EXPECT_EQ(in_row, 1) << "row " << y;
  }
}

TEST_F(DrawingTest, Rectangles) {
  DrawRectangleOutline(20, 15, 10, 10, 1, kPen);  // corners in any order
  EXPECT_EQ(Count(), 2 * 11 + 2 * 4);
  ExpectBox(Box(), 10, 10, 20, 15, "outline");
  EXPECT_EQ(At(15, 12), kPaper);

  struct Case {
    std::int64_t x1, y1, x2, y2;
    int pixels;
  } fills[] = {
      {2, 3, 5, 7, 3 * 4},  // columns x1 to x2 - 1, rows y1 to y2 - 1
      {5, 7, 2, 3, 3 * 4},  // sorted
      {-5, -5, 3, 2, 3 * 2},
      {100, 120, 1000, 1000, 28 * 8},
      {4, 4, 4, 9, 0},
      {-kCoordinateLimit, -kCoordinateLimit, kCoordinateLimit, kCoordinateLimit, 128 * 128},
  };
  for (const Case& c : fills) {
    Reset();
    FillRectangle(c.x1, c.y1, c.x2, c.y2, kPen);
    EXPECT_EQ(Count(), c.pixels) << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
  }
}

TEST_F(DrawingTest, FloodFill) {
  // A closed outline: filling inside stops at it, 4-connected.
  DrawRectangleOutline(10, 10, 40, 50, 1, 30);
  DrawThickLine(10, 10, 40, 50, 1, 30);  // a diagonal splits it in two
  ClearDirty();
  FloodFill(20, 45, kPen);
  const int inside = Count();
  EXPECT_GT(inside, 100);
  const PixelRect box = Box();
  EXPECT_GE(box.x1, 11);
  EXPECT_LE(box.x2, 39);
  EXPECT_LE(box.y2, 49);
  EXPECT_EQ(At(35, 15), kPaper);  // the other half
  EXPECT_FALSE(DirtyCells().empty());

  // Filling with the colour already there, or outside, changes nothing.
  ClearDirty();
  FloodFill(20, 45, kPen);
  FloodFill(-1, 5, 7);
  FloodFill(5, 128, 7);
  EXPECT_EQ(Count(), inside);
  EXPECT_EQ(Count(7), 0);
  EXPECT_TRUE(DirtyCells().empty());

  // The whole screen in a maze of rows: no recursion to run out of.
  Reset();
  for (int y = 1; y < 128; y += 2) DrawThickLine(y % 4 == 1 ? 0 : 1, y, y % 4 == 1 ? 126 : 127, y, 1, 30);
  FloodFill(0, 0, kPen);
  EXPECT_EQ(Count() + Count(30), 128 * 128);
}

TEST_F(DrawingTest, CirclesAndTriangles) {
  DrawCircleOutline(64, 64, 20, 1, kPen);
  ExpectBox(Box(), 44, 44, 84, 84, "ring");
  EXPECT_EQ(At(64, 64), kPaper);
  EXPECT_EQ(At(84, 64), kPen);
  EXPECT_EQ(At(64, 44), kPen);
  // The ring is closed: a fill from the centre stays inside it.
  FloodFill(64, 64, 7);
  EXPECT_EQ(At(0, 0), kPaper);
  EXPECT_GT(Count(7), 1000);
  Reset();
  DrawCircleOutline(64, 64, kCoordinateLimit, 3, kPen);  // far away: rows on screen only
  EXPECT_EQ(Count(), 0);

  Reset();
  FillTriangle(0, 0, 10, 0, 0, 10, kPen);
  EXPECT_EQ(Count(), 66);  // rows of 11, 10, ... 1
  Reset();
  FillTriangle(-kCoordinateLimit, -kCoordinateLimit, kCoordinateLimit, -kCoordinateLimit, 0, kCoordinateLimit, kPen);
  EXPECT_EQ(Count(), 128 * 128);
}

TEST_F(DrawingTest, ShadedBallUsesTheShadesOfItsHue) {
  const PaletteIndex colour = 2 + 6 * 22 + 2;  // a shade of blue
  DrawShadedBall(64, 64, 60, colour);
  int drawn = 0;
  for (PaletteIndex shade = 2 + 6 * 22; shade < 2 + 6 * 23; ++shade) drawn += Count(shade);
  EXPECT_EQ(drawn, 128 * 128 - Count(kPaper));  // nothing outside the hue
  EXPECT_GT(drawn, 2500);
  // Lighter (lower index) toward the upper left than toward the lower right.
  auto mean = [](std::int64_t x0, std::int64_t y0) {
    int sum = 0;
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) sum += At(x0 + x, y0 + y);
    return sum / 16.0;
  };
  EXPECT_LT(mean(50, 74), mean(78, 42));
}

TEST_F(DrawingTest, PicturePartsAreClipped) {
  // 3 x 2: a transparent pixel, a shadow pixel and colours.
  Picture picture = NewPicture(3, 2);
  const std::uint8_t pixels[] = {0, 1, 40, 41, 42, 43};
  std::span<std::uint8_t> out = WritablePixels(picture);
  std::copy(std::begin(pixels), std::end(pixels), out.begin());
  *g_screen.BackgroundAt(1, 10) = 50;
  DrawPicturePart(picture, 0, 10, 0, 0, kCoordinateLimit, kCoordinateLimit);
  EXPECT_EQ(At(0, 10), kPaper);                // transparent
  EXPECT_EQ(At(1, 10), DarkerShade()[50]);     // shadow darkens
  EXPECT_EQ(At(2, 10), 40);
  EXPECT_EQ(At(0, 11), 41);
  EXPECT_EQ(At(2, 11), 43);
  // Left of the screen the source moves along; a source rectangle reaching
  // before the picture moves the destination.
  Reset();
  DrawPicturePart(picture, -2, 0, 0, 0, 3, 2);
  EXPECT_EQ(At(0, 0), 40);
  EXPECT_EQ(At(0, 1), 43);
  EXPECT_EQ(At(1, 0), kPaper);
  Reset();
  DrawPicturePart(picture, 10, 0, -1, 1, 5, 5);
  EXPECT_EQ(At(10, 0), kPaper);  // source column -1 does not exist
  EXPECT_EQ(At(11, 0), 41);
  EXPECT_EQ(At(13, 0), 43);
  EXPECT_EQ(At(14, 0), kPaper);
  EXPECT_EQ(Count(41) + Count(42) + Count(43), 3);
}

TEST_F(DrawingTest, ScreenPicturesAndIcons) {
  std::fill(g_screen.ComposedBuffer.begin(), g_screen.ComposedBuffer.end(), 5);
  *g_screen.ComposedAt(127, 0) = 6;
  Picture picture = PictureFromScreen(-10, 0, 100000, 1000000);
  ASSERT_EQ(picture->Width, 128);
  ASSERT_EQ(picture->Height, 128);
  std::span<const std::uint8_t> p = PixelsOf(picture);
  EXPECT_EQ(std::count(p.begin(), p.begin() + 10, kBlack), 10);  // outside the screen
  EXPECT_EQ(p[10], 5);
  EXPECT_EQ(p[127], 5);
  Picture strip = PictureFromScreen(120, 0, 8, 1);
  ASSERT_EQ(strip->Width, 8);
  EXPECT_EQ(PixelsOf(strip)[7], 6);

  // An icon cut by the edge: the 16 columns that exist in the middle.
  Icon icon = IconFromScreen(112, 0);
  std::span<const std::uint8_t> tile = PixelsOf(icon);
  EXPECT_EQ(tile[7], kTransparent);
  EXPECT_EQ(tile[8], 5);
  EXPECT_EQ(tile[23], 6);
  EXPECT_EQ(tile[24], kTransparent);
  EXPECT_EQ(std::count(tile.begin(), tile.end(), kTransparent), 32 * 16);
  Icon inside = IconFromScreen(10, 10);
  EXPECT_EQ(std::count(PixelsOf(inside).begin(), PixelsOf(inside).end(), 5), 1024);
  Icon outside = IconFromScreen(500, 10);
  EXPECT_EQ(std::count(PixelsOf(outside).begin(), PixelsOf(outside).end(), kTransparent), 1024);

  EXPECT_EQ(BackgroundPixel(3, 3), kPaper);
  EXPECT_EQ(BackgroundPixel(-1, 3), kTransparent);
  EXPECT_EQ(BackgroundPixel(3, 128), kTransparent);
}

// Shows half-size pictures of the desktop: the top row red, the rest white.
class CapturingHost : public HeadlessHost {
 public:
  std::vector<bool> shown;
  void ShowMainWindow(bool on) override { shown.push_back(on); }
  bool CaptureDesktop(int x, int y, int width, int height, std::vector<std::uint8_t>& rgb) override {
    rgb.assign(static_cast<std::size_t>(width) * height * 3, 255);
    for (int i = 0; i < width; ++i) rgb[i * 3 + 1] = rgb[i * 3 + 2] = 0;
    return true;
  }
};

TEST_F(DrawingTest, CaptureScalesTheDesktopIntoTheBackground) {
  CapturingHost desktop;
  SetHost(&desktop);
  g_screen.OutputWidth = g_screen.OutputHeight = 64;
  CaptureDesktopIntoBackground();
  EXPECT_EQ(desktop.shown, (std::vector<bool>{false, true}));
  // The top row of the capture covers the top two rows of the buffer.
  EXPECT_EQ(Count(2), 2 * 128);
  EXPECT_EQ(At(0, 127), 2);
  EXPECT_EQ(At(127, 126), 2);
  EXPECT_EQ(Count(kWhite), 126 * 128);
  EXPECT_EQ(DirtyCells().size(), 16u);
}

// ---- Text ----

TEST(TextRender, LinesAsCoverage) {
  FontRequest font;
  TextMask plain;
  ASSERT_TRUE(RenderTextLine(font, "Hello", plain));
  EXPECT_GE(plain.height, 16);
  EXPECT_LE(plain.height, 19);
  EXPECT_GT(plain.advance_px, 20);
  EXPECT_GT(std::count_if(plain.coverage.begin(), plain.coverage.end(), [](std::uint8_t c) { return c >= 128; }), 30);
  TextMask again;
  RenderTextLine(font, "Hello", again);
  EXPECT_EQ(again.coverage, plain.coverage);  // the same pixels every time

  FontRequest wide = font;
  wide.width_px = 14;  // about twice the face's own average
  TextMask widened;
  RenderTextLine(wide, "Hello", widened);
  EXPECT_GT(widened.advance_px, plain.advance_px * 3 / 2);

  FontRequest turned = font;
  turned.angle = 1.5707963267948966;
  TextMask up;
  RenderTextLine(turned, "Hello", up);
  EXPECT_GT(up.height, up.width);

  FontRequest bold = font;
  bold.bold = true;
  TextMask heavy;
  RenderTextLine(bold, "Hello", heavy);
  EXPECT_GT(std::count_if(heavy.coverage.begin(), heavy.coverage.end(), [](std::uint8_t c) { return c >= 128; }),
            std::count_if(plain.coverage.begin(), plain.coverage.end(), [](std::uint8_t c) { return c >= 128; }));

  TextMask none;
  EXPECT_TRUE(RenderTextLine(font, "", none));
  EXPECT_EQ(none.width, 0);
  EXPECT_TRUE(RenderTextLine(font, std::string("\xff\xfe bad", 6), none));  // not UTF-8: repaired
  FontRequest huge = font;
  huge.height_px = 1 << 20;
  EXPECT_FALSE(RenderTextLine(huge, "x", none));
}

TEST_F(DrawingTest, TextHangsFromItsPositionLineByLine) {
  FontRequest font;
  font.height_px = 16;
  DrawTextLines("Hi\r\nHi", 10, 100, font, 0, kPen);
  const PixelRect box = Box();
  EXPECT_GE(box.x1, 10);
  EXPECT_LE(box.x2, 40);
  EXPECT_LE(box.y2, 100);
  EXPECT_GE(box.y1, 100 - 32);
  EXPECT_LT(box.y1, 100 - 16);  // the second line is one height lower
  // Nothing but the pen colour: no smoothing into other indices.
  EXPECT_EQ(Count() + Count(kPaper), 128 * 128);
  EXPECT_FALSE(DirtyCells().empty());

  Reset();
  DrawTextLines("Hi", 10, 100, font, 100, kPen);
  EXPECT_GT(Box().x1, 10 + 30);  // centred within 100 pixels

  Reset();
  SetHost(nullptr);
  DrawTextLines("Hi", 10, 100, font, 0, kPen);
  EXPECT_EQ(Count(), 0);
}

// ---- Commands in programs ----

void U32(std::string& hex, std::uint32_t v) {
  char bytes[9];
  std::snprintf(bytes, sizeof bytes, "%02x%02x%02x%02x", v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF, v >> 24);
  hex += bytes;
}

// A 4 x 4 main map (128 x 128 pixels) and a number `result`.
std::string Program(const std::string& code) {
  std::string map;
  U32(map, 4), U32(map, 4);
  for (int i = 0; i < 16; ++i) U32(map, 0), U32(map, 0);
  return "global\n  MapVariable world = [0]\n  NumberVariable result = 0\n"
         "function main\n  do\n" +
         code + "\ngroup PICTURE count 1 hex \"00000000\"\ngroup MAP count 1 hex \"" + map + "\"\n";
}

int CountOf(PaletteIndex colour) {
  return static_cast<int>(std::count(g_screen.BackgroundLayer.begin(), g_screen.BackgroundLayer.end(), colour));
}

TEST(DrawingCommands, OperandsDefaultsAndThePen) {
  const std::string red = "\n      " + std::to_string(0x0000FF);  // index 2
  constexpr int kAny = -1;
  struct Case {
    std::string code;
    PaletteIndex colour;
    int pixels;             // of the colour; kAny: not counted
    std::int32_t pen_width;  // kAny: not looked at
  } cases[] = {
      {"    DrawPoint" + red + "\n      3\n      1\n      1", 2, 9, 3},
      {"    DrawPoint" + red + "\n      0\n      1\n      1", 2, 0, 0},
      // Defaults: white, the whole screen.
      {"    FillRectangle", kWhite, 128 * 128, kAny},
      {"    FillRectangle" + red + "\n      1\n      1\n      0\n      0", 2, 32 * 32, kAny},
      // Huge operands are clamped, never wrapped around.
      {"    FillRectangle" + red + "\n      -1e300\n      0\n      1e300\n      0.5", 2, 128 * 16, kAny},
      {"    DrawLine" + red + "\n      1\n      -1e300\n      0.5\n      1e300\n      0.5", 2, 128, 1},
      {"    DrawLine" + red + "\n      1e300\n      0\n      0\n      1\n      0", 2, 128 * 128, 20000},
      {"    DrawLine" + red + "\n      1\n      0\n      0\n      1\n      0", 2, 33, 1},
      {"    FillTriangle" + red, 2, 33 * 34 / 2, kAny},  // (0, 0), (32, 0), (0, 32)
  };
  for (const Case& c : cases) {
    test::ProgramRun run(Program(c.code));
    ASSERT_TRUE(run.ok()) << run.error();
    if (c.pixels != kAny) {
      EXPECT_EQ(CountOf(c.colour), c.pixels) << c.code;
    }
    EXPECT_EQ(g_screen.Pen.PenColour, c.colour) << c.code;
    if (c.pen_width != kAny) {
      EXPECT_EQ(g_screen.Pen.PenWidth, c.pen_width) << c.code;
    }
  }

  // A filled circle of radius 0.2 is a disc of diameter 13 (patterns end
  // at 9), left as the pen width.
  test::ProgramRun run(Program("    FillCircle" + red + "\n      2\n      2\n      0.2"));
  ASSERT_TRUE(run.ok()) << run.error();
  EXPECT_EQ(g_screen.Pen.PenWidth, 13);
  int across = 0;
  for (int x = 0; x < 128; ++x) across += *g_screen.BackgroundAt(x, 64) == 2;
  EXPECT_EQ(across, 13);
  EXPECT_EQ(*g_screen.BackgroundAt(58, 64), 2);
  EXPECT_EQ(*g_screen.BackgroundAt(57, 64), kBlack);
  EXPECT_EQ(*g_screen.BackgroundAt(58, 58), kBlack);  // the square's corner
}

TEST(DrawingCommands, NumbersOfTheScreen) {
  struct Case {
    std::string code;
    double result;
  } cases[] = {
      {"    FillRectangle\n      255\n    NumberVariable result\n      PointColour\n        1\n        1", 255},
      // Outside the background: the colour number of Transparent.
      {"    NumberVariable result\n      PointColour\n        -0.1\n        0", 4278190080.0},
      {"    NumberVariable result\n      PointColour\n        4\n        0", 4278190080.0},
      {"    NumberVariable result\n      SpriteClipX2", 1000000},
      {"    SpriteClipX1\n      3\n    SpriteClipX2\n      -1\n    NumberVariable result\n      Subtract\n"
       "        SpriteClipX2\n        SpriteClipX1",
       -4},  // stored as given: the sprites sort the corners
      {"    SpriteClipY1\n      -1e300\n    NumberVariable result\n      SpriteClipY1", -1000000},
      {"    SpriteClipY2\n      1e9\n    NumberVariable result\n      SpriteClipY2", 1000000},
      {"    TextCentreWidth\n      2.5\n    NumberVariable result\n      TextCentreWidth", 2.5},
  };
  for (const Case& c : cases) {
    test::ProgramRun run(Program(c.code));
    ASSERT_TRUE(run.ok()) << run.error();
    EXPECT_EQ(run.Number("result"), c.result) << c.code;
  }
  test::ProgramRun run(Program("    TextCentreWidth\n      2.5"));
  EXPECT_EQ(g_screen.TextCentreWidth, 80);
}

TEST(DrawingCommands, CaptureWithoutADesktopIsBlack) {
  test::ProgramRun run(Program("    FillRectangle\n      255\n    CaptureDesktop"));
  ASSERT_TRUE(run.ok()) << run.error();
  EXPECT_EQ(CountOf(kBlack), 128 * 128);
}

}  // namespace
}  // namespace arbor
