// The music commands and the numbers of the music playing, as the program reaches them.
#include "compiler/recipes.h"
#include "interp/run.h"
#include "sound/sequencer.h"

namespace arbor {
namespace {

Music NextOne() {
  Music music;
  NextMusic(music);
  return music;
}

// PlayOnce and PlayRepeating differ only in the repeat flag they pass to PlayMusic.
void PlayOnce() { PlayMusic(NextOne(), false); }
void PlayRepeating() { PlayMusic(NextOne(), true); }
// Closing also clears the pause flag, so PausedNow reports 0 after a close.
void Close() {
  CloseMusic();
  g_sequencer.Paused = false;
}
void Toggle() { ToggleMusicPause(); }
void SetPaused() { SetMusicPaused(NextBoolean()); }
// The operand is in seconds and the sequencer takes milliseconds, so 2.5 becomes 2500.
void Seek() { SeekMusic(NextNumber() * 1000); }
// Position and Length turn the sequencer's milliseconds into seconds, so 1500 ms reads as 1.5.
double Position() { return g_sequencer.PositionMs * 0.001; }
double Length() { return g_sequencer.LengthMs * 0.001; }
std::uint8_t PausedNow() { return g_sequencer.Paused ? 1 : 0; }

}  // namespace

// Command 413 runs SetPaused when it gets a boolean operand and Toggle when it gets none.
void RegisterMusicRecipes(RecipeBook& book) {
  constexpr Kind M = Kind::Music, N = Kind::Number, B = Kind::Boolean;
  book.Command(410) = {RecipeType::OneOperand, PlayOnce, {}, M};
  book.Command(411) = {RecipeType::OneOperand, PlayRepeating, {}, M};
  book.Command(412) = {RecipeType::Plain, Close};
  book.Command(413) = {RecipeType::OperandOrNone, SetPaused, Toggle, B};
  book.Command(415) = {RecipeType::OneOperand, Seek, {}, N};
  book.Function(N, 415) = {RecipeType::Plain, Position};
  book.Function(N, 416) = {RecipeType::Plain, Length};
  book.Function(B, 413) = {RecipeType::Plain, PausedNow};
}

}  // namespace arbor
