// The sprites in motion: the lists of moving, standing, visible and
// to-be-drawn sprites (indices into the sprite value list), the tick's
// movement and animation, and drawing a sprite into the composed buffer.
#pragma once

#include <cstdint>
#include <vector>

#include "graphics/screen.h"
#include "graphics/sprite.h"

namespace arbor {

struct SpriteWorld {
  std::vector<std::int32_t> MovingList;
  std::vector<std::int32_t> StandingList;
  std::vector<std::int32_t> VisibleList;
  // Ordered by Level descending and, within a level, CurrentY ascending;
  // the parallel arrays keep each entry's Level and CurrentY.
  std::vector<std::int32_t> DrawList;
  std::vector<std::int32_t> DrawLevels;
  std::vector<double> DrawYs;

  void Reset() { *this = SpriteWorld{}; }
};

extern SpriteWorld g_sprite_world;

// The pixel rectangle a visible sprite covers (inclusive, as its area is
// marked dirty: PixelX .. PixelX + width, PixelY .. PixelY + height with the
// size of picture 0); false for a sprite that is not visible or not there.
bool SpriteArea(std::int32_t index, PixelRect& area);

// Adds a sprite to the DrawList once (InDrawList).
void AddToDrawList(std::int32_t index);
// Draws a sprite into the composed buffer (skipped unless visible).
void DrawSprite(std::int32_t index);
// The drawing level of a DrawList entry.
inline std::int32_t DrawLevelAt(std::size_t entry) { return g_sprite_world.DrawLevels[entry]; }
// Empties the DrawList (clearing each sprite's InDrawList).
void ClearDrawList();

// Movement and animation of one tick (the screen's refresh countdown is the
// caller's); nothing while the program is paused.
void TickSprites();

// The changes of a sprite in the sprite value list (index checked by the
// callee: an index outside the list does nothing).
void SetSpritePosition(std::int32_t index, double x, double y);
void SetSpriteAngle(std::int32_t index, double angle);
void SetSpriteVisible(std::int32_t index, bool visible);
// A new look (the assignment of a sprite value): position and state stay.
void SetSpriteData(std::int32_t index, const SpriteLook& data);

// Marks the sprite's area dirty (only when it is visible).
void MarkSpriteDirty(std::int32_t index);

// Waits tick by tick while the sprite is in the middle of a step (returns
// at once when the program is being stopped or there is no clock).
void WaitStepEnd(std::int32_t index);

// At the start of the main run: the sprites that are visible join the
// visible list and start their standing animation.
void StartSpriteDisplay();

// A sprite record copied into a new variable (a call's frame) is a sprite
// of its own, in none of the lists: it starts hidden and standing where its
// original was going.
void DetachSprite(Sprite& sprite);

// Ticks between two steps or phase changes for a delay in milliseconds
// (0 and 1 both act on every tick).
std::int32_t SpriteTicksPerChange(std::int32_t delay_ms);

// The nearest of `directions` directions (counter-clockwise from east) to an
// angle in radians; false for an angle that is not finite (the caller keeps
// its direction).
bool DirectionOfAngle(double angle, std::int32_t directions, std::int32_t& direction);

// The main-map cell under a sprite (its target position, rounded) and the
// cell it faces (by its direction, in 16 sectors). Any cell is given; the
// caller checks it against the map.
void CellUnderSprite(const Sprite& sprite, std::int64_t& x, std::int64_t& y);
void CellInFront(const Sprite& sprite, std::int64_t& x, std::int64_t& y);

}  // namespace arbor
