// Maps as values: cell value fields, copy on write, single cells and block
// copies, with positions and sizes far outside every map.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "graphics/map_ops.h"

namespace arbor {
namespace {

constexpr std::int64_t kHuge = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kTiny = std::numeric_limits<std::int64_t>::min();

// A map whose cell values are 100 + the cell's index (row 0 first).
Map Numbered(std::int32_t width, std::int32_t height, std::uint32_t base = 100) {
  Map map = MakeMap(width, height);
  for (std::int64_t i = 0; i < std::int64_t{width} * height; ++i)
    map->Cells()[i].CellValue = base + static_cast<std::uint32_t>(i);
  return map;
}

std::vector<std::uint32_t> Values(const Map& map) {
  std::vector<std::uint32_t> out;
  for (std::int64_t i = 0; i < std::int64_t{map->Width} * map->Height; ++i) out.push_back(map->Cells()[i].CellValue);
  return out;
}

TEST(MapCellFields, SettersCutToTheFieldAndKeepTheRest) {
  struct Case {
    CellField field;
    std::uint32_t before;
    double operand;
    std::uint32_t after;
    std::uint32_t read;
  } cases[] = {
      {kCellNumber1, 0, 1023, 1023, 1023},
      {kCellNumber1, 0xFFFFFFFFu, 0, 0xFFFFFC00u, 0},
      {kCellNumber1, 0, 1024, 0, 0},                    // cut to 10 bits
      {kCellNumber1, 0, 2.5, 2, 2},                     // nearest, ties to even
      {kCellNumber2, 7, 1023, 7 | (1023u << 10), 1023},
      {kCellNumber2, 0, -1, 0x000FFC00u, 1023},         // -1 is every bit
      {kCellNumber3, 0, 200, 72u << 20, 72},            // 200 & 127
      {kCellNumber3, 0xFFFFFFFFu, 0, 0xF80FFFFFu, 0},
      {kCellFlag1, 0, 1, 1u << 27, 1},
      {kCellFlag2, 0xFFFFFFFFu, 0, ~(1u << 28), 0},
      {kCellFlag3, 0, 3, 1u << 29, 1},                  // only bit 0 of the value
      {kCellFlag4, 0, 2, 0, 0},
      {kCellFlag5, 5, 1, 5 | (1u << 31), 1},
      {kCellNumber1, 9, std::nan(""), 0, 0},            // NaN and huge give 0x80000000
      {kCellNumber3, 9, 1e300, 9, 0},
      {kCellFlag5, 3, -1e300, 3, 0},
  };
  for (const Case& c : cases) {
    const std::uint32_t after = WithCellField(c.before, c.field, CellFieldOperand(c.operand));
    EXPECT_EQ(after, c.after) << "shift " << c.field.shift << " operand " << c.operand;
    EXPECT_EQ(GetCellField(after, c.field), c.read) << "shift " << c.field.shift << " operand " << c.operand;
  }
}

TEST(MapCellFields, CellsOfAMapInsideAndOutside) {
  const Map map = Numbered(3, 2);
  struct Case {
    std::int64_t x, y;
    std::uint32_t value;  // 0 outside
  } cases[] = {{0, 0, 100}, {2, 0, 102}, {0, 1, 103}, {2, 1, 105}, {-1, 0, 0}, {3, 0, 0}, {0, 2, 0},
               {0, -1, 0},  {kHuge, 0, 0}, {0, kTiny, 0}, {std::int64_t{1} << 32, 0, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(CellValueAt(map, c.x, c.y), c.value) << c.x << "," << c.y;
    Map shared = map;
    const bool inside = c.value != 0;
    EXPECT_EQ(SetCellField(shared, c.x, c.y, kCellNumber3, 1), inside);
    // Outside nothing is written and the shared block is not copied.
    EXPECT_EQ(shared.SameBlock(map), !inside) << c.x << "," << c.y;
    if (inside) {
      EXPECT_EQ(CellValueAt(shared, c.x, c.y), c.value | (1u << 20));
    }
  }
  EXPECT_EQ(Values(map), (std::vector<std::uint32_t>{100, 101, 102, 103, 104, 105}));
}

TEST(MapCopyOnWrite, PrivateCopiesShareIcons) {
  Icon icon = NewIcon();
  Map map = Numbered(2, 2);
  map->At(1, 1).icon = icon;
  Map copy = map;
  MakePrivate(copy);
  ASSERT_FALSE(copy.SameBlock(map));
  EXPECT_EQ(Values(copy), Values(map));
  EXPECT_TRUE(copy->At(1, 1).icon.SameBlock(icon));
  EXPECT_EQ(icon->RefCount, 3u);
  Map* before = &copy;
  MakePrivate(copy);  // already private: the same block
  EXPECT_EQ(before->Get(), copy.Get());

  // The empty map is never written: making it private gives a new block.
  Map empty;
  MakePrivate(empty);
  EXPECT_FALSE(empty.IsEmpty());
  EXPECT_EQ(empty->Width, 1);
  EXPECT_TRUE(SetCellField(empty, 0, 0, kCellFlag1, 1));
  EXPECT_EQ(Map()->At(0, 0).CellValue, 0u);

  // Icons: the same icon is no change; a new one makes the map private.
  Map shared = map;
  EXPECT_FALSE(SetCellIcon(map, 1, 1, icon));
  EXPECT_FALSE(SetCellIcon(map, 2, 0, Icon()));
  EXPECT_TRUE(map.SameBlock(shared));
  EXPECT_TRUE(SetCellIcon(map, 0, 0, icon));
  EXPECT_FALSE(map.SameBlock(shared));
  EXPECT_TRUE(shared->At(0, 0).icon.IsEmpty());
  // A cell's own icon put into another cell of the private map.
  EXPECT_TRUE(SetCellIcon(map, 1, 0, map->At(1, 1).icon));
  EXPECT_TRUE(map->At(1, 0).icon.SameBlock(icon));
}

TEST(MapNew, SidesAreBounded) {
  Icon icon = NewIcon();
  struct Case {
    std::int64_t w, h;
    std::int32_t want_w, want_h;
  } cases[] = {{4, 3, 4, 3},          {0, 0, 1, 1},          {-5, kTiny, 1, 1},
               {kHuge, 1, 4096, 1},   {1, 4097, 1, 4096},    {4096, 2, 4096, 2}};
  for (const Case& c : cases) {
    Map map = NewFilledMap(c.w, c.h, icon);
    EXPECT_EQ(map->Width, c.want_w) << c.w << " x " << c.h;
    EXPECT_EQ(map->Height, c.want_h) << c.w << " x " << c.h;
    EXPECT_TRUE(map->At(map->Width - 1, map->Height - 1).icon.SameBlock(icon));
    EXPECT_EQ(map->At(0, 0).CellValue, 0u);
  }
}

// A target of 4 x 3 (values 100..111) and a source of 3 x 3 (values 1..9).
TEST(MapCopyBlock, ClipsAgainstBothMaps) {
  struct Copied {
    int tx, ty, sx, sy;
  };
  struct Case {
    const char* what;
    std::int64_t x, y, sx, sy, w, h;
    std::vector<Copied> copied;
  } cases[] = {
      {"whole", 0, 0, 0, 0, 3, 3,
       {{0, 0, 0, 0}, {1, 0, 1, 0}, {2, 0, 2, 0}, {0, 1, 0, 1}, {1, 1, 1, 1}, {2, 1, 2, 1}, {0, 2, 0, 2},
        {1, 2, 1, 2}, {2, 2, 2, 2}}},
      {"x = -1: the right two columns", -1, 0, 0, 0, 3, 1, {{0, 0, 1, 0}, {1, 0, 2, 0}}},
      {"past the top right", 2, 1, 0, 0, 2000000, 2000000, {{2, 1, 0, 0}, {3, 1, 1, 0}, {2, 2, 0, 1}, {3, 2, 1, 1}}},
      {"negative source moves the target", 0, 0, -1, -2, 2, 3, {{1, 2, 0, 0}}},
      {"source past its end", 0, 0, 2, 2, 5, 5, {{0, 0, 2, 2}}},
      {"target start outside", 4, 0, 0, 0, 1, 1, {}},
      {"above the target", 0, 3, 0, 0, 1, 1, {}},
      {"source outside", 0, 0, 3, 0, 1, 1, {}},
      {"zero width", 0, 0, 0, 0, 0, 1, {}},
      {"negative height", 0, 0, 0, 0, 1, -4, {}},
      {"source moved past the target", 0, 0, -4, 0, 5, 1, {}},
      {"huge negative x", kTiny, 0, 0, 0, kHuge, kHuge, {}},
      {"huge positions", kHuge, kHuge, kTiny, kTiny, kHuge, kHuge, {}},
  };
  const Map source = Numbered(3, 3, 1);
  for (const Case& c : cases) {
    Map target = Numbered(4, 3);
    const Map original = target;
    CopyMapBlock(target, c.x, c.y, source, c.sx, c.sy, c.w, c.h);
    std::vector<std::uint32_t> want = Values(original);
    for (const Copied& d : c.copied) want[static_cast<std::size_t>(d.ty * 4 + d.tx)] = 1u + d.sy * 3 + d.sx;
    EXPECT_EQ(Values(target), want) << c.what;
    EXPECT_EQ(target.SameBlock(original), c.copied.empty()) << c.what;
    EXPECT_EQ(Values(original), Values(Numbered(4, 3))) << c.what;
  }
}

TEST(MapCopyBlock, CopiesIconsAndCopiesWithinItself) {
  Icon icon = NewIcon();
  Map source = Numbered(2, 1, 1);
  source->At(1, 0).icon = icon;
  Map target = Numbered(3, 1);
  CopyMapBlock(target, 1, 0, source, 0, 0, 2, 1);
  EXPECT_TRUE(target->At(2, 0).icon.SameBlock(icon));
  EXPECT_TRUE(target->At(1, 0).icon.IsEmpty());

  // A map copied onto itself, shifted: the cells come from before the copy.
  Map self = Numbered(4, 1);
  CopyMapBlock(self, 1, 0, self, 0, 0, 3, 1);
  EXPECT_EQ(Values(self), (std::vector<std::uint32_t>{100, 100, 101, 102}));
}

}  // namespace
}  // namespace arbor
