/*
 * Moves, animates and draws sprites that live in the sprite value list and are known here only by
 * their index. The lists in g_sprite_world hold those indices, and an index goes stale when its
 * frame is popped, so each use goes through SpriteAt and stale entries are dropped when they are
 * met. SetSpritePosition starts a movement by working out a direction, a step count and a step
 * delta. TickSprites counts each moving sprite down, then takes one step or lands it on its target
 * and hands it to the standing list, where its standing phases cycle. A changed sprite marks its
 * old area dirty and joins the draw list, which DrawSprite renders into the composed buffer. The
 * Moving and InDrawList flags mirror list membership, while InStandingList is set only on a
 * sprite's first standing tick.
 */
#include "graphics/sprite_world.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "interp/run.h"
#include "interp/value_lists.h"
#include "interp/waits.h"
#include "values/number_convert.h"

namespace arbor {

SpriteWorld g_sprite_world;

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;
// More steps than any program waits for; keeps the countdown arithmetic
// clear of overflow whatever distance a program asks for.
constexpr double kMaxSteps = 1e9;

// The record behind a list index, or null when the index is stale (a frame
// that held it was popped).
Sprite* SpriteAt(std::int64_t index) {
  if (g_values == nullptr || !g_values->sprites.Has(index)) return nullptr;
  return &g_values->sprites[static_cast<std::size_t>(index)];
}

bool Contains(const std::vector<std::int32_t>& list, std::int32_t index) {
  return std::find(list.rbegin(), list.rend(), index) != list.rend();
}

// Lists are searched from the end: the entry most likely to go is the one
// added last.
void RemoveFrom(std::vector<std::int32_t>& list, std::int32_t index) {
  // The `i-- > 0` form counts down from size() to 0 without unsigned wrap, and only the last
  // matching entry is removed.
  for (std::size_t i = list.size(); i-- > 0;)
    if (list[i] == index) {
      list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
      return;
    }
}

void AddOnce(std::vector<std::int32_t>& list, std::int32_t index) {
  if (!Contains(list, index)) list.push_back(index);
}

void RemoveFromStanding(Sprite& s, std::int32_t index) {
  RemoveFrom(g_sprite_world.StandingList, index);
  s.InStandingList = 0;
}

void RemoveFromMoving(Sprite& s, std::int32_t index) {
  RemoveFrom(g_sprite_world.MovingList, index);
  s.Moving = 0;
}

bool ValidPhase(const Sprite& s, std::int32_t phase) { return phase >= 0 && phase < s.Data->PhaseCount; }

// Takes the requested phase if there is a valid one.
bool TakeRequestedPhase(Sprite& s) {
  // A RequestedPhase of -1 means no request; it is reset after being taken, so each request
  // applies once.
  if (!ValidPhase(s, s.RequestedPhase)) return false;
  s.Phase = s.RequestedPhase;
  s.RequestedPhase = -1;
  return true;
}

// Floored at 1, so the modulo and the comparisons stay valid for a look with no standing phases.
std::int32_t StandingPhasesOf(const Sprite& s) { return std::max(s.Data->StandingPhases, 1); }

std::int32_t NextStandingPhase(std::int32_t phase, std::int32_t standing) {
  // Widened to 64 bits so the +1 cannot overflow; phase 2 with 3 standing phases gives 0.
  return static_cast<std::int32_t>((static_cast<std::int64_t>(phase) + 1) % standing);
}

void SetPixelsFromCurrent(Sprite& s) {
  s.PixelX = ToPixels(s.CurrentX);
  s.PixelY = ToPixels(s.CurrentY);
}

void StartStandingAnimation(Sprite& s, std::int32_t index) {
  // Only looks with at least two standing phases animate. A running countdown is kept, and
  // InStandingList is not set here: the first standing tick sets it and restarts the countdown.
  if (s.Data->StandingPhases < 2 || Contains(g_sprite_world.StandingList, index)) return;
  g_sprite_world.StandingList.push_back(index);
  if (s.TickCountdown <= 0) s.TickCountdown = SpriteTicksPerChange(s.Data->Delay);
}

// Ends a movement where it is heading: the target becomes the drawn position.
void FinishMovement(Sprite& s, std::int32_t index) {
  s.CurrentX = s.TargetX;
  s.CurrentY = s.TargetY;
  SetPixelsFromCurrent(s);
  s.StepsLeft = -1;
  RemoveFromMoving(s, index);
}

void DrawStatusBar(const Sprite& s, std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2) {
  const std::int64_t width = x2 - x1, height = y2 - y1;
  // The bar needs a white row at y1, white side columns and three gauge rows ending at y2, so it
  // takes at least 3 by 5 pixels.
  if (!s.ShowStatus || width < 3 || height < 5) return;
  const double value = s.StatusValue;
  std::int64_t filled = width;
  // A value of 1 or more fills the whole width. For example, width 10 and value 0.44 fill
  // RoundToInt64(4.4) = 4 pixels in the colour for at least 0.25.
  if (value < 0) filled = 0;
  else if (value < 1) filled = std::clamp<std::int64_t>(RoundToInt64(width * value), 0, width);
  const std::uint8_t colour = value >= 0.5 ? 80 : value >= 0.25 ? 56 : 2;
  constexpr std::uint8_t kWhite = 212, kBlack = 223;
  std::fill_n(g_screen.ComposedAt(x1, y1), width, kWhite);
  for (std::int64_t y = y1 + 1; y < y2 - 3; ++y) {
    *g_screen.ComposedAt(x1, y) = kWhite;
    *g_screen.ComposedAt(x2 - 1, y) = kWhite;
  }
  for (std::int64_t y = y2 - 3; y < y2; ++y) {
    std::uint8_t* row = g_screen.ComposedAt(x1, y);
    std::fill_n(row, filled, colour);
    std::fill_n(row + filled, width - filled, kBlack);
  }
}

}  // namespace

std::int32_t SpriteTicksPerChange(std::int32_t delay_ms) {
  // Rounds the delay to the nearest multiple of 55 ms: 100 ms gives 122 / 55 = 2 ticks, 27 ms
  // gives 0, and 28 ms gives 1.
  return static_cast<std::int32_t>((static_cast<std::int64_t>(delay_ms) + 22) / 55);
}

bool DirectionOfAngle(double angle, std::int32_t directions, std::int32_t& direction) {
  if (directions < 1) return false;
  // Rounds the angle to a count of sectors. With 8 directions, -π/4 gives -1, which fmod keeps as
  // -1 and the next step lifts to 7.
  const double steps = std::nearbyint(angle / (kTwoPi / directions));
  if (!std::isfinite(steps)) return false;
  double reduced = std::fmod(steps, static_cast<double>(directions));
  if (reduced < 0) reduced += directions;
  direction = static_cast<std::int32_t>(reduced);
  if (direction >= directions) direction = 0;  // -0.0 and rounding at the edge
  return true;
}

bool SpriteArea(std::int32_t index, PixelRect& area) {
  Sprite* s = SpriteAt(index);
  if (s == nullptr || !s->Visible) return false;
  const PictureData* first = s->Data->Pictures()[0].Get();
  // Uses picture 0's size whatever the phase; the 64-bit widening keeps position plus size from
  // overflowing.
  area = {s->PixelX, s->PixelY, std::int64_t{s->PixelX} + first->Width, std::int64_t{s->PixelY} + first->Height};
  return true;
}

void MarkSpriteDirty(std::int32_t index) {
  PixelRect area;
  if (SpriteArea(index, area)) MarkDirtyPixels(area.x1, area.y1, area.x2, area.y2);
}

void AddToDrawList(std::int32_t index) {
  Sprite* s = SpriteAt(index);
  if (s == nullptr || s->InDrawList) return;
  SpriteWorld& w = g_sprite_world;
  const std::int32_t level = s->Data->Level;
  const double y = s->CurrentY;
  std::size_t at = w.DrawList.size();
  // Walks back past entries of lower level, or of equal level and greater y. With levels [5,3,3]
  // and ys [_,1,4], a new entry of level 3 and y 2 lands at position 2, and equal ys keep their
  // insertion order.
  while (at > 0) {
    const std::size_t e = at - 1;
    if (w.DrawLevels[e] > level || (w.DrawLevels[e] == level && w.DrawYs[e] <= y)) break;
    at = e;
  }
  const auto offset = static_cast<std::ptrdiff_t>(at);
  w.DrawList.insert(w.DrawList.begin() + offset, index);
  w.DrawLevels.insert(w.DrawLevels.begin() + offset, level);
  w.DrawYs.insert(w.DrawYs.begin() + offset, y);
  s->InDrawList = 1;
}

void ClearDrawList() {
  SpriteWorld& w = g_sprite_world;
  for (std::int32_t index : w.DrawList)
    if (Sprite* s = SpriteAt(index)) s->InDrawList = 0;
  w.DrawList.clear();
  w.DrawLevels.clear();
  w.DrawYs.clear();
}

void DrawSprite(std::int32_t index) {
  Sprite* s = SpriteAt(index);
  ScreenState& screen = g_screen;
  if (s == nullptr || !s->Visible || !screen.HasBuffers()) return;
  const SpriteClipRect& c = screen.SpriteClip;
  auto limit = [](std::int64_t v, std::int64_t max) { return std::clamp<std::int64_t>(v, 0, max); };
  // The clip is clamped into the buffer and put in order, so a reversed or oversized clip still
  // works and an empty one draws nothing.
  std::int64_t cx1 = limit(c.x1, screen.BufferWidth), cx2 = limit(c.x2, screen.BufferWidth);
  std::int64_t cy1 = limit(c.y1, screen.BufferHeight), cy2 = limit(c.y2, screen.BufferHeight);
  if (cx1 > cx2) std::swap(cx1, cx2);
  if (cy1 > cy2) std::swap(cy1, cy2);
  if (cx1 >= cx2 || cy1 >= cy2) return;

  // An idle sprite shows a requested phase at once: no tick will.
  if (s->TickCountdown < 1 && !s->Moving && !s->InStandingList) TakeRequestedPhase(*s);

  SpriteData& data = *s->Data.Get();
  std::int64_t picture_index = std::int64_t{s->Direction} * data.PhaseCount + s->Phase;
  // Pictures are stored direction by direction: 4 phases, direction 2 and phase 1 give picture 9.
  // Any index out of range falls back to picture 0.
  if (picture_index < 0 || picture_index >= data.PictureCount()) picture_index = 0;
  Picture& picture = data.Pictures()[picture_index];
  // Decoded before its size and pixels are read.
  DecodePicture(picture);
  const std::int64_t w = picture->Width, h = picture->Height;
  const std::int64_t left = s->PixelX, bottom = s->PixelY;
  const std::int64_t x1 = std::max(left, cx1), x2 = std::min(left + w, cx2);
  const std::int64_t y1 = std::max(bottom, cy1), y2 = std::min(bottom + h, cy2);
  if (x1 >= x2 || y1 >= y2) return;

  const std::uint32_t klass = TransparencyClass(picture);
  std::span<const std::uint8_t> pixels = PixelsOf(picture);
  // The picture's rows start at the sprite's PixelY, each w bytes long, so the source skips the
  // rows and columns that were clipped off.
  const std::uint8_t* source = pixels.data() + (y1 - bottom) * w + (x1 - left);
  DrawByClass(screen.ComposedAt(x1, y1), screen.BufferStride, source, w, x2 - x1, y2 - y1, klass);
  DrawStatusBar(*s, x1, y1, x2, y2);
  // MergeDirtyRect takes inclusive corners, hence the -1.
  MergeDirtyRect({x1, y1, x2 - 1, y2 - 1});
}

void TickSprites() {
  if (Paused || g_values == nullptr) return;
  SpriteWorld& w = g_sprite_world;
  // Moving sprites: one step, or the arrival.
  for (std::size_t i = w.MovingList.size(); i-- > 0;) {
    const std::int32_t index = w.MovingList[i];
    Sprite* s = SpriteAt(index);
    if (s == nullptr || !s->Moving) {  // its frame is gone
      w.MovingList.erase(w.MovingList.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    // A sprite that was just started has a countdown of 1, so it acts on this tick.
    if (--s->TickCountdown >= 1) continue;
    MarkSpriteDirty(index);
    const std::int32_t standing = StandingPhasesOf(*s);
    // StepsLeft going below 0 is the arrival. The sprite snaps to its target, so error summed in
    // the steps never leaves it off by a pixel. A moving phase is shifted back by the standing
    // count and then advanced: 2 standing phases and phase 3 give 1, then 0.
    if (--s->StepsLeft < 0) {
      s->CurrentX = s->TargetX;
      s->CurrentY = s->TargetY;
      SetPixelsFromCurrent(*s);
      if (!TakeRequestedPhase(*s)) {
        if (s->Phase >= standing) s->Phase -= standing;
        s->Phase = NextStandingPhase(s->Phase, standing);
      }
      if (standing > 1) AddOnce(w.StandingList, index);
      w.MovingList.erase(w.MovingList.begin() + static_cast<std::ptrdiff_t>(i));
      s->Moving = 0;
    } else {
      s->CurrentX += s->StepX;
      s->CurrentY += s->StepY;
      SetPixelsFromCurrent(*s);
      s->TickCountdown = SpriteTicksPerChange(s->Data->Delay);
      if (!TakeRequestedPhase(*s)) {
        ++s->Phase;
        // Moving phases cycle from StandingPhases to PhaseCount-1. With 6 phases and 2 standing,
        // the sequence runs 2..5, then back to 2; a look with only standing phases wraps to 0.
        if (s->Phase >= s->Data->PhaseCount) s->Phase = standing >= s->Data->PhaseCount ? 0 : standing;
      }
    }
    AddToDrawList(index);
  }
  // Sprites whose frame is gone leave the visible list.
  std::erase_if(w.VisibleList, [](std::int32_t index) {
    const Sprite* s = SpriteAt(index);
    return s == nullptr || !s->Visible;
  });
  // Standing sprites: their standing phases in turn.
  for (std::size_t i = w.StandingList.size(); i-- > 0;) {
    const std::int32_t index = w.StandingList[i];
    Sprite* s = SpriteAt(index);
    // Hidden sprites, and sprites whose look no longer has two standing phases, leave the list;
    // live ones get their flag cleared.
    if (s == nullptr || !s->Visible || s->Data->StandingPhases < 2) {
      if (s != nullptr) s->InStandingList = 0;
      w.StandingList.erase(w.StandingList.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    const std::int32_t ticks = SpriteTicksPerChange(s->Data->Delay);
    // On the first pass a sprite gets the flag and a full wait, but no phase change.
    if (!s->InStandingList) {
      s->InStandingList = 1;
      s->TickCountdown = ticks;
      continue;
    }
    if (--s->TickCountdown >= 1) continue;
    MarkSpriteDirty(index);
    if (!TakeRequestedPhase(*s)) s->Phase = NextStandingPhase(s->Phase, s->Data->StandingPhases);
    s->TickCountdown = ticks;
  }
}

void SetSpritePosition(std::int32_t index, double x, double y) {
  Sprite* s = SpriteAt(index);
  if (s == nullptr) return;
  s->TargetX = x;
  s->TargetY = y;
  const std::int32_t px = ToPixels(x), py = ToPixels(y);
  // A hidden sprite is placed at once, with no movement.
  if (!s->Visible) {
    s->CurrentX = x;
    s->CurrentY = y;
    s->PixelX = px;
    s->PixelY = py;
    return;
  }
  // The pixel is unchanged, so nothing visible moves: any running movement ends here and the
  // standing animation starts.
  if (px == s->PixelX && py == s->PixelY) {
    MarkSpriteDirty(index);
    s->CurrentX = x;
    s->CurrentY = y;
    if (s->Moving) {
      s->StepsLeft = -1;
      RemoveFromMoving(*s, index);
    }
    if (s->Data->StandingPhases == 1) s->Phase = 0;
    AddToDrawList(index);
    StartStandingAnimation(*s, index);
    return;
  }
  RemoveFromStanding(*s, index);
  const double dx = x - s->CurrentX, dy = y - s->CurrentY;
  const SpriteData& data = *s->Data.Get();
  std::int32_t direction;
  if (DirectionOfAngle(std::atan2(dy, dx), data.DirectionCount, direction)) {
    s->Direction = direction;
    s->Angle = direction * (kTwoPi / data.DirectionCount);
  }
  if (!s->Moving) {
    s->Moving = 1;
    // A countdown of 1 makes the next tick take the first step.
    s->TickCountdown = 1;
    AddOnce(g_sprite_world.MovingList, index);
  }
  // A standing phase becomes the last standing phase, so the first step's increment enters the
  // first moving phase. With 2 standing phases, phase 0 becomes 1, then 2.
  if (s->Phase < data.StandingPhases && data.PhaseCount > data.StandingPhases) s->Phase = data.StandingPhases - 1;
  // NaN (an unreachable target) counts as no distance: one step.
  const double steps = std::nearbyint(std::sqrt(dx * dx + dy * dy) * data.StepsPerTile);
  s->StepsLeft = steps > 0 ? static_cast<std::int32_t>(std::min(steps, kMaxSteps)) : 0;
  if (s->StepsLeft > 0) {
    s->StepX = dx / s->StepsLeft;
    s->StepY = dy / s->StepsLeft;
  } else if (data.StepsPerTile != 0) {
    s->StepX = dx;
    s->StepY = dy;
  } else {  // a jump
    // The old area is marked before the position changes; the draw list then covers the new one.
    MarkSpriteDirty(index);
    s->CurrentX = x;
    s->CurrentY = y;
    s->PixelX = px;
    s->PixelY = py;
    s->StepsLeft = -1;
    RemoveFromMoving(*s, index);
    AddToDrawList(index);
    StartStandingAnimation(*s, index);
  }
}

void SetSpriteAngle(std::int32_t index, double angle) {
  Sprite* s = SpriteAt(index);
  if (s == nullptr) return;
  const std::int32_t n = s->Data->DirectionCount;
  std::int32_t direction;
  // Nothing happens for an angle that is not finite or for the same direction. Otherwise Angle
  // snaps to the exact angle of the direction.
  if (!DirectionOfAngle(angle, n, direction) || direction == s->Direction) return;
  s->Direction = direction;
  s->Angle = direction * (kTwoPi / n);
  MarkSpriteDirty(index);
}

void SetSpriteVisible(std::int32_t index, bool visible) {
  Sprite* s = SpriteAt(index);
  if (s == nullptr || (s->Visible != 0) == visible) return;
  if (!visible) {
    MarkSpriteDirty(index);
    s->Visible = 0;
    RemoveFrom(g_sprite_world.VisibleList, index);
    RemoveFromStanding(*s, index);
    // Hiding a sprite in mid-movement lands it on its target. Its phase is brought back into the
    // standing range: 2 standing phases and phase 5 give 1.
    if (s->Moving) FinishMovement(*s, index);
    const std::int32_t standing = StandingPhasesOf(*s);
    if (s->Phase >= standing) s->Phase %= standing;
    return;
  }
  s->Visible = 1;
  AddOnce(g_sprite_world.VisibleList, index);
  StartStandingAnimation(*s, index);
  MarkSpriteDirty(index);
}

void SetSpriteData(std::int32_t index, const SpriteLook& data) {
  Sprite* s = SpriteAt(index);
  if (s == nullptr || s->Data.SameBlock(data)) return;
  const std::int32_t old_standing = s->Data->StandingPhases;
  const std::int32_t new_standing = data->StandingPhases;
  if (s->Visible) {
    if (old_standing >= 2 && new_standing == 1) RemoveFromStanding(*s, index);
    MarkSpriteDirty(index);
  }
  // Old standing 2, new standing 3 and phase 4 give phase 5. Past the new PhaseCount, the phase
  // becomes the first moving phase.
  if (s->Phase >= old_standing) {  // a moving phase stays a moving phase
    s->Phase += new_standing - old_standing;
    if (s->Phase >= data->PhaseCount) s->Phase = new_standing;
  } else if (s->Phase >= new_standing) {
    s->Phase = 0;
  }
  s->Data = data;
  if (s->Phase >= s->Data->PhaseCount || s->Phase < 0) s->Phase = 0;
  // The kept Angle is mapped again onto the new look's DirectionCount.
  SetSpriteAngle(index, s->Angle);
  if (s->Visible) StartStandingAnimation(*s, index);
}

void WaitStepEnd(std::int32_t index) {
  if (CurrentHost() == nullptr) return;  // no clock: the step can never end
  for (;;) {
    const Sprite* s = SpriteAt(index);
    // A stale index or a break flag ends the wait, and so does a StepsLeft of 0 or below.
    if (s == nullptr || s->StepsLeft <= 0 || BreakFlags != 0) return;
    WaitTicks(1);
  }
}

void CellUnderSprite(const Sprite& sprite, std::int64_t& x, std::int64_t& y) {
  x = RoundToInt64(sprite.TargetX);
  y = RoundToInt64(sprite.TargetY);
}

void CellInFront(const Sprite& sprite, std::int64_t& x, std::int64_t& y) {
  CellUnderSprite(sprite, x, y);
  const std::int64_t n = std::max(sprite.Data->DirectionCount, 1);
  std::int64_t d = sprite.Direction % n;
  if (d < 0) d += n;
  // Scales the direction to 16 sectors: 8 directions and direction 3 give sector 6, one cell at
  // (-1,+1).
  const std::int64_t sector = d * 16 / n;
  // The x and y offsets of sectors 0..15, counter-clockwise from east.
  static constexpr std::int8_t kDx[16] = {1, 1, 1, 1, 0, -1, -1, -1, -1, -1, -1, -1, 0, 1, 1, 1};
  static constexpr std::int8_t kDy[16] = {0, 1, 1, 1, 1, 1, 1, 1, 0, -1, -1, -1, -1, -1, -1, -1};
  // The cell under a far-off sprite is no cell of any map; keep it so.
  if (x != INT64_MIN) x += kDx[sector];
  if (y != INT64_MIN) y += kDy[sector];
}

void StartSpriteDisplay() {
  if (g_values == nullptr) return;
  ValueList<Sprite>& sprites = g_values->sprites;
  // The position in the value list is the index the lists hold.
  for (std::int32_t i = 0; i < sprites.Count(); ++i) {
    Sprite& s = sprites[static_cast<std::size_t>(i)];
    if (!s.Visible) continue;
    AddOnce(g_sprite_world.VisibleList, i);
    StartStandingAnimation(s, i);
    MarkSpriteDirty(i);
  }
}

void DetachSprite(Sprite& sprite) {
  sprite.Visible = sprite.Moving = sprite.InDrawList = sprite.InStandingList = 0;
  sprite.CurrentX = sprite.TargetX;
  sprite.CurrentY = sprite.TargetY;
  sprite.PixelX = ToPixels(sprite.CurrentX);
  sprite.PixelY = ToPixels(sprite.CurrentY);
  // A finished movement keeps its StepsLeft. A countdown of 0 lets DrawSprite take a requested
  // phase at once.
  if (sprite.StepsLeft > 0) sprite.StepsLeft = -1;
  sprite.TickCountdown = 0;
}

}  // namespace arbor
