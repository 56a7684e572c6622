// Sprites: the shared look (SpriteData: pictures per direction and phase,
// delay, level, speed) and the per-variable record (position, direction,
// phase, movement state).
#pragma once

#include <cstdint>

#include "graphics/pictures.h"
#include "values/shared_block.h"

namespace arbor {

struct alignas(alignof(Picture)) SpriteData {
  std::uint32_t RefCount;
  std::int32_t PhaseCount;
  std::int32_t DirectionCount;
  std::int32_t StandingPhases;
  std::int32_t Delay;  // milliseconds
  std::int32_t Level;
  double StepsPerTile;
  // DirectionCount x PhaseCount pictures, (direction d, phase p) at d x PhaseCount + p.
  Picture* Pictures() { return reinterpret_cast<Picture*>(this + 1); }
  std::int64_t PictureCount() const { return static_cast<std::int64_t>(PhaseCount) * DirectionCount; }

  static SpriteData* Empty();  // the default look
  static void Destroy(SpriteData* data);
};
using SpriteLook = SharedHandle<SpriteData>;

inline constexpr std::int32_t kDefaultSpriteDelay = 55;
inline constexpr std::int32_t kDefaultSpriteLevel = 1000;
inline constexpr double kDefaultStepsPerTile = 8.0;

struct SpriteHeader {
  std::int32_t phases;
  std::int32_t directions;
  std::int32_t standing;
  std::int32_t delay;
  std::int32_t level;
  double steps_per_tile;
};

// A look with room for phases x directions pictures, all the empty picture.
SpriteLook MakeSpriteLook(const SpriteHeader& header);

struct Sprite {
  SpriteLook Data;
  std::uint8_t Visible = 0;
  std::uint8_t Moving = 0;
  std::uint8_t InDrawList = 0;
  std::uint8_t InStandingList = 0;
  std::int32_t PixelX = 0;
  std::int32_t PixelY = 0;
  std::int32_t TickCountdown = 0;
  std::int32_t StepsLeft = 0;
  std::int32_t Phase = 0;
  std::int32_t Direction = 0;
  double TargetX = 0, TargetY = 0;
  double CurrentX = 0, CurrentY = 0;
  double StepX = 0, StepY = 0;
  double Angle = 0;
  std::int32_t RequestedPhase = -1;
  std::uint8_t ShowStatus = 0;
  double StatusValue = -1.0;
};

}  // namespace arbor
