// The CD commands and the CD numbers and states, as the program reaches them.
#include <algorithm>
#include <cmath>

#include "compiler/recipes.h"
#include "interp/run.h"
#include "sound/cd_audio.h"

namespace arbor {
namespace {

// A track number of the program, whole; not-a-number is 0.
std::int64_t TrackNumber(double number) {
  // NaN becomes track 0, which WrapTrack turns into the last track.
  if (std::isnan(number)) return 0;
  // The clamp to plus or minus 1e15 keeps infinities and huge values inside int64 before the cast.
  return static_cast<std::int64_t>(std::nearbyint(std::clamp(number, -1e15, 1e15)));
}

void PlayTrackCommand() { PlayCdTrack(TrackNumber(NextNumber())); }
void StopCommand() { StopCd(); }
void TogglePauseCommand() { ToggleCdPause(); }
void PauseCommand() { SetCdPaused(NextBoolean()); }
void SeekDiscCommand() { SeekCdDisc(NextNumber()); }
void SeekTrackCommand() { SeekCdTrack(TrackNumber(NextNumber())); }
void SeekInTrackCommand() { SeekCdInTrack(NextNumber()); }
void ToggleTrayCommand() { ToggleCdTray(); }
void TrayCommand() { SetCdTray(NextBoolean()); }

// Every read first brings the cache up to date (at most every 18 ticks).
template <auto Field>
double Seconds() {
  RefreshCdStatus();
  // Milliseconds become seconds for the program: 61506 ms reads as 61.506.
  return static_cast<double>(g_cd.*Field) * 0.001;
}
template <auto Field>
double Count() {
  RefreshCdStatus();
  return g_cd.*Field;
}
template <auto Field>
std::uint8_t State() {
  RefreshCdStatus();
  return g_cd.*Field ? 1 : 0;
}

}  // namespace

// Binds each CD command and function number to its handler. Every function refreshes first, so
// reads close together see the same cached values until StatusAge runs out or a command marks the
// cache stale.
void RegisterCdRecipes(RecipeBook& book) {
  constexpr Kind N = Kind::Number, B = Kind::Boolean;
  book.Command(427) = OrderedRecipe(PlayTrackCommand, {Optional(N, 1, "track")});
  book.Command(428) = {RecipeType::Plain, StopCommand};
  // PauseCommand reads a boolean operand and TogglePauseCommand reads none; recipe 529 pairs the
  // tray handlers the same way.
  book.Command(429) = {RecipeType::OperandOrNone, PauseCommand, TogglePauseCommand, B};
  book.Command(433) = {RecipeType::OneOperand, SeekDiscCommand, {}, N};
  book.Command(434) = {RecipeType::OneOperand, SeekTrackCommand, {}, N};
  book.Command(436) = {RecipeType::OneOperand, SeekInTrackCommand, {}, N};
  book.Command(529) = {RecipeType::OperandOrNone, TrayCommand, ToggleTrayCommand, B};
  // A command and a function share a number where they touch the same state: 433 is the disc
  // position, 434 the track and 436 the position in the track.
  book.Function(N, 431) = {RecipeType::Plain, Seconds<&CdState::DiscLengthMs>};
  book.Function(N, 432) = {RecipeType::Plain, Count<&CdState::TrackCount>};
  book.Function(N, 433) = {RecipeType::Plain, Seconds<&CdState::DiscPositionMs>};
  book.Function(N, 434) = {RecipeType::Plain, Count<&CdState::CurrentTrack>};
  book.Function(N, 435) = {RecipeType::Plain, Seconds<&CdState::TrackLengthMs>};
  book.Function(N, 436) = {RecipeType::Plain, Seconds<&CdState::TrackPositionMs>};
  // Boolean states come back as 1 or 0.
  book.Function(B, 429) = {RecipeType::Plain, State<&CdState::PausedCd>};
  book.Function(B, 430) = {RecipeType::Plain, State<&CdState::Playing>};
  book.Function(B, 529) = {RecipeType::Plain, State<&CdState::TrayOpen>};
}

}  // namespace arbor
