// The sprite commands and functions as programs use them: the walking
// commands of the main sprites and their timing, the main-map cells under
// and in front of them, the properties of sprite variables, the shift of
// all sprites, and sprites through files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

#include "graphics/map.h"
#include "graphics/screen.h"
#include "graphics/tile_packer.h"
#include "support/fixtures.h"
#include "support/program_runner.h"
#include "system/files.h"

namespace arbor {
namespace {

constexpr double kPi = std::numbers::pi;

// One phase, 8 directions, 32 x 32, delay 55, level 1000, 8 steps a tile.
std::string SpriteRecordHex(std::uint8_t colour) { return test::Hex(test::SpriteRecord(1, 8, 1, colour)); }

// Globals: `world` (map 0, 5 x 4 of icon `tile`), icons `tile` and `other`,
// sprites `hero` (0), `buddy` (1) and `spare` (2), all hidden at (0, 0),
// `got` (an icon), `result` and `flag`.
std::string Program(const std::string& code, const std::string& locals = "") {
  // The map is 5 columns by 4 rows, so cells run from x 0 to 4 and y 0 to 3. The tests use x -1
  // and x 5 as places off the map, and 20 entries as the whole set of dirty flags.
  const std::string map = test::Hex(test::MapRecord(5, 4));
  // The three sprite records differ only in colour, 100 to 102, so a look read back from a file
  // shows by its pixels which sprite it came from. Local declarations go between the function line
  // and do, and each line of code must already carry its own indent.
  return "global\n  MapVariable world = [0]\n  IconVariable tile = [0]\n  IconVariable other = [1]\n"
         "  IconVariable got = [2]\n"
         "  SpriteVariable hero = [0]\n  SpriteVariable buddy = [1]\n  SpriteVariable spare = [2]\n"
         "  NumberVariable result = 0\n  BoolVariable flag = false\n"
         "function main\n" +
         locals + "  do\n" + code +
         "\ngroup PICTURE count 3 hex \"000000000000000000000000\"\n"
         "group MAP count 1 hex \"" + map + "\"\n"
         "group SPRITE count 3 hex \"" + SpriteRecordHex(100) + SpriteRecordHex(101) + SpriteRecordHex(102) + "\"\n";
}

// Sprite0StepForward holds the program until the step's ticks have run. The same command on sprite
// 1 only starts the walk, so no tick passes, yet Sprite1X already reads the target column and
// SpriteMoving reports the walk.
TEST(SpriteCommands, Sprite0WaitsForItsStepAndSprite1DoesNot) {
  {
    test::ProgramRun run(Program("    Sprite0Visible\n      True\n    Sprite0StepForward\n"
                                 "    NumberVariable result\n      Sprite0X"));
    ASSERT_TRUE(run.ok()) << run.error();
    EXPECT_EQ(run.host().TickCount(), 8u);  // 8 steps of one tick
    EXPECT_EQ(run.Number("result"), 1);
    // Waiting ends when StepsLeft reaches 0. That is one tick before the arrival tick that sets it
    // to -1.
    EXPECT_EQ(run.runtime().values.sprites[0].StepsLeft, 0);
  }
  {
    test::ProgramRun run(Program("    Sprite1Visible\n      True\n    Sprite1StepForward\n"
                                 "    NumberVariable result\n      Sprite1X\n"
                                 "    BoolVariable flag\n      SpriteMoving buddy"));
    ASSERT_TRUE(run.ok()) << run.error();
    EXPECT_EQ(run.host().TickCount(), 0u);
    EXPECT_EQ(run.Number("result"), 1);
    EXPECT_TRUE(run.Boolean("flag"));
  }
  {
    // Facing off the map (west of column 0): no step.
    test::ProgramRun run(Program("    Sprite0Visible\n      True\n    Sprite0TurnBack\n    Sprite0StepForward\n"
                                 "    NumberVariable result\n      Sprite0X"));
    ASSERT_TRUE(run.ok()) << run.error();
    // TurnBack turns the starting angle 0 to pi, so the step would lead to column -1. The position
    // stays 0 and no tick is spent.
    EXPECT_EQ(run.Number("result"), 0);
    EXPECT_EQ(run.host().TickCount(), 0u);
  }
}

TEST(SpriteCommands, Turns) {
  struct Case {
    std::string code;
    double angle;
  } cases[] = {
      {"    Sprite0Angle\n      5.497787143782138\n    Sprite0TurnLeft", kPi / 4},  // 7 of 8 -> 1
      {"    Sprite0TurnRight", 3 * kPi / 2},
      {"    Sprite0TurnBack", kPi},
      {"    Sprite0Angle\n      -7.0685834705770345", 7 * kPi / 4},  // -9/4 pi
  };
  // Each case runs in a fresh program that starts at angle 0. Sprite0Angle reads back normalised:
  // a right turn gives 3pi/2 rather than -pi/2, and -9pi/4 comes back as 7pi/4.
  for (const Case& c : cases) {
    test::ProgramRun run(Program(c.code + "\n    NumberVariable result\n      Sprite0Angle"));
    ASSERT_TRUE(run.ok()) << run.error();
    EXPECT_DOUBLE_EQ(run.Number("result"), c.angle) << c.code;
  }
}

// Sprite 0 stands at (1.4, 2), which falls in cell (1, 2). Sprite 1 at x -1 is off the map, so its
// writes must leave every cell untouched.
TEST(SpriteCommands, CellValuesUnderTheMainSprites) {
  test::ProgramRun run(Program(
      "    Sprite0X\n      1.4\n    Sprite0Y\n      2\n"
      "    Sprite0CellNumber3\n      200\n    Sprite0CellNumber1\n      1023\n    Sprite0CellFlag2\n      True\n"
      "    Sprite1X\n      -1\n    Sprite1CellNumber1\n      5\n    Sprite1CellFlag5\n      True\n"
      "    NumberVariable result\n      Sprite0CellNumber3\n"
      "    BoolVariable flag\n      Sprite0CellFlag2"));
  ASSERT_TRUE(run.ok()) << run.error();
  EXPECT_EQ(run.Number("result"), 72);  // 200 cut to 7 bits
  EXPECT_TRUE(run.Boolean("flag"));
  Map& world = run.runtime().values.maps[0];
  // Numbers and flags share one cell value: number 1 sits in the low bits, number 3 from bit 20
  // and flag 2 at bit 28. So (1, 2) holds 72 << 20 | 1023 | 1 << 28, and every other cell stays 0.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x)
      EXPECT_EQ(world->At(x, y).CellValue, x == 1 && y == 2 ? (72u << 20 | 1023u | 1u << 28) : 0u) << x << "," << y;

  // Outside the map the functions give 0 and false.
  test::ProgramRun outside(Program("    Sprite1X\n      5\n    NumberVariable result\n      Sprite1CellNumber1\n"
                                   "    BoolVariable flag\n      Sprite1CellFlag5"));
  // Column 5 is one past the last column of the 5-wide map.
  ASSERT_TRUE(outside.ok()) << outside.error();
  EXPECT_EQ(outside.Number("result"), 0);
  EXPECT_FALSE(outside.Boolean("flag"));
}

// Angle pi/2 faces up, which puts the front cell of (1, 1) at (1, 2), so y grows upward. Sprite 1
// still stands at (0, 0).
TEST(SpriteCommands, PuttingIconsUnderAndInFront) {
  test::ProgramRun run(Program(
      "    WaitCommand\n      5\n"  // a refresh has composed everything
      "    Sprite0X\n      1\n    Sprite0Y\n      1\n    Sprite0CellIcon\n      IconVariable other\n"
      "    Sprite0Angle\n      1.5707963267948966\n    Sprite0FrontIcon\n      IconVariable other\n"
      "    Sprite1CellIcon\n      EmptyIcon\n"
      "    IconVariable got\n      Sprite0FrontIcon"));
  ASSERT_TRUE(run.ok()) << run.error();
  ValueLists& v = run.runtime().values;
  Map& world = v.maps[0];
  const Icon& other = v.icons[1];
  EXPECT_TRUE(world->At(1, 1).icon.SameBlock(other));
  EXPECT_TRUE(world->At(1, 2).icon.SameBlock(other));  // facing up
  EXPECT_TRUE(world->At(0, 0).icon.SameBlock(v.icons[0]));  // the empty icon puts nothing
  EXPECT_TRUE(v.icons[2].SameBlock(other));
  // Only the changed cells wait for the next refresh.
  std::vector<std::uint8_t> dirty(20, 0);
  // Dirty flags are indexed y * 5 + x, so cells (1, 1) and (1, 2) are entries 6 and 11.
  dirty[1 * 5 + 1] = dirty[2 * 5 + 1] = 1;
  EXPECT_EQ(std::vector<std::uint8_t>(g_screen.DirtyCells.begin(), g_screen.DirtyCells.begin() + 20), dirty);
}

// The local mine is declared with index [2] like the global spare. Yet writing SpriteX mine leaves
// SpriteX spare at 2.5, so the sum is 2.5 - 1 + 3 = 4.5.
TEST(SpriteCommands, SpriteVariables) {
  test::ProgramRun run(Program(
      "    SpriteX spare\n      2.5\n    SpriteY spare\n      -1\n    SpriteAngle spare\n      3.1\n"
      "    SpriteVisible spare\n      True\n    SpritePhase spare\n      0\n    SpriteStatus spare\n      0.3\n"
      "    SpriteX mine\n      3\n"
      "    NumberVariable result\n      Add\n        SpriteX spare\n        SpriteY spare\n        SpriteX mine\n"
      "    BoolVariable flag\n      SpriteVisible spare",
      "  SpriteVariable mine = [2]\n"));
  ASSERT_TRUE(run.ok()) << run.error();
  EXPECT_EQ(run.Number("result"), 2.5 - 1 + 3);
  EXPECT_TRUE(run.Boolean("flag"));
  const Sprite& spare = run.runtime().values.sprites[2];
  // Angle 3.1 snaps to the nearest of the 8 directions, direction 4, and the stored angle becomes
  // pi.
  EXPECT_DOUBLE_EQ(spare.Angle, kPi);
  EXPECT_EQ(spare.Direction, 4);
  // SpriteStatus both stores the value and turns the bar on. SpritePhase only requests the phase,
  // to be taken at the next phase change.
  EXPECT_EQ(spare.ShowStatus, 1);
  EXPECT_EQ(spare.StatusValue, 0.3);
  EXPECT_EQ(spare.RequestedPhase, 0);
}

// Sprite 0 moves from x 1 to 1.5 and spare from y 2 to 1, so the sum is 2.5. The shift by 1/0
// changes no position.
TEST(SpriteCommands, ShiftMovesEverySprite) {
  test::ProgramRun run(Program("    Sprite0X\n      1\n    SpriteY spare\n      2\n"
                               "    ShiftSpritesX\n      0.5\n    ShiftSpritesY\n      -1\n"
                               "    ShiftSpritesX\n      Divide\n        1\n        0\n"  // infinite: ignored
                               "    NumberVariable result\n      Add\n        Sprite0X\n        SpriteY spare"));
  ASSERT_TRUE(run.ok()) << run.error();
  EXPECT_EQ(run.Number("result"), 1.5 + 1);
  // Spare is hidden, so the shift moves it at once: x 0.5 of a 32-pixel tile is pixel 16.
  EXPECT_EQ(run.runtime().values.sprites[2].PixelX, 16);
}

// Drive C is the temporary directory. Buddy is written, then read back into spare. The flag is
// taken before the second FileSprite, which finds nothing left and fails.
TEST(SpriteCommands, SpritesThroughFiles) {
  test::TempDir dir;
  test::RunSetup setup;
  setup.drives = {{'C', dir.Path()}};
  test::ProgramRun run(Program("    WriteFileName\n      \"C:\\\\walker.spr\"\n"
                               "    FileSprite\n      SpriteVariable buddy\n"
                               "    ReadFileName\n      \"C:\\\\walker.spr\"\n"
                               "    SpriteVariable spare\n      FileSprite\n"
                               "    BoolVariable flag\n      FileError\n"
                               "    SpriteVariable hero\n      FileSprite\n"),  // nothing more to read
                       setup);
  ASSERT_TRUE(run.ok()) << run.error();
  EXPECT_FALSE(run.Boolean("flag"));
  ValueLists& v = run.runtime().values;
  SpriteLook spare = v.sprites[2].Data;
  // Buddy's record has 8 directions of one phase, so picture 7 is the last one: 32 x 32 = 1024
  // pixels in colour 101.
  EXPECT_EQ(spare->DirectionCount, 8);
  EXPECT_EQ(spare->StepsPerTile, 8);
  std::span<const std::uint8_t> pixels = PixelsOf(spare->Pictures()[7]);
  EXPECT_EQ(std::vector<std::uint8_t>(pixels.begin(), pixels.end()), std::vector<std::uint8_t>(1024, 101));
  EXPECT_TRUE(v.sprites[0].Data.IsEmpty());  // the failed read gives the default look
  // The error from the last read is still set when the program ends.
  EXPECT_TRUE(g_files.ErrorFlag);
}

}  // namespace
}  // namespace arbor
