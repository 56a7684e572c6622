/*
 * Implements the number run functions and registers them, together with the number constants, in
 * the recipe book. A chain function reads its count of extra operands from its own item's param1
 * and folds the operands left to right as it pulls each one. One-operand functions take a single
 * NextNumber. RegisterNumberRecipes binds each element id to a constant, to a chain plus its
 * one-operand form, to a one-operand function, or to a plain function with no operands.
 */
#include "values/number_functions.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>

#include "compiler/recipes.h"
#include "interp/leaf_operands.h"
#include "interp/run.h"
#include "startup/locale.h"
#include "startup/runtime.h"
#include "values/number_convert.h"
#include "values/random.h"
#include "values/text_numbers.h"
#include "values/time_numbers.h"

namespace arbor {

// Chains: param1 holds the number of operands after the first.
// The position stays in a register while leaf operands are read in place.
double Add() {
  RunItem* p = RunPointer;
  // p[-1] is read for the count in the same way Divide reads OwnItem().param1.
  std::int32_t more = p[-1].param1;
  double sum = NextNumberAt(p);
  for (; more > 0; --more) sum += NextNumberAt(p);
  // Writing the position back lets the caller continue after the last operand.
  RunPointer = p;
  return sum;
}

double Subtract() {
  RunItem* p = RunPointer;
  std::int32_t more = p[-1].param1;
  double value = NextNumberAt(p);
  // Left to right: operands 10, 3, 2 give 10 - 3 - 2 = 5.
  for (; more > 0; --more) value -= NextNumberAt(p);
  RunPointer = p;
  return value;
}

double Negate() { return -NextNumber(); }

double Multiply() {
  RunItem* p = RunPointer;
  std::int32_t more = p[-1].param1;
  double product = NextNumberAt(p);
  for (; more > 0; --more) product *= NextNumberAt(p);
  RunPointer = p;
  return product;
}

double DivideStep(double value, double divisor) {
  // Equal operands give 1, so 0/0 and inf/inf give 1; a NaN on either side also gives 1. Otherwise
  // IEEE division applies, so 5/0 gives +inf.
  if (value == divisor || std::isnan(value) || std::isnan(divisor)) return 1;
  return value / divisor;
}

double Divide() {
  std::int32_t more = OwnItem().param1;
  double value = NextNumber();
  for (; more > 0; --more) value = DivideStep(value, NextNumber());
  return value;
}

double Reciprocal() { return DivideStep(1, NextNumber()); }

// Written without recursion: the recursive form (a < 0 turns into -a) never
// ends for a NaN, which is neither below nor at least 0.
double FloorModulo(double a, double b) {
  // A zero divisor gives 0 rather than NaN.
  if (b == 0) return 0;
  if (std::isnan(a) || std::isnan(b)) return std::numeric_limits<double>::quiet_NaN();
  const bool negative_divisor = b < 0;
  // With a negative divisor both signs are flipped and the result negated, so the result takes the
  // divisor's sign: 7 mod -3 becomes -7 mod 3 = 2, which gives -2.
  if (negative_divisor) {
    a = -a;
    b = -b;
  }
  double r;
  if (a >= 0) {
    r = std::fmod(a, b);
  } else {
    r = b - std::fmod(-a, b);
    // -6 mod 3: 3 - fmod(6, 3) = 3, which is folded to 0. For -7 mod 3: 3 - 1 = 2.
    if (r == b) r = 0;
  }
  return negative_divisor ? -r : r;
}

double Modulo() {
  std::int32_t more = OwnItem().param1;
  double value = NextNumber();
  for (; more > 0; --more) value = FloorModulo(value, NextNumber());
  return value;
}

double Power() {
  std::int32_t more = OwnItem().param1;
  double value = NextNumber();
  // Left-associative: 2, 3, 2 gives (2^3)^2 = 64.
  for (; more > 0; --more) value = std::pow(value, NextNumber());
  return value;
}

double SingleNumber() { return NextNumber(); }

std::int32_t IntegerPartOf(double x) {
  const double t = std::trunc(x);
  // NaN and values outside the 64-bit range give 0, not the indefinite value.
  if (!(t >= -9223372036854775808.0 && t < 9223372036854775808.0)) return 0;
  const auto bits = static_cast<std::uint64_t>(static_cast<std::int64_t>(t));
  // Keeps the low 32 bits: 3e9 gives 3000000000 - 4294967296 = -1294967296.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(bits));
}

double FactorialOf(double x) {
  const auto& table = CurrentRuntime().startup.FactorialTable;
  constexpr std::int64_t kLast = kFactorialEntries - 1;  // 171! is infinite
  // Rounds to nearest; NaN gives INT32_MIN.
  const std::int64_t n = RoundToInt32(x);  // 64 bits: -INT32_MIN must not overflow
  // Non-negative n is clipped to the last entry.
  if (n >= 0) return table[static_cast<std::size_t>(std::min(n, kLast))];
  const std::int64_t m = -n;
  if (m > kLast - 1) return -table[kLast];
  // Odd negative n negates the entry: x = -3 gives -table[3], x = -4 gives table[4]. A NaN makes m
  // = 2147483648, which goes to -table[kLast] above.
  return m % 2 != 0 ? -table[static_cast<std::size_t>(m)] : table[static_cast<std::size_t>(m)];
}

double Sin() { return std::sin(NextNumber()); }
double Cos() { return std::cos(NextNumber()); }
double Tan() { return std::tan(NextNumber()); }
double Cot() { return 1.0 / std::tan(NextNumber()); }
double ArcSin() { return std::asin(NextNumber()); }
double ArcCos() { return std::acos(NextNumber()); }
double ArcTan() { return std::atan(NextNumber()); }
// Of 1/x, so 0 gives pi/2 and negative x a negative angle.
double ArcCot() { return std::atan(1.0 / NextNumber()); }
double IntegerPart() { return IntegerPartOf(NextNumber()); }

// x less x truncated. Subtracting the 32-bit IntegerPart instead would make
// the fraction of 3e9 + 0.25 come out as 4294967296.25.
double FractionPart() {
  const double x = NextNumber();
  return x - std::trunc(x);
}

double Abs() { return std::fabs(NextNumber()); }
double Sqrt() { return std::sqrt(NextNumber()); }
double Factorial() { return FactorialOf(NextNumber()); }
double DegToRad() { return NextNumber() * 0.017453292519943295; }
double RadToDeg() { return NextNumber() * 57.29577951308232; }
double Log10() { return std::log10(NextNumber()); }
double Ln() { return std::log(NextNumber()); }
double Exp() { return std::exp(NextNumber()); }

double Square() {
  const double x = NextNumber();
  return x * x;
}

double Increment() { return NextNumber() + 1; }
double Decrement() { return NextNumber() - 1; }

namespace {

// A fixed number of operands from a chain: missing ones are 0, extra ones
// are evaluated (they may call functions) and dropped.
template <std::size_t N>
std::array<double, N> FixedOperands() {
  // param1 counts the operands after the first, so one more is added.
  const std::int32_t count = OwnItem().param1 + 1;
  std::array<double, N> value{};
  for (std::int32_t i = 0; i < count; ++i) {
    const double x = NextNumber();
    // Operands beyond N are still read so that the run position passes them.
    if (static_cast<std::size_t>(i) < N) value[static_cast<std::size_t>(i)] = x;
  }
  return value;
}

}  // namespace

// hypot rather than the plain formula: a x a overflows for |a| > 1e154,
// where the floating-point unit's wider registers still gave the root.
double Hypotenuse() {
  const auto [a, b] = FixedOperands<2>();
  return std::hypot(a, b);
}

double AngleOf() {
  const auto [x, y] = FixedOperands<2>();
  const double angle = std::atan2(y, x);
  // atan2 lies in (-pi, pi]; negative angles are shifted by 2*pi, so x = 0, y = -1 gives 3*pi/2.
  return angle < 0 ? angle + 6.283185307179586 : angle;
}

double BitAnd() {
  std::int32_t more = OwnItem().param1;
  std::uint32_t bits = ToUnsignedBits(NextNumber());
  for (; more > 0; --more) bits &= ToUnsignedBits(NextNumber());
  // The 32-bit result widens to a double in 0..4294967295: -1 AND 6 is 0xFFFFFFFF & 6 = 6.
  return bits;
}

double BitOr() {
  std::int32_t more = OwnItem().param1;
  std::uint32_t bits = ToUnsignedBits(NextNumber());
  for (; more > 0; --more) bits |= ToUnsignedBits(NextNumber());
  return bits;
}

double BitXor() {
  std::int32_t more = OwnItem().param1;
  std::uint32_t bits = ToUnsignedBits(NextNumber());
  for (; more > 0; --more) bits ^= ToUnsignedBits(NextNumber());
  return bits;
}

// 0 gives 4294967295.
double BitNot() { return static_cast<std::uint32_t>(~ToUnsignedBits(NextNumber())); }
// Rotates by one bit: 0x80000000 gives 1.
double RotateLeft() { return std::rotl(ToUnsignedBits(NextNumber()), 1); }
double RotateRight() { return std::rotr(ToUnsignedBits(NextNumber()), 1); }

// Read from g_locale on each call, not stored as a constant when recipes are built.
double LanguageIdValue() { return g_locale.LanguageId; }
double CodePageValue() { return g_locale.ActiveCodePage; }

namespace {

// Virtual-key codes of the key constants 134..233, in id order.
constexpr std::array<std::uint8_t, 100> kKeyCodes = {
    112, 113, 114, 115, 116, 117, 118, 119, 120, 121, 122, 123,  // F1..F12
    65,  66,  67,  68,  69,  70,  71,  72,  73,  74,  75,  76,  77,  // A..M
    78,  79,  80,  81,  82,  83,  84,  85,  86,  87,  88,  89,  90,  // N..Z
    96,  97,  98,  99,  100, 101, 102, 103, 104, 105,  // keypad 0..9
    110, 107, 109, 106, 111, 173, 144,  // keypad . + - * /, Enter, Num Lock
    49,  50,  51,  52,  53,  54,  55,  56,  57,  48,  // 1..9, 0
    192, 189, 187, 220, 219, 221, 186, 222, 188, 190, 191,  // punctuation
    27,  9,   20,  91,  8,   13,  93,  // Esc, Tab, Caps, Win, Bksp, Enter, Apps
    37,  39,  38,  40,  45,  46,  36,  35,  33,  34,  // arrows, Ins, Del, Home, End, PgUp, PgDn
    42,  145, 19,  16,  17,  18,  32,  // Print, Scroll, Pause, Shift, Ctrl, Alt, Space
};
// The first id of the key constants; id 134 + i gets kKeyCodes[i].
constexpr std::uint32_t kFirstKeyConstant = 134;

}  // namespace

void RegisterNumberRecipes(RecipeBook& book) {
  auto constant = [&](std::uint32_t id, double value) {
    Recipe& r = book.Function(Kind::Number, id);
    r.type = RecipeType::Constant;
    r.constant = value;
  };
  // Each digit element gets its own value, 0 to 9.
  for (std::uint32_t d = 0; d <= 9; ++d) constant(element::kDigit0 + d, d);
  constant(98, 3.141592653589793);
  constant(105, 2.718281828459045);
  constant(113, 0);
  static constexpr double kAngles[] = {0.7853981633974483, 1.5707963267948966, 2.356194490192345, 3.141592653589793,
                                       3.9269908169872414, 4.71238898038469,   5.497787143782138};
  // The seven multiples of pi/4, from pi/4 to 7*pi/4, as ids 114 to 120.
  for (std::uint32_t i = 0; i < 7; ++i) constant(114 + i, kAngles[i]);
  for (std::uint32_t i = 0; i < kKeyCodes.size(); ++i) constant(kFirstKeyConstant + i, kKeyCodes[i]);
  constant(349, 0);
  constant(350, 92);
  constant(351, 161);
  constant(352, 163);
  constant(353, 165);
  constant(633, 6.283185307179586);
  constant(634, 0.03125);
  constant(635, -1);
  constant(737, 4294967295.0);

  // Chains; functions that read param1 serve for one operand too.
  auto chain = [&](std::uint32_t id, NumberFunction list, NumberFunction single, Kind operand = Kind::Number) {
    // `list` runs for two or more operands and `single` for one, so a lone operand makes Subtract
    // a negation and Divide a reciprocal.
    book.Function(Kind::Number, id) = {RecipeType::OperandList, list, single, operand};
  };
  chain(39, Add, SingleNumber);
  chain(40, Subtract, Negate);
  chain(41, Multiply, SingleNumber);
  chain(42, Divide, Reciprocal);
  chain(89, Modulo, SingleNumber);
  chain(111, Power, SingleNumber);
  chain(733, BitAnd, BitAnd);
  chain(734, BitOr, BitOr);
  chain(735, BitXor, BitXor);
  chain(886, Hypotenuse, Hypotenuse);
  chain(887, AngleOf, AngleOf);
  chain(487, MakeTime, MakeTime);
  // The only chain with text operands.
  chain(291, TextFind, TextFind, Kind::Text);

  auto one = [&](std::uint32_t id, NumberFunction function, Kind operand = Kind::Number) {
    book.Function(Kind::Number, id) = {RecipeType::OneOperand, function, {}, operand};
  };
  one(90, Sin);
  one(91, Cos);
  one(92, Tan);
  one(93, Cot);
  one(94, ArcSin);
  one(95, ArcCos);
  one(96, ArcTan);
  one(97, ArcCot);
  one(99, IntegerPart);
  one(100, FractionPart);
  one(101, Abs);
  one(102, Sqrt);
  one(103, Factorial);
  one(106, DegToRad);
  one(107, RadToDeg);
  one(108, Log10);
  one(109, Ln);
  one(110, Exp);
  one(424, Square);
  one(683, Increment);
  one(684, Decrement);
  one(736, BitNot);
  one(738, RotateLeft);
  one(739, RotateRight);
  one(485, LocalToUniversal);
  one(486, UniversalToLocal);
  one(495, YearOf);
  one(496, MonthOf);
  one(497, DayOf);
  one(498, WeekdayOf);
  one(499, HourOf);
  one(500, MinuteOf);
  one(501, SecondOf);
  one(502, MillisecondOf);
  one(284, TextLength, Kind::Text);
  one(286, TextValue, Kind::Text);
  one(296, CharCode, Kind::Text);
  one(380, LineCount, Kind::Text);

  book.Function(Kind::Number, 104) = {RecipeType::OperandOrNone, RandomScaled, RandomUnit};

  auto plain = [&](std::uint32_t id, NumberFunction function) {
    book.Function(Kind::Number, id) = {RecipeType::Plain, function};
  };
  plain(484, Now);
  // Id 484 is also a command, taking one number operand.
  book.Command(484) = {RecipeType::OneOperand, SetClock, {}, Kind::Number};
  plain(892, PreciseTime);
  plain(397, LanguageIdValue);
  plain(743, CodePageValue);
}

}  // namespace arbor
