/*
 * Boolean functions that the interpreter calls while it runs a program: and, or, xor, not, and
 * comparison chains over numbers, texts and block values. Each function reads its own operands in
 * order through the Next* readers. The param1 of its item counts the operands after the first, and
 * a chain that fails early skips the rest so that running goes on past all of them.
 * RegisterBooleanRecipes files each function under a function id, together with a one-operand
 * form. NumberChainTest maps a number chain function back to its test.
 */
#include "values/boolean_functions.h"

#include <cmath>

#include "compiler/recipes.h"
#include "interp/kinds.h"
#include "interp/leaf_operands.h"
#include "interp/run.h"
#include "values/number_constant.h"
#include "values/number_tests.h"

namespace arbor {
namespace {

// The operands after the one just evaluated, skipped in one step: the first
// item of every operand of a chain reaches to the chain's end.
void SkipRestOfChain() { SkipNext(); }

template <Test T>
std::uint8_t NumberChain() {
  // Works on a local copy of RunPointer, whose preceding item carries the operand count; the copy
  // is stored back before any skip or return.
  RunItem* p = RunPointer;
  std::int32_t more = p[-1].param1;
  const double first = NextNumberAt(p);
  double previous = first;
  for (; more > 0; --more) {
    const double value = NextNumberAt(p);
    // Equality is against the first operand; the orderings and "differ"
    // against the one before.
    if (!Passes(T, T == Test::Equal ? first : previous, value)) {
      RunPointer = p;
      // Skip only when operands are still unread: with three operands, failing on the second (more
      // is 2) leaves the third to skip, but failing on the third (more is 1) leaves nothing.
      if (more > 1) SkipRestOfChain();
      return 0;
    }
    previous = value;
  }
  RunPointer = p;
  return 1;
}

template <Test T>
std::uint8_t NumberAgainstZero() {
  // The one-operand form tests its operand against zero, with the operand on the left, so Greater
  // passes for 5 and fails for -1.
  return Passes(T, NextNumber(), 0) ? 1 : 0;
}

// Texts: equal to the first (same length and bytes), or each after the
// next by the user's collation.
template <bool kGreater>
std::uint8_t TextChain() {
  std::int32_t more = OwnItem().param1;
  Text first, previous, value;
  NextText(first);
  previous = first;
  for (; more > 0; --more) {
    value = Text();
    NextText(value);
    // For id 288 this passes only when the previous text is not less than or equal to the next
    // one, so the texts must sort strictly descending.
    bool pass = kGreater ? !previous.LessOrEqual(value) : value == first;
    if (!pass) {
      if (more > 1) SkipRestOfChain();
      return 0;
    }
    previous = value;
  }
  return 1;
}

std::uint8_t TextIsEmpty() {
  Text text;
  NextText(text);
  return text.Length() == 0 ? 1 : 0;
}

std::uint8_t TextIsNotEmpty() { return TextIsEmpty() ? 0 : 1; }

// Icons, maps, pictures, sprites, sounds and music compare by identity:
// every operand shares the block of the first.
template <class K>
std::uint8_t SameBlockChain() {
  std::int32_t more = OwnItem().param1;
  typename K::Value first;
  K::Next(first);
  for (; more > 0; --more) {
    typename K::Value value;
    K::Next(value);
    if (!K::Same(first, value)) {
      if (more > 1) SkipRestOfChain();
      return 0;
    }
  }
  return 1;
}

template <class K>
std::uint8_t IsEmptyValue() {
  typename K::Value value;
  K::Next(value);
  // A value is empty when it shares the block of a default-constructed value of its kind.
  return K::Same(value, typename K::Value{}) ? 1 : 0;
}

}  // namespace

std::uint8_t And() {
  // The loop runs param1 + 1 times, once per operand, and the first false operand ends it early.
  for (std::int32_t more = OwnItem().param1; more >= 0; --more)
    if (!NextBoolean()) {
      if (more > 0) SkipRestOfChain();
      return 0;
    }
  return 1;
}

std::uint8_t Or() {
  for (std::int32_t more = OwnItem().param1; more >= 0; --more)
    if (NextBoolean()) {
      if (more > 0) SkipRestOfChain();
      return 1;
    }
  return 0;
}

std::uint8_t Xor() {
  std::uint8_t result = 0;
  // Xor never short-circuits, so it reads every operand; the result is 1 when an odd number of
  // them are true.
  for (std::int32_t more = OwnItem().param1; more >= 0; --more) result ^= NextBoolean() ? 1 : 0;
  return result;
}

std::uint8_t Not() { return NextBoolean() ? 0 : 1; }

std::uint8_t SingleBoolean() { return NextBoolean() ? 1 : 0; }

int NumberChainTest(BooleanFunction f) {
  // The entries must follow the order of the Test values, so that an index found here is that
  // test; any other function gives -1.
  constexpr BooleanFunction kChains[kTestCount] = {
      NumberChain<Test::Equal>,        NumberChain<Test::NotEqual>, NumberChain<Test::GreaterOrEqual>,
      NumberChain<Test::LessOrEqual>,  NumberChain<Test::Greater>,  NumberChain<Test::Less>,
  };
  for (int t = 0; t < kTestCount; ++t)
    if (f == kChains[t]) return t;
  return -1;
}

void RegisterBooleanRecipes(RecipeBook& book) {
  // Each entry gives the recipe type, the function for a list of operands, the function for a
  // single operand and the kind of the operands.
  book.Function(Kind::Boolean, 65) = {RecipeType::Plain, TrueConstant};
  book.Function(Kind::Boolean, 66) = {RecipeType::Plain, FalseConstant};
  book.Function(Kind::Boolean, 35) = {RecipeType::OperandList, And, SingleBoolean, Kind::Boolean};
  book.Function(Kind::Boolean, 36) = {RecipeType::OperandList, Or, SingleBoolean, Kind::Boolean};
  book.Function(Kind::Boolean, 37) = {RecipeType::OperandList, Xor, SingleBoolean, Kind::Boolean};
  book.Function(Kind::Boolean, 38) = {RecipeType::OneOperand, Not, {}, Kind::Boolean};
  auto comparison = [&](std::uint32_t id, BooleanFunction chain, BooleanFunction single) {
    book.Function(Kind::Boolean, id) = {RecipeType::OperandList, chain, single, Kind::Number};
  };
  comparison(29, NumberChain<Test::Equal>, NumberAgainstZero<Test::Equal>);
  comparison(30, NumberChain<Test::NotEqual>, NumberAgainstZero<Test::NotEqual>);
  comparison(31, NumberChain<Test::GreaterOrEqual>, NumberAgainstZero<Test::GreaterOrEqual>);
  comparison(32, NumberChain<Test::LessOrEqual>, NumberAgainstZero<Test::LessOrEqual>);
  comparison(33, NumberChain<Test::Greater>, NumberAgainstZero<Test::Greater>);
  comparison(34, NumberChain<Test::Less>, NumberAgainstZero<Test::Less>);
  book.Function(Kind::Boolean, 239) = {RecipeType::OperandList, TextChain<false>, TextIsEmpty, Kind::Text};
  book.Function(Kind::Boolean, 288) = {RecipeType::OperandList, TextChain<true>, TextIsNotEmpty, Kind::Text};
  auto identity = [&](std::uint32_t id, BooleanFunction chain, BooleanFunction single, Kind kind) {
    book.Function(Kind::Boolean, id) = {RecipeType::OperandList, chain, single, kind};
  };
  identity(240, SameBlockChain<IconKind>, IsEmptyValue<IconKind>, Kind::Icon);
  identity(643, SameBlockChain<MapKind>, IsEmptyValue<MapKind>, Kind::Map);
  identity(644, SameBlockChain<PictureKind>, IsEmptyValue<PictureKind>, Kind::Picture);
  identity(645, SameBlockChain<SpriteKind>, IsEmptyValue<SpriteKind>, Kind::Sprite);
  identity(646, SameBlockChain<SoundKind>, IsEmptyValue<SoundKind>, Kind::Sound);
  identity(647, SameBlockChain<MusicKind>, IsEmptyValue<MusicKind>, Kind::Music);
}

}  // namespace arbor
