// The icon and picture functions as programs use them: operands, defaults
// of omitted operands, and the values they leave in variables.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/palette.h"
#include "graphics/pictures.h"
#include "support/program_runner.h"

namespace arbor {
namespace {

using Pixels = std::vector<std::uint8_t>;

// Globals: `pic` (record 0, 3 x 2: 11 12 13 / 14 15 16 from the bottom),
// `result` (record 1, the same pixels), `tile` (icon 0, transparent),
// `cell` (icon 1) and `world` (a 2 x 1 map of icon 0 with a value).
std::string Program(const std::string& code) {
  // The code is placed under main's do block after the globals; the groups that follow hold the
  // records those globals name by index, so results are read back through values.pictures and
  // values.icons at the same indices.
  return "global\n  PictureVariable pic = [0]\n  PictureVariable result = [1]\n"
         "  IconVariable tile = [0]\n  IconVariable cell = [1]\n  MapVariable world = [0]\n"
         "function main\n  do\n" +
         code +
         "\ngroup PICTURE count 2 hex \"0000000000000000\"\n"
         "group MAP count 1 hex \"020000000100000000000000070000000000000008000000\"\n"
         "group BACKGRND count 2 hex \"03000000020000000800000000000b0c0d0e0f10"
         "03000000020000000800000000000b0c0d0e0f10\"\n";
}

// Gives the colour a program would pass for a palette index, written as a decimal literal, so a
// case can name colours by index and expect those indices back.
std::string Colour(std::uint8_t index) { return std::to_string(IndexToColour(index)); }

struct Shape {
  std::int32_t w, h;
  Pixels pixels;
};

// Reads `result`, which is picture slot 1, and copies its pixels so the Shape outlives the run.
Shape ResultOf(test::ProgramRun& run) {
  Picture p = run.runtime().values.pictures[1];
  std::span<const std::uint8_t> in = PixelsOf(p);
  return {p->Width, p->Height, {in.begin(), in.end()}};
}

// Each case assigns one function's value to `result`. Sizes in ResizePicture come in 32nds, as the
// expected shapes show: 0.1875 gives 6 and 0.0625 gives 2. Negative sizes mirror, so -0.09375 and
// -0.0625 give 3 x 2 turned both ways. With the height left out, the 3 : 2 aspect ratio turns
// width 6 into height 4. Rows count from the bottom, so MirrorVertical swaps 11 12 13 with 14 15
// 16. ScaleBrightness with no factor leaves the pixels as they were.
TEST(PictureFunctions, ResultsOfPictureFunctions) {
  const Pixels original = {11, 12, 13, 14, 15, 16};
  struct Case {
    std::string expression;  // lines under the assignment, indented by 6
    std::int32_t w, h;
    Pixels pixels;
  } cases[] = {
      {"      MirrorHorizontal\n        PictureVariable pic", 3, 2, {13, 12, 11, 16, 15, 14}},
      {"      MirrorVertical\n        PictureVariable pic", 3, 2, {14, 15, 16, 11, 12, 13}},
      {"      ResizePicture\n        PictureVariable pic\n        0.1875\n        0.0625", 6, 2,
       {11, 11, 12, 12, 13, 13, 14, 14, 15, 15, 16, 16}},
      // The height left out: beyond the limit, so it follows the width.
      {"      ResizePicture\n        PictureVariable pic\n        0.1875", 6, 4,
       {11, 11, 12, 12, 13, 13, 11, 11, 12, 12, 13, 13, 14, 14, 15, 15, 16, 16, 14, 14, 15, 15, 16, 16}},
      {"      ResizePicture\n        PictureVariable pic\n        -0.09375\n        -0.0625", 3, 2,
       {16, 15, 14, 13, 12, 11}},
      {"      RotatePicture\n        PictureVariable pic\n        3.141592653589793", 3, 2, {16, 15, 14, 13, 12, 11}},
      {"      RotatePicture\n        PictureVariable pic\n        1.5707963267948966", 2, 3, {14, 11, 15, 12, 16, 13}},
      {"      ExchangeColours\n        PictureVariable pic\n        " + Colour(11) + "\n        " + Colour(16), 3, 2,
       {16, 12, 13, 14, 15, 11}},
      {"      ReplaceColour\n        PictureVariable pic\n        " + Colour(12) + "\n        -1", 3, 2,
       {11, 0, 13, 14, 15, 16}},
      // The second colour is required: without it nothing is assigned.
      {"      ExchangeColours\n        PictureVariable pic\n        " + Colour(11), 3, 2, original},
      {"      MaskPicture\n        PictureVariable pic\n        PictureFromIcon\n          IconVariable tile", 3, 2,
       Pixels(6, kTransparent)},
      {"      ScaleBrightness\n        PictureVariable pic", 3, 2, original},
  };
  // Every case runs a fresh program, so no case sees an earlier case's result or changes to `pic`.
  for (const Case& c : cases) {
    test::ProgramRun run(Program("    PictureVariable result\n" + c.expression));
    ASSERT_TRUE(run.ok()) << run.error();
    Shape s = ResultOf(run);
    EXPECT_EQ(s.w, c.w) << c.expression;
    EXPECT_EQ(s.h, c.h) << c.expression;
    EXPECT_EQ(s.pixels, c.pixels) << c.expression;
    // The operand's own variable is never changed.
    Picture pic = run.runtime().values.pictures[0];
    std::span<const std::uint8_t> in = PixelsOf(pic);
    EXPECT_EQ(Pixels(in.begin(), in.end()), original) << c.expression;
  }
}

// The 2 x 1 map gives 64 x 32 pixels because each cell is 32 pixels wide and high. Every pixel is
// transparent because the cells hold icon 0, which is transparent.
TEST(PictureFunctions, PicturesFromMapsAndIconsOfCells) {
  test::ProgramRun run(Program(
      "    PictureVariable result\n      PictureFromMap\n        MapVariable world\n"
      "    IconVariable cell\n      MapCellIcon\n        MapVariable world\n        1\n        0\n"));
  ASSERT_TRUE(run.ok()) << run.error();
  Shape s = ResultOf(run);
  EXPECT_EQ(s.w, 64);
  EXPECT_EQ(s.h, 32);
  EXPECT_EQ(s.pixels, Pixels(64 * 32, kTransparent));
  // MapCellIcon hands back the handle stored in the cell, so `cell` shares icon 0's block instead
  // of getting a copy.
  EXPECT_TRUE(run.runtime().values.icons[1].SameBlock(run.runtime().values.icons[0]));

  struct Case {
    const char* x;
    const char* y;
  } outside[] = {{"2", "0"}, {"0", "1"}, {"-1", "0"}, {"1e300", "0"}};
  for (const Case& c : outside) {
    test::ProgramRun cell(Program(std::string("    IconVariable cell\n      MapCellIcon\n        MapVariable world\n") +
                                  "        " + c.x + "\n        " + c.y + "\n"));
    ASSERT_TRUE(cell.ok()) << cell.error();
    EXPECT_TRUE(cell.runtime().values.icons[1].IsEmpty()) << c.x << ", " << c.y;
  }
}

// EmptyIcon assigned to `tile` replaces slot 0 with the empty icon.
TEST(PictureFunctions, EmptyIconAndSizes) {
  test::ProgramRun run(Program("    IconVariable tile\n      EmptyIcon\n"));
  ASSERT_TRUE(run.ok()) << run.error();
  EXPECT_TRUE(run.runtime().values.icons[0].IsEmpty());
}

}  // namespace
}  // namespace arbor
