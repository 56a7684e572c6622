// The sound functions and the numbers of sounds, as the program reaches them.
#include "compiler/recipes.h"
#include "interp/run.h"
#include "sound/sound_ops.h"
#include "sound/wav_file.h"

namespace arbor {
namespace {

// Reads one sound operand and replaces out with the result of Operation on it.
template <Sound (*Operation)(Sound)>
void Converted(Sound& out) {
  Sound sound;
  NextSound(sound);
  out = Operation(std::move(sound));
}

// The rate is fixed per recipe: codes 538, 539 and 540 give 11,025, 22,050 and 44,100 Hz.
template <std::int32_t kRate>
void AtRate(Sound& out) {
  Sound sound;
  NextSound(sound);
  out = ResampleToRate(std::move(sound), kRate);
}

void Joined(Sound& out) {
  std::int32_t more = OwnItem().param1;  // before the operands move RunPointer
  NextSound(out);
  // more counts the sounds after the first: 2 joins three sounds left to right, each Join taking
  // the result so far.
  for (; more > 0; --more) {
    Sound next;
    NextSound(next);
    out = Join(std::move(out), std::move(next));
  }
}

// Given as the second routine of the join recipe; it only reads the one sound.
void SingleSound(Sound& out) { NextSound(out); }

void AtSpeed(Sound& out) {
  Sound sound;
  NextSound(sound);
  out = Resample(std::move(sound), NextNumber());
}

void SineTone(Sound& out) {
  // The frequency goes into a local first because the order in which a call's arguments are
  // evaluated is unspecified, and both operands come from NextNumber in turn.
  const double frequency = NextNumber();
  out = Tone(frequency, NextNumber());
}

void AsPcm(Sound& out) {
  NextSound(out);
  ToPcm(out);
}

void Separate(Sound& out) {
  Sound sound;
  NextSound(sound);
  out = SeparateCopy(sound);
}

Sound NextOne() {
  Sound sound;
  NextSound(sound);
  return sound;
}

void FileSound(Sound& out) { LoadSoundFile(out); }

void WriteSoundCommand() {
  Sound sound;
  NextSound(sound);
  SaveWavFile(sound);
}

double BitsOf() { return NextOne()->BitsPerSample; }
double RateOf() { return NextOne()->SamplesPerSecond; }
double LengthOf() { return LengthSeconds(NextOne()); }
// 1 only for exactly two channels; any other count gives 0.
std::uint8_t StereoOf() { return NextOne()->Channels == 2 ? 1 : 0; }

}  // namespace

void RegisterSoundRecipes(RecipeBook& book) {
  constexpr Kind S = Kind::Sound, N = Kind::Number;
  // Functions 530 to 533 read numbers of one sound without changing it.
  book.Function(N, 530) = {RecipeType::OneOperand, BitsOf, {}, S};
  book.Function(N, 531) = {RecipeType::OneOperand, RateOf, {}, S};
  book.Function(Kind::Boolean, 532) = {RecipeType::OneOperand, StereoOf, {}, S};
  book.Function(N, 533) = {RecipeType::OneOperand, LengthOf, {}, S};
  book.Function(S, 534) = {RecipeType::OneOperand, Converted<To8Bits>, {}, S};
  book.Function(S, 535) = {RecipeType::OneOperand, Converted<To16Bits>, {}, S};
  book.Function(S, 536) = {RecipeType::OneOperand, Converted<ToStereo>, {}, S};
  book.Function(S, 537) = {RecipeType::OneOperand, Converted<ToMono>, {}, S};
  book.Function(S, 538) = {RecipeType::OneOperand, AtRate<11025>, {}, S};
  book.Function(S, 539) = {RecipeType::OneOperand, AtRate<22050>, {}, S};
  book.Function(S, 540) = {RecipeType::OneOperand, AtRate<44100>, {}, S};
  book.Function(S, 541) = {RecipeType::OperandList, Joined, SingleSound, S};
  book.Function(S, 542) = OrderedRecipe(AtSpeed, {Required(S, "sound"), Required(N, "factor")});
  // The frequency may be left out, and is 1000 then.
  book.Function(S, 545) = OrderedRecipe(SineTone, {Optional(N, 1000, "frequency"), Required(N, "seconds")});
  book.Function(S, 714) = {RecipeType::OneOperand, Separate, {}, S};
  book.Function(S, 728) = {RecipeType::OneOperand, AsPcm, {}, S};
  // Code 479 names both the function that reads a sound from the read file and the command that
  // writes one as WAV.
  book.Function(S, 479) = {RecipeType::Plain, FileSound};
  book.Command(479) = {RecipeType::OneOperand, WriteSoundCommand, {}, S};
}

}  // namespace arbor
