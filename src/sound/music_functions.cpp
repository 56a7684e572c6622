// The music file function and command, as the program reaches them.
#include "compiler/recipes.h"
#include "interp/run.h"
#include "sound/midi_file.h"

namespace arbor {
namespace {

void FileMusic(Music& out) { LoadMusicFile(out); }

void WriteMusicCommand() {
  Music music;
  NextMusic(music);
  SaveMusicFile(music);
}

}  // namespace

void RegisterMusicFileRecipes(RecipeBook& book) {
  book.Function(Kind::Music, 480) = {RecipeType::Plain, FileMusic};
  book.Command(480) = {RecipeType::OneOperand, WriteMusicCommand, {}, Kind::Music};
}

}  // namespace arbor
