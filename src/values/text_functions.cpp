/*
 * Implements the text-valued run functions and registers them in a recipe book under Kind::Text.
 * Each function pulls its operands in order with NextNumber or NextText, numbers before the text,
 * and assigns its result to `out`; the operand kinds given at registration follow that same order.
 * Positions, counts and line numbers go through NextPosition, so a huge number clips like any
 * other out-of-range position.
 */
#include "values/text_functions.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "compiler/recipes.h"
#include "interp/run.h"
#include "values/number_convert.h"
#include "values/text_number.h"

namespace arbor {
namespace {

constexpr std::uint32_t kEmptyTextConst = 717, kEmptyTextConstAlt = 718, kNewLine = 523;
constexpr std::uint32_t kConcat = 285, kNumToText = 287, kCharFromCode = 297, kTwoDigits = 512,
                        kHexText = 513, kLowerCase = 289, kUpperCase = 290;
constexpr std::uint32_t kTextLeft = 277, kTextFrom = 279, kTextMid = 281, kTextLine = 381,
                        kTextBlock = 936;
constexpr std::uint32_t kDateText = 503, kDateTextSlash = 504, kDateTextDash = 505, kTimeText = 506,
                        kTimeText12 = 507;
constexpr std::uint32_t kCommandLine = 244, kCommandLineParam = 580, kProgramFile = 581;

// Converts the next number operand with RoundToInt32; CharFromCode uses it for the character code.
int NextInteger() { return RoundToInt32(NextNumber()); }

// Positions, counts and line numbers: the integer conversion, except that a
// value too large for it counts as the farthest position, not as the
// conversion's negative "indefinite" value (which would mean "none").
int NextPosition() {
  const double value = NextNumber();
  // Example: 3e9 gives INT32_MAX, so TextLeft with it keeps the whole text.
  return value > 2147483647.0 ? INT32_MAX : RoundToInt32(value);
}

}  // namespace

void EmptyTextConst(Text& out) { out.Empty(); }

void NewLine(Text& out) { out.Assign("\r\n", 2); }

void Concat(Text& out) {
  std::int32_t more = OwnItem().param1;  // before the operands move RunPointer
  NextText(out);
  // param1 counts the operands after the first one, which is already read above; with param1 = 2
  // the result joins three texts in operand order.
  for (; more > 0; --more) {
    Text part;
    NextText(part);
    out.Append(part);
  }
}

void SingleText(Text& out) { NextText(out); }

void NumToText(Text& out) { out = NumberText(NextNumber()); }

void CharFromCode(Text& out) {
  // Only the low byte counts: 321 gives the character with code 65, and 256 gives 0, hence the
  // empty text.
  const auto code = static_cast<std::uint32_t>(NextInteger());
  out = Text(static_cast<char>(code & 0xFF));
}

// Clipped before the integer conversion, so that a value too large for it
// still gives 99 rather than the conversion's negative "indefinite" value.
void TwoDigits(Text& out) {
  const double value = std::nearbyint(NextNumber());
  // NaN fails value > 0 and becomes 0; 7.4 rounds to 7, written "07"; 1e12 becomes 99.
  const int clipped = !(value > 0) ? 0 : value > 99 ? 99 : static_cast<int>(value);
  // AppendTwoDigits adds to whatever `out` holds, so `out` is emptied first.
  out.Empty();
  out.AppendTwoDigits(clipped);
}

void HexText(Text& out) { out = Text::Hex(ToUnsignedBits(NextNumber())); }

void LowerCase(Text& out) {
  NextText(out);
  out.LowerCase();
}

void UpperCase(Text& out) {
  NextText(out);
  out.UpperCase();
}

void TextLeft(Text& out) {
  const int n = NextPosition();
  // The text is read into `out` after the count, then replaced by the part that Left returns.
  NextText(out);
  out = out.Left(n);
}

void TextFrom(Text& out) {
  const int n = NextPosition();
  NextText(out);
  // Mid with one argument runs from position n to the end of the text.
  out = out.Mid(n);
}

void TextMid(Text& out) {
  const int start = NextPosition();
  const int count = NextPosition();
  NextText(out);
  out = out.Mid(start, count);
}

void TextLine(Text& out) {
  const int line = NextPosition();
  NextText(out);
  out = out.GetLine(line);
}

void TextBlock(Text& out) {
  const int line1 = NextPosition();
  const int column1 = NextPosition();
  const int line2 = NextPosition();
  const int column2 = NextPosition();
  NextText(out);
  out = out.GetBlock(line1, column1, line2, column2);
}

void RegisterTextRecipes(RecipeBook& book) {
  // The helpers fill the recipe for (Kind::Text, id): no operands, one operand of the given kind,
  // or a list of operand kinds.
  auto plain = [&](std::uint32_t id, TextFunction f) { book.Function(Kind::Text, id) = {RecipeType::Plain, f}; };
  auto one = [&](std::uint32_t id, TextFunction f, Kind kind) {
    book.Function(Kind::Text, id) = {RecipeType::OneOperand, f, {}, kind};
  };
  auto operands = [&](std::uint32_t id, TextFunction f, std::vector<Kind> kinds) {
    Recipe& r = book.Function(Kind::Text, id);
    r = {RecipeType::Operands, f};
    r.operands = std::move(kinds);
  };
  constexpr Kind N = Kind::Number, T = Kind::Text;

  plain(kEmptyTextConst, EmptyTextConst);
  plain(kEmptyTextConstAlt, EmptyTextConst);
  plain(kNewLine, NewLine);

  // Concat takes a variable list of text operands; SingleText is stored in the same recipe next to
  // it.
  book.Function(Kind::Text, kConcat) = {RecipeType::OperandList, Concat, SingleText, Kind::Text};
  one(kNumToText, NumToText, N);
  one(kCharFromCode, CharFromCode, N);
  one(kTwoDigits, TwoDigits, N);
  one(kHexText, HexText, N);
  one(kLowerCase, LowerCase, T);
  one(kUpperCase, UpperCase, T);

  operands(kTextLeft, TextLeft, {N, T});
  operands(kTextFrom, TextFrom, {N, T});
  operands(kTextMid, TextMid, {N, N, T});
  operands(kTextLine, TextLine, {N, T});
  operands(kTextBlock, TextBlock, {N, N, N, N, T});

  // Each date and time function takes one number operand, the time number.
  one(kDateText, DateText, N);
  one(kDateTextSlash, DateTextSlash, N);
  one(kDateTextDash, DateTextDash, N);
  one(kTimeText, TimeText, N);
  one(kTimeText12, TimeText12, N);

  // The command line and the program file take no operands; a command-line parameter takes its
  // index as a number.
  plain(kCommandLine, CommandLine);
  one(kCommandLineParam, CommandLineParam, N);
  plain(kProgramFile, ProgramFile);
}

}  // namespace arbor
