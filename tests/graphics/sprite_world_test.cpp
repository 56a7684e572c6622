// Sprites in motion: steps and their timing, directions, the phases of
// walking and standing, the draw order, and drawing into the composed
// buffer with the status bar.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "graphics/map_ops.h"
#include "graphics/screen.h"
#include "graphics/sprite_world.h"
#include "startup/runtime.h"

namespace arbor {
namespace {

constexpr double kPi = std::numbers::pi;

// The defaults match the sprite records of the program tests: one phase and one direction, delay
// 55, 8 steps a tile, level 1000, 32 x 32.
struct LookSpec {
  std::int32_t phases = 1, directions = 1, standing = 1;
  std::int32_t delay = 55;
  double steps_per_tile = 8;
  std::int32_t level = 1000;
  std::int32_t width = 32, height = 32;
};

// Picture k of a look is filled with the colour 100 + k, so that a drawn
// pixel tells which picture was chosen.
SpriteLook Look(const LookSpec& spec) {
  SpriteLook look = MakeSpriteLook({spec.phases, spec.directions, spec.standing, spec.delay, spec.level,
                                    spec.steps_per_tile});
  for (std::int64_t k = 0; k < look->PictureCount(); ++k) {
    Picture p = NewPicture(spec.width, spec.height);
    for (std::uint8_t& px : WritablePixels(p)) px = static_cast<std::uint8_t>(100 + k);
    look->Pictures()[k] = p;
  }
  return look;
}

class SpriteWorldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test starts with a 10 x 8 map of empty icons as the main map, so the positions used
    // below lie on it.
    rt_.values.maps.Push(NewFilledMap(10, 8, Icon()));
    SetMainMap();
  }

  // A sprite at (x, y), visible unless asked otherwise.
  std::int32_t Add(const LookSpec& spec, double x = 0, double y = 0, bool visible = true) {
    Sprite s;
    s.Data = Look(spec);
    rt_.values.sprites.Push(std::move(s));
    const std::int32_t index = rt_.values.sprites.Count() - 1;
    SetSpritePosition(index, x, y);
    SetSpriteVisible(index, visible);
    return index;
  }
  Sprite& At(std::int32_t index) { return rt_.values.sprites[static_cast<std::size_t>(index)]; }

  // Ticks until the sprite's step ends (as the waiting commands see it).
  int TicksToStepEnd(std::int32_t index) {
    int ticks = 0;
    while (At(index).StepsLeft > 0 && ticks < 1000) TickSprites(), ++ticks;
    return ticks;
  }

  Runtime rt_;
};

TEST_F(SpriteWorldTest, TicksPerStepFollowTheDelay) {
  struct Case {
    std::int32_t delay;
    std::int32_t ticks_per_change;
    int ticks_for_one_tile;  // 8 steps; the first comes on the first tick
  } cases[] = {{32, 0, 8}, {33, 1, 8}, {55, 1, 8}, {110, 2, 15}, {0, 0, 8}};
  for (const Case& c : cases) {
    EXPECT_EQ(SpriteTicksPerChange(c.delay), c.ticks_per_change) << c.delay;
    const std::int32_t s = Add({.delay = c.delay});
    SetSpritePosition(s, 1, 0);
    EXPECT_EQ(TicksToStepEnd(s), c.ticks_for_one_tile) << c.delay;
  }
}

TEST_F(SpriteWorldTest, OneTileIsEightStepsOfFourPixels) {
  // 8 steps over a 32-pixel tile move 4 pixels a step.
  const std::int32_t s = Add({.steps_per_tile = 8});
  SetSpritePosition(s, 1, 0);
  EXPECT_EQ(At(s).TargetX, 1);
  EXPECT_EQ(At(s).PixelX, 0);  // drawn where it was until the first tick
  for (int step = 1; step <= 8; ++step) {
    TickSprites();
    EXPECT_EQ(At(s).PixelX, 4 * step);
    EXPECT_EQ(At(s).Moving, 1);
  }
  // After the 8th step StepsLeft is 0 but the sprite is still moving. Only the next tick ends the
  // walk, sets StepsLeft to -1 and takes the sprite off the moving list.
  EXPECT_EQ(At(s).StepsLeft, 0);
  TickSprites();  // the arrival
  EXPECT_EQ(At(s).Moving, 0);
  EXPECT_EQ(At(s).StepsLeft, -1);
  EXPECT_TRUE(g_sprite_world.MovingList.empty());
  EXPECT_EQ(At(s).CurrentX, 1);
}

TEST_F(SpriteWorldTest, NoStepsPerTileJumpsAndHiddenSpritesMoveAtOnce) {
  const std::int32_t jumper = Add({.steps_per_tile = 0});
  SetSpritePosition(jumper, 3, 2);
  // With 0 steps a tile the sprite jumps: tiles (3, 2) are pixels (96, 64), and no walk is left.
  EXPECT_EQ(At(jumper).PixelX, 96);
  EXPECT_EQ(At(jumper).PixelY, 64);
  EXPECT_EQ(At(jumper).Moving, 0);
  EXPECT_EQ(At(jumper).StepsLeft, -1);

  const std::int32_t hidden = Add({}, 0, 0, false);
  SetSpritePosition(hidden, 2.5, 1);
  // A hidden sprite is placed at once too: x 2.5 is pixel 80.
  EXPECT_EQ(At(hidden).PixelX, 80);
  EXPECT_EQ(At(hidden).Moving, 0);

  // Hiding in the middle of a walk finishes it.
  const std::int32_t walker = Add({});
  SetSpritePosition(walker, 2, 0);
  // The tick puts the sprite one step into a two-tile walk. Hiding it then puts it at its target,
  // pixel 64, and ends the walk.
  TickSprites();
  SetSpriteVisible(walker, false);
  EXPECT_EQ(At(walker).Moving, 0);
  EXPECT_EQ(At(walker).CurrentX, 2);
  EXPECT_EQ(At(walker).PixelX, 64);
  EXPECT_TRUE(g_sprite_world.MovingList.empty());
}

TEST_F(SpriteWorldTest, TargetsThatAreNoNumbersNeverOverflowTheSteps) {
  const std::int32_t s = Add({});
  // NaN, 1e300 and minus infinity as targets must leave StepsLeft at -1 or more and a valid
  // direction. Hiding, placing and showing again resets the sprite between targets.
  for (double x : {std::nan(""), 1e300, -HUGE_VAL}) {
    SetSpritePosition(s, x, 0);
    for (int i = 0; i < 3; ++i) TickSprites();
    EXPECT_GE(At(s).StepsLeft, -1) << x;
    EXPECT_GE(At(s).Direction, 0) << x;
    SetSpriteVisible(s, false);  // back home at once
    SetSpritePosition(s, 0, 0);
    SetSpriteVisible(s, true);
  }
}

TEST_F(SpriteWorldTest, DirectionsAreTheNearestOfN) {
  struct Case {
    double angle;
    std::int32_t directions;
    bool ok;
    std::int32_t want;
  } cases[] = {
      {3 * kPi / 4, 8, true, 3},           {7 * kPi / 4 + kPi / 2, 8, true, 1}, {-kPi / 4, 8, true, 7},
      {2 * kPi, 8, true, 0},               {kPi / 8 - 1e-9, 8, true, 0},        {kPi, 1, true, 0},
      {1e300, 8, true, -1},                {std::nan(""), 8, false, 0},         {INFINITY, 8, false, 0},
  };
  // Each of the 8 directions spans pi/4: 9pi/4 wraps to direction 1, -pi/4 gives 7 and 2pi gives
  // 0. pi/8 - 1e-9 stays just short of direction 1. A want of -1 checks only the range; NaN and
  // infinity make the call return false.
  for (const Case& c : cases) {
    // -5 lies outside every range, so the range check proves d was written.
    std::int32_t d = -5;
    EXPECT_EQ(DirectionOfAngle(c.angle, c.directions, d), c.ok) << c.angle;
    if (!c.ok) continue;
    if (c.want >= 0) {
      EXPECT_EQ(d, c.want) << c.angle;
    }
    EXPECT_TRUE(d >= 0 && d < c.directions) << c.angle;
  }

  // A walk up and to the left faces direction 3 of 8.
  const std::int32_t s = Add({.directions = 8}, 2, 2);
  // From (2, 2) to (1, 3) is one left and one up, angle 3pi/4, direction 3 of 8.
  SetSpritePosition(s, 1, 3);
  EXPECT_EQ(At(s).Direction, 3);
  EXPECT_DOUBLE_EQ(At(s).Angle, 3 * kPi / 4);

  // Turning left from direction 7 of 8 gives direction 1.
  SetSpriteAngle(s, 7 * kPi / 4);
  EXPECT_EQ(At(s).Direction, 7);
  // Turning left adds pi/2: 7pi/4 + pi/2 = 9pi/4 wraps to direction 1. A NaN angle keeps the
  // direction.
  SetSpriteAngle(s, At(s).Angle + kPi / 2);
  EXPECT_EQ(At(s).Direction, 1);
  SetSpriteAngle(s, std::nan(""));
  EXPECT_EQ(At(s).Direction, 1);
}

TEST_F(SpriteWorldTest, WalkingAndStandingPhases) {
  // 4 phases, 2 of them standing: 2, 3, 2, 3 on the way; the arrival in 3
  // goes on with 0, then 1, 0 standing.
  const std::int32_t s = Add({.phases = 4, .standing = 2, .steps_per_tile = 1});
  SetSpritePosition(s, 4, 0);
  std::vector<std::int32_t> walking;
  for (int i = 0; i < 4; ++i) TickSprites(), walking.push_back(At(s).Phase);
  EXPECT_EQ(walking, (std::vector<std::int32_t>{2, 3, 2, 3}));
  TickSprites();
  EXPECT_EQ(At(s).Moving, 0);
  EXPECT_EQ(At(s).Phase, 0);
  std::vector<std::int32_t> standing;
  for (int i = 0; i < 3; ++i) TickSprites(), standing.push_back(At(s).Phase);
  EXPECT_EQ(standing, (std::vector<std::int32_t>{1, 0, 1}));

  // A requested phase is taken at the next change.
  At(s).RequestedPhase = 3;
  TickSprites();
  EXPECT_EQ(At(s).Phase, 3);
  EXPECT_EQ(At(s).RequestedPhase, -1);

  // A new look keeps a walking phase a walking phase.
  SetSpritePosition(s, 5, 0);
  TickSprites();
  EXPECT_EQ(At(s).Phase, 2);
  // The old phase 2 is the first walking phase. In the new look with 3 standing phases, the first
  // walking phase is 3.
  SetSpriteData(s, Look({.phases = 6, .standing = 3}));
  EXPECT_EQ(At(s).Phase, 3);
}

TEST_F(SpriteWorldTest, StaleIndicesAreDropped) {
  const std::int32_t s = Add({.phases = 2, .standing = 2});
  SetSpritePosition(s, 1, 0);
  rt_.values.sprites.Pop(1);  // the frame that held it is gone
  // Ticking drops the popped sprite's index from all three lists, and the calls below ignore it.
  TickSprites();
  EXPECT_TRUE(g_sprite_world.MovingList.empty());
  EXPECT_TRUE(g_sprite_world.StandingList.empty());
  EXPECT_TRUE(g_sprite_world.VisibleList.empty());
  AddToDrawList(s);
  EXPECT_TRUE(g_sprite_world.DrawList.empty());
  DrawSprite(s);
  PixelRect area;
  EXPECT_FALSE(SpriteArea(s, area));
}

TEST_F(SpriteWorldTest, DrawListByLevelThenHeight) {
  struct Entry {
    std::int32_t level;
    double y;
  } entries[] = {{5, 2}, {10, 0}, {5, 1}, {-1, 0}, {5, 1}};
  std::vector<std::int32_t> added;
  for (const Entry& e : entries) {
    added.push_back(Add({.level = e.level}, 0, e.y));
    AddToDrawList(added.back());
  }
  AddToDrawList(added[0]);  // once only
  // Higher level comes first: 10, then 5, then -1. Within level 5 the smaller y comes first, and
  // the two entries at level 5, y 1 keep the order they were added.
  EXPECT_EQ(g_sprite_world.DrawList,
            (std::vector<std::int32_t>{added[1], added[2], added[4], added[0], added[3]}));
  ClearDrawList();
  EXPECT_TRUE(g_sprite_world.DrawList.empty());
  EXPECT_EQ(At(added[0]).InDrawList, 0);
}

class SpriteDrawTest : public SpriteWorldTest {
 protected:
  // ClearComposed fills the buffer with 7, a colour no test picture uses since each is 100 + k.
  std::uint8_t Pixel(std::int64_t x, std::int64_t y) { return *g_screen.ComposedAt(x, y); }
  void ClearComposed() { std::fill(g_screen.ComposedBuffer.begin(), g_screen.ComposedBuffer.end(), 7); }
};

TEST_F(SpriteDrawTest, PictureOfDirectionAndPhaseClipped) {
  ClearComposed();
  // -0.125 of a 32-pixel tile is x -4, so the 8 x 4 picture covers only columns 0 to 3 and rows 0
  // to 3 of the buffer.
  const std::int32_t s = Add({.phases = 3, .directions = 2, .standing = 3, .width = 8, .height = 4}, -0.125, 0);
  At(s).Direction = 1;
  At(s).Phase = 2;
  DrawSprite(s);
  EXPECT_EQ(Pixel(0, 0), 105);  // picture 1 x 3 + 2
  EXPECT_EQ(Pixel(3, 3), 105);
  EXPECT_EQ(Pixel(4, 0), 7);  // the 4 columns left of the buffer were cut
  EXPECT_EQ(Pixel(0, 4), 7);

  // The clip's corners are sorted; nothing is drawn outside it.
  ClearComposed();
  // Corners (2, 3) and (1, 0) sort to x from 1 up to 2 exclusive and y from 0 up to 3 exclusive.
  // Only column 1, rows 0 to 2, takes pixels.
  g_screen.SpriteClip = {2, 3, 1, 0};
  DrawSprite(s);
  EXPECT_EQ(Pixel(1, 0), 105);
  EXPECT_EQ(Pixel(1, 2), 105);
  EXPECT_EQ(Pixel(0, 0), 7);
  EXPECT_EQ(Pixel(2, 0), 7);
  EXPECT_EQ(Pixel(1, 3), 7);
}

TEST_F(SpriteDrawTest, StatusBar) {
  // Tile (1, 1) is pixel (32, 32), where the 10 x 8 picture lies.
  const std::int32_t s = Add({.width = 10, .height = 8}, 1, 1);
  const std::int64_t x0 = 32, y0 = 32;
  auto row = [&](std::int64_t y) {
    std::vector<std::uint8_t> r;
    for (std::int64_t x = x0; x < x0 + 10; ++x) r.push_back(Pixel(x, y0 + y));
    return r;
  };
  using Row = std::vector<std::uint8_t>;
  const Row plain(10, 100);

  ClearComposed();
  At(s).ShowStatus = 0;
  At(s).StatusValue = -1;
  DrawSprite(s);
  for (int y = 0; y < 8; ++y) EXPECT_EQ(row(y), plain) << y;

  struct Case {
    double value;
    std::uint8_t colour;
    int filled;
  } cases[] = {{0.3, 56, 3}, {0.5, 80, 5}, {0.1, 2, 1}, {-0.5, 2, 0}, {2, 80, 10}};
  // The bar fills value * 10 of the 10 columns, clamped: 0.3 fills 3, -0.5 none and 2 all, in a
  // colour that depends on the value. Row 0 and the outer columns of rows 1 to 4 are 212, and the
  // unfilled bar is 223.
  for (const Case& c : cases) {
    ClearComposed();
    At(s).ShowStatus = 1;
    At(s).StatusValue = c.value;
    DrawSprite(s);
    EXPECT_EQ(row(0), Row(10, 212)) << c.value;
    const Row framed{212, 100, 100, 100, 100, 100, 100, 100, 100, 212};
    for (int y = 1; y < 5; ++y) EXPECT_EQ(row(y), framed) << c.value << " row " << y;
    Row bar(10, 223);
    std::fill_n(bar.begin(), c.filled, c.colour);
    for (int y = 5; y < 8; ++y) EXPECT_EQ(row(y), bar) << c.value << " row " << y;
  }
}

TEST_F(SpriteWorldTest, CellInFrontBySector) {
  // 16 directions: direction d is sector d.
  const std::int64_t dx[16] = {1, 1, 1, 1, 0, -1, -1, -1, -1, -1, -1, -1, 0, 1, 1, 1};
  const std::int64_t dy[16] = {0, 1, 1, 1, 1, 1, 1, 1, 0, -1, -1, -1, -1, -1, -1, -1};
  Sprite s;
  s.Data = Look({.directions = 16});
  // Target (4.4, 2.6) rounds to cell (4, 3), the base of every expected cell.
  s.TargetX = 4.4;
  s.TargetY = 2.6;
  for (std::int32_t d = 0; d < 16; ++d) {
    s.Direction = d;
    std::int64_t x, y;
    CellInFront(s, x, y);
    EXPECT_EQ(x, 4 + dx[d]) << d;
    EXPECT_EQ(y, 3 + dy[d]) << d;
  }
  s.Data = Look({.directions = 8});
  s.Direction = 2;  // sector 4: up
  std::int64_t x, y;
  CellInFront(s, x, y);
  EXPECT_EQ(x, 4);
  EXPECT_EQ(y, 4);
}

}  // namespace
}  // namespace arbor
