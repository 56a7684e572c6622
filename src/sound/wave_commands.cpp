// The sound commands and the numbers of what plays, as the program reaches them.
#include <algorithm>
#include <cmath>

#include "compiler/recipes.h"
#include "interp/run.h"
#include "sound/wave_output.h"

namespace arbor {
namespace {

// Binds the sound commands and functions to their recipe numbers. Each handler takes its operands
// with the Next readers, in the order its recipe lists them, and hands them to the wave output
// engine. The loops operand is clamped to the 32-bit range and rounded to the nearest whole
// number, with NaN giving 0, so every double converts without overflow.
std::int32_t RoundedLoops(double loops) {
  if (std::isnan(loops)) return 0;
  return static_cast<std::int32_t>(std::nearbyint(std::clamp(loops, -2147483648.0, 2147483647.0)));
}

// Must read in the order of the list registered under 299: sound, volume, balance, speed, loops,
// restart.
void PlayCommand() {
  Sound sound;
  NextSound(sound);
  PlayRequest request;
  request.volume = NextNumber();
  request.balance = NextNumber();
  request.speed = NextNumber();
  request.loops = RoundedLoops(NextNumber());
  request.restart = NextBoolean();
  PlaySound(sound, request);
}

void StopOneCommand() {
  Sound sound;
  NextSound(sound);
  StopSound(sound);
}

void StopAllCommand() { StopAllSounds(); }
void SeekCommand() { SeekSound(NextNumber()); }
void PauseCommand() { PauseSounds(NextBoolean()); }
// With no operand, flips the current pause state.
void TogglePauseCommand() { PauseSounds(!g_wave.Paused); }
double PositionNow() { return SoundPosition(); }
std::uint8_t PausedNow() { return g_wave.Paused ? 1 : 0; }

}  // namespace

void RegisterWaveOutputRecipes(RecipeBook& book) {
  constexpr Kind S = Kind::Sound, N = Kind::Number, B = Kind::Boolean;
  book.Command(299) = OrderedRecipe(PlayCommand, {Required(S, "sound"), Optional(N, 1, "volume"),
                                                  Optional(N, 0, "balance"), Optional(N, 1, "speed"),
                                                  Optional(N, 1, "loops"), Optional(B, 1, "restart")});
  // With a sound, stops that one; with none, stops them all.
  book.Command(300) = {RecipeType::OperandOrNone, StopOneCommand, StopAllCommand, S};
  book.Command(640) = {RecipeType::OneOperand, SeekCommand, {}, N};
  book.Command(641) = {RecipeType::OperandOrNone, PauseCommand, TogglePauseCommand, B};
  book.Function(N, 640) = {RecipeType::Plain, PositionNow};
  book.Function(B, 641) = {RecipeType::Plain, PausedNow};
}

}  // namespace arbor
