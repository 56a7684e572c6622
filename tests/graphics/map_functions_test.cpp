// The map functions as programs use them: sizes, cell numbers and flags of
// a map at a position, new maps and copied blocks.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/program_runner.h"

namespace arbor {
namespace {

// The fields read back as number 1 = 1023, number 2 = 5 and number 3 = 100, with flags 1, 3 and 5
// set and flags 2 and 4 clear; the flag tables below depend on exactly this pattern.
constexpr std::uint32_t kCell = 1023 | (5u << 10) | (100u << 20) | (1u << 27) | (1u << 29) | (1u << 31);

// Appends v as eight hex digits, lowest byte first, so 3 becomes "03000000"; nine chars leave room
// for snprintf's terminating zero.
void U32(std::string& hex, std::uint32_t v) {
  char bytes[9];
  std::snprintf(bytes, sizeof bytes, "%02x%02x%02x%02x", v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF, v >> 24);
  hex += bytes;
}

// Globals: `world` (map 0, 3 x 2 of icon 0, cell (1, 0) holding kCell),
// `other` (map 1, 2 x 2 of icon 1, values 1 to 4), `made` (map 2), icons
// `tile` and `cell`, `result` and `flag`.
std::string Program(const std::string& code) {
  // Each map is written as width and height, then one (icon, value) pair per cell, row 0 first.
  std::string maps;
  U32(maps, 3), U32(maps, 2);
  // Cell index 1 of a 3-wide map is (1, 0), the only cell of `world` that holds kCell.
  for (std::uint32_t i = 0; i < 6; ++i) U32(maps, 0), U32(maps, i == 1 ? kCell : 0);
  U32(maps, 2), U32(maps, 2);
  for (std::uint32_t i = 0; i < 4; ++i) U32(maps, 1), U32(maps, i + 1);
  // `made` starts as 1 x 1, so MapWidth of it reads 1 before any NewMap.
  U32(maps, 1), U32(maps, 1), U32(maps, 7), U32(maps, 0);  // icon 7 does not exist
  return "global\n  MapVariable world = [0]\n  MapVariable other = [1]\n  MapVariable made = [2]\n"
         "  IconVariable tile = [0]\n  IconVariable cell = [1]\n"
         "  NumberVariable result = 0\n  BoolVariable flag = false\n"
         "function main\n  do\n" +
         code + "\ngroup PICTURE count 2 hex \"0000000000000000\"\ngroup MAP count 3 hex \"" + maps + "\"\n";
}

// Positions outside the map, or not representable, read as 0. For example, 4294967297 is 2^32 + 1;
// a position cut to 32 bits would land on (1, 0) and read 1023 instead.
TEST(MapFunctions, NumbersAndFlagsOfCells) {
  struct Case {
    std::string expression;  // under the assignment, indented by 6
    // For `other`, (1, 1) is cell index 3, holding value 4.
    double number;
  } numbers[] = {
      {"      MapWidth\n        MapVariable world", 3},
      {"      MapHeight\n        MapVariable world", 2},
      {"      MapWidth\n        MapVariable made", 1},
      {"      MapCellNumber1\n        MapVariable world\n        1\n        0", 1023},
      {"      MapCellNumber2\n        MapVariable world\n        0.6\n        -0.4", 5},  // rounded
      {"      MapCellNumber3\n        MapVariable world\n        1\n        0", 100},
      {"      MapCellNumber1\n        MapVariable world\n        0\n        0", 0},
      {"      MapCellNumber1\n        MapVariable world\n        -1\n        0", 0},
      {"      MapCellNumber1\n        MapVariable world\n        3\n        0", 0},
      {"      MapCellNumber1\n        MapVariable world\n        1\n        2", 0},
      {"      MapCellNumber1\n        MapVariable world\n        1e300\n        0", 0},
      {"      MapCellNumber1\n        MapVariable world\n        4294967297\n        0", 0},
      {"      MapCellNumber1\n        MapVariable other\n        1\n        1", 4},
  };
  for (const Case& c : numbers) {
    // Each case builds a fresh program, so no case sees another's result.
    test::ProgramRun run(Program("    NumberVariable result\n" + c.expression));
    ASSERT_TRUE(run.ok()) << run.error() << c.expression;
    EXPECT_EQ(run.Number("result"), c.number) << c.expression;
  }
  // Each flag is read at (1, 0) unless the position is outside the map; outside, the flag reads
  // false even for the flags that are set there.
  struct Flag {
    const char* name;
    std::string at;
    bool want;
  } flags[] = {
      {"MapCellFlag1", "1\n        0", true},   {"MapCellFlag2", "1\n        0", false},
      {"MapCellFlag3", "1\n        0", true},   {"MapCellFlag4", "1\n        0", false},
      {"MapCellFlag5", "1\n        0", true},   {"MapCellFlag1", "0\n        0", false},
      {"MapCellFlag5", "-1\n        0", false}, {"MapCellFlag5", "1\n        -1e300", false},
  };
  for (const Flag& f : flags) {
    const std::string code =
        std::string("    BoolVariable flag\n      ") + f.name + "\n        MapVariable world\n        " + f.at;
    test::ProgramRun run(Program(code));
    ASSERT_TRUE(run.ok()) << run.error() << code;
    EXPECT_EQ(run.Boolean("flag"), f.want) << code;
  }
}

// With operands missing or below 1, each side falls back to the same side of `world`; for example,
// -1 and 0.4 give 3 x 2.
TEST(MapFunctions, NewMapsTakeIconZeroAndBoundedSizes) {
  struct Case {
    std::string operands;  // under NewMap, indented by 8
    int width, height;
  } cases[] = {
      {"        4\n        5", 4, 5},
      {"", 3, 2},                               // both sizes from the main map
      {"        7", 7, 2},
      {"        -1\n        0.4", 3, 2},
      {"        1e300\n        2", 3, 2},      // not an integer: below 1
      {"        100000\n        1", 4096, 1},  // sides are bounded
  };
  for (const Case& c : cases) {
    test::ProgramRun run(Program("    MapVariable made\n      NewMap\n" + c.operands));
    ASSERT_TRUE(run.ok()) << run.error() << c.operands;
    // Slot 2 of the runtime maps is the `made` global.
    Map made = run.runtime().values.maps[2];
    EXPECT_EQ(made->Width, c.width) << c.operands;
    EXPECT_EQ(made->Height, c.height) << c.operands;
    const Icon& tile = run.runtime().values.icons[0];
    // Checking the last cell, not only the first, shows that the whole new map is filled with icon
    // 0.
    EXPECT_TRUE(made->At(made->Width - 1, made->Height - 1).icon.SameBlock(tile));
    EXPECT_EQ(made->At(0, 0).CellValue, 0u);
  }
}

// CopyMapBlock takes `world` as its target and returns the changed copy in `made`; the checks on
// `world` at the end show it keeps its original cells.
TEST(MapFunctions, CopiedBlocksLeaveTheTargetVariableAlone) {
  struct Case {
    std::string operands;  // x, y, source, source x, source y, [width, height]
    // Expected cell values of `made`, row 0 first; without a width and height the whole source is
    // copied, so `other` at (1, 0) fills (1, 0), (2, 0), (1, 1) and (2, 1).
    std::vector<std::uint32_t> values;
  } cases[] = {
      {"        1\n        0\n        MapVariable other\n        0\n        0", {0, 1, 2, 0, 3, 4}},
      {"        -1\n        1\n        MapVariable other\n        0\n        0\n        2\n        1", {0, kCell, 0, 2, 0, 0}},
      {"        3\n        0\n        MapVariable other\n        0\n        0", {0, kCell, 0, 0, 0, 0}},
      {"        0\n        0\n        MapVariable other\n        1e300\n        0", {0, kCell, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    test::ProgramRun run(Program("    MapVariable made\n      CopyMapBlock\n        MapVariable world\n" + c.operands));
    ASSERT_TRUE(run.ok()) << run.error() << c.operands;
    Map made = run.runtime().values.maps[2];
    Map world = run.runtime().values.maps[0];
    EXPECT_FALSE(made.SameBlock(world)) << c.operands;  // a copy even when nothing was copied
    ASSERT_EQ(made->Width, 3);
    ASSERT_EQ(made->Height, 2);
    std::vector<std::uint32_t> values;
    // Cells() is row-major, so index 3 is (0, 1); in the second case that cell gets `other`'s (1,
    // 0) = 2 through the x = -1 shift.
    for (int i = 0; i < 6; ++i) values.push_back(made->Cells()[i].CellValue);
    EXPECT_EQ(values, c.values) << c.operands;
    // kCell at (1, 0) is the cell that the first case overwrites in `made`.
    EXPECT_EQ(world->At(1, 0).CellValue, kCell);
    EXPECT_EQ(world->At(2, 0).CellValue, 0u);
  }
}

}  // namespace
}  // namespace arbor
