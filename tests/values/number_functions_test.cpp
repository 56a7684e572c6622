// Number functions, run in compiled programs: chains, the special cases of
// division, modulo and factorial, bits, the generator, the calendar and the
// time zone, and the numbers measured from texts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <optional>
#include <sstream>
#include <string>

#include "startup/runtime.h"
#include "support/program_runner.h"
#include "support/scoped_language.h"
#include "values/number_convert.h"
#include "values/number_functions.h"
#include "values/random.h"
#include "values/time_numbers.h"

namespace arbor {
namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kInf = std::numeric_limits<double>::infinity();
// The expected value that ExpectNear accepts as any NaN, since NaN never compares equal to itself
// and EXPECT_EQ would always fail on it.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Expressions are written one node a line, children indented by two spaces
// under their parent; the program assigns each to a global of its own.
std::string Indent(const std::string& expression, int spaces) {
  // std::getline also returns a last line that has no newline after it, so every line, the last
  // included, gets the indent and a newline of its own, and the pieces can be joined one after
  // another in Program; an empty expression gives an empty string.
  std::istringstream lines(expression);
  std::string out, line;
  while (std::getline(lines, line)) out += std::string(static_cast<std::size_t>(spaces), ' ') + line + "\n";
  return out;
}

// `r`, `s` and `t` get the expressions; `after` is set last, so a function
// that leaves RunPointer in the wrong place shows there. `touch` counts its
// calls in `calls` and gives 1.
std::string Program(const std::string& r, const std::string& s = "0", const std::string& t = "0") {
  // The six-space indent puts each expression's root node under its assignment, which sits at four
  // spaces inside main's do block. s and t default to the literal 0, so a case that sets only r
  // still compiles.
  return "global\n  NumberVariable r = 0\n  NumberVariable s = 0\n  NumberVariable t = 0\n"
         "  NumberVariable after = 0\n  NumberVariable calls = 0\n"
         "  TextVariable abc = \"abc\"\n"
         "function main\n  do\n"
         "    NumberVariable r\n" + Indent(r, 6) +
         "    NumberVariable s\n" + Indent(s, 6) +
         "    NumberVariable t\n" + Indent(t, 6) +
         "    NumberVariable after\n      7\n"
         "function touch\n  FunctionResult\n    NumberVariable one = 1\n  do\n"
         "    NumberVariable calls\n      Add\n        NumberVariable calls\n        1\n";
}

// One expression to assign to r, and the value r must hold after the run.
struct Case {
  const char* expression;
  double expected;
  double tolerance = 0;  // 0: exactly (NaN matches NaN, the sign of 0 is not checked)
};

// A zero tolerance uses EXPECT_EQ, under which -0 and +0 compare equal, so the sign of a zero
// result is never checked.
void ExpectNear(double value, const Case& c) {
  if (std::isnan(c.expected)) {
    EXPECT_TRUE(std::isnan(value)) << c.expression << "\n gave " << value;
  } else if (c.tolerance == 0) {
    EXPECT_EQ(value, c.expected) << c.expression;
  } else {
    EXPECT_NEAR(value, c.expected, c.tolerance) << c.expression;
  }
}

// Each case is built and run as a program of its own. ASSERT_TRUE returns from RunCases at the
// first case that fails to build or run, so the cases after it are skipped rather than read from a
// failed run.
void RunCases(std::initializer_list<Case> cases) {
  for (const Case& c : cases) {
    test::ProgramRun run(Program(c.expression));
    ASSERT_TRUE(run.ok()) << run.error() << "\n" << c.expression;
    ExpectNear(run.Number("r"), c);
    // after is assigned last, so 7 here shows that the statement after r's assignment still ran as
    // written.
    EXPECT_EQ(run.Number("after"), 7) << c.expression;
  }
}

// The time zone for the life of a test; the previous one comes back after.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* zone) {
    // The string returned by getenv may not survive the setenv below, so it is copied into old_
    // before TZ is replaced.
    if (const char* old = std::getenv("TZ")) old_ = old;
    setenv("TZ", zone, 1);
    // tzset makes the C library read TZ again, so later local-time calls in the run use the new
    // zone.
    tzset();
  }
  ~ScopedTimeZone() {
    // A TZ that was unset on entry is unset again rather than restored as an empty value.
    if (old_) setenv("TZ", old_->c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }
  // Copying is removed so that TZ is restored by exactly one destructor.
  ScopedTimeZone(const ScopedTimeZone&) = delete;
  ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

 private:
  std::optional<std::string> old_;
};

// Seconds since 1601 of a calendar time, computed by the C library.
double Seconds1601(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
  // timegm reads the fields as UTC and ignores TZ. Adding 11644473600, the seconds from 1601-01-01
  // to 1970-01-01, moves the Unix count to the 1601 epoch, so 1970,1,1 gives 0 + 11644473600.
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  return static_cast<double>(timegm(&tm)) + 11644473600.0;
}

// Splits the operands on whitespace and writes each one as a child two spaces under MakeTime, so
// "2010" gives MakeTime with one child. The result is not indented itself, and callers pass it to
// Indent to place it under a parent.
std::string MakeTimeOf(const std::string& operands) {
  std::string out = "MakeTime\n";
  std::istringstream in(operands);
  std::string part;
  while (in >> part) out += "  " + part + "\n";
  return out;
}

// A lone operand is negated by Subtract but returned unchanged by Power. A negative base with a
// non-integer exponent gives NaN, not a real cube root.
TEST(NumberFunctions, ChainsRunLeftToRight) {
  RunCases({
      {"Add\n  1\n  2\n  3\n  4", 10},
      {"Subtract\n  10\n  3\n  2", 5},
      {"Subtract\n  4", -4},
      {"Multiply\n  2\n  3\n  4", 24},
      {"Power\n  2\n  3\n  2", 64},  // (2^3)^2, not 2^(3^2)
      {"Power\n  5", 5},
      {"Power\n  -8\n  0.3333333333333333", kNaN},
      {"Power\n  0\n  0", 1},
  });
}

// 0/0, infinity/infinity and NaN/5 all give 1 rather than NaN. A lone operand is taken as the
// divisor of 1, so Divide 4 gives 0.25 and Divide 0 gives infinity.
TEST(NumberFunctions, DivisionGivesOneForEqualValuesAndNaN) {
  RunCases({
      {"Divide\n  1\n  0", kInf},
      {"Divide\n  -1\n  0", -kInf},
      {"Divide\n  0\n  0", 1},
      {"Divide\n  8\n  2\n  2", 2},
      {"Divide\n  4", 0.25},
      {"Divide\n  0", kInf},
      {"Divide\n  Divide\n    1\n    0\n  Divide\n    1\n    0", 1},  // infinity / infinity
      {"Divide\n  Sqrt\n    -1\n  5", 1},                               // NaN / 5
      {"Divide\n  7\n  2", 3.5},
  });
}

// Worked case: -7 mod 3 is -7 - 3*floor(-7/3) = -7 + 9 = 2, and -0.5 mod 2 is 1.5 by the same
// rule. A zero divisor gives 0, a NaN operand gives NaN, and a lone operand is returned as it is.
TEST(NumberFunctions, ModuloTakesTheSignOfTheDivisor) {
  RunCases({
      {"Modulo\n  7\n  3", 1},
      {"Modulo\n  -7\n  3", 2},
      {"Modulo\n  7\n  -3", -2},
      {"Modulo\n  -7\n  -3", -1},
      {"Modulo\n  -6\n  3", 0},
      {"Modulo\n  5.5\n  2", 1.5},
      {"Modulo\n  -0.5\n  2", 1.5},
      {"Modulo\n  5\n  0", 0},
      {"Modulo\n  100\n  7\n  3", 2},  // (100 mod 7) mod 3
      {"Modulo\n  Sqrt\n    -1\n  3", kNaN},
      {"Modulo\n  -5\n  Sqrt\n    -1", kNaN},
      {"Modulo\n  -7", -7},
  });
}

// The argument is first rounded to the nearest integer, ties to even, so 2.5 acts as 2 and 3.5 as
// 4. A negative n gives the factorial of |n| with sign (-1)^n: -3 gives -6 and -4 gives 24. Beyond
// 170 the product overflows to infinity, and arguments that do not convert, here 1e20 and NaN,
// give -infinity.
TEST(NumberFunctions, FactorialOfNegativeAndLargeArguments) {
  RunCases({
      {"Factorial\n  5", 120},
      {"Factorial\n  0", 1},
      {"Factorial\n  -3", -6},
      {"Factorial\n  -4", 24},
      {"Factorial\n  170", 7.257415615307994e306, 1e292},
      {"Factorial\n  171", kInf},
      {"Factorial\n  200", kInf},
      {"Factorial\n  -170", 7.257415615307994e306, 1e292},
      {"Factorial\n  -171", -kInf},
      {"Factorial\n  2.5", 2},   // nearest, ties to even
      {"Factorial\n  3.5", 24},
      {"Factorial\n  1e20", -kInf},  // the indefinite integer is the most negative
      {"Factorial\n  Sqrt\n    -1", -kInf},
  });
}

// IntegerPart truncates toward zero and keeps the low 32 bits as a signed value, so 2^31 wraps to
// -2^31. Values beyond the 64-bit range, and NaN, give 0. FractionPart is not limited to 32 bits,
// and its sign follows the operand.
TEST(NumberFunctions, IntegerAndFractionParts) {
  RunCases({
      {"IntegerPart\n  -2.7", -2},
      {"IntegerPart\n  2.7", 2},
      {"IntegerPart\n  4294967301.5", 5},  // low 32 bits of the 64-bit truncation
      {"IntegerPart\n  2147483648", -2147483648.0},
      {"IntegerPart\n  1e30", 0},
      {"IntegerPart\n  Sqrt\n    -1", 0},
      {"FractionPart\n  -2.7", -2.7 + 2},
      {"FractionPart\n  2.25", 0.25},
      {"FractionPart\n  3000000000.25", 0.25},
      {"FractionPart\n  1e300", 0},
  });
}

// Most results must match exactly. Tan, Cot and the logarithms get 1e-15 because inputs such as
// pi/4 and e are not exact in a double.
TEST(NumberFunctions, FunctionsOfOneOperand) {
  RunCases({
      {"Sin\n  Angle90", 1},
      {"Cos\n  0", 1},
      {"Tan\n  Angle45", 1, 1e-15},
      {"Cot\n  0", kInf},
      {"Cot\n  Angle45", 1, 1e-15},
      {"ArcSin\n  1", kPi / 2},
      {"ArcCos\n  -1", kPi},
      {"ArcSin\n  2", kNaN},
      {"ArcTan\n  1", kPi / 4},
      {"ArcCot\n  0", kPi / 2},
      {"ArcCot\n  -1", -kPi / 4},
      {"Abs\n  -3.5", 3.5},
      {"Sqrt\n  16", 4},
      {"Sqrt\n  -1", kNaN},
      {"DegToRad\n  180", kPi},
      {"RadToDeg\n  Pi", 180},
      {"Exp\n  0", 1},
      {"Exp\n  1", 2.718281828459045, 1e-15},
      {"Exp\n  1000", kInf},
      {"Ln\n  1", 0},
      {"Ln\n  EulerE", 1, 1e-15},
      {"Ln\n  0", -kInf},
      {"Ln\n  -1", kNaN},
      {"Log10\n  1000", 3, 1e-15},
      {"Log10\n  0.001", -3, 1e-15},
      {"Log10\n  0", -kInf},
      {"Square\n  -3", 9},
      {"Increment\n  -1", 0},
      {"Decrement\n  0.5", -0.5},
  });
}

// AngleOf takes x then y and gives the angle in [0, 2*pi). So (0, -1) is 3*pi/2, not -pi/2, (1,
// -1) is 7*pi/4, and the origin gives 0.
TEST(NumberFunctions, HypotenuseAndAngleOf) {
  RunCases({
      {"Hypotenuse\n  3\n  4", 5},
      {"Hypotenuse\n  -3\n  -4", 5},
      {"Hypotenuse\n  1e200\n  1e200", 1.4142135623730951e200, 1e185},  // no overflow in the squares
      {"Hypotenuse\n  -3", 3},                                              // the missing operand is 0
      {"AngleOf\n  0\n  -1", 3 * kPi / 2},
      {"AngleOf\n  -1\n  0", kPi},
      {"AngleOf\n  1\n  1", kPi / 4},
      {"AngleOf\n  1\n  -1", 7 * kPi / 4},
      {"AngleOf\n  1\n  0", 0},
      {"AngleOf\n  0\n  0", 0},
  });
}

// Hypotenuse reads two operands and MakeTime reads seven, yet each extra operand still runs. calls
// reaches 3: twice from Hypotenuse and once from MakeTime's eighth operand. s stays 0 because
// 1601-01-01 00:00 is time 0.
TEST(NumberFunctions, ExtraOperandsOfFixedFunctionsAreEvaluated) {
  test::ProgramRun run(Program("Hypotenuse\n  3\n  4\n  Function touch\n  Function touch",
                               MakeTimeOf("1601 1 1 0 0 0 0") + "  Function touch\n"));
  ASSERT_TRUE(run.ok()) << run.error();
  EXPECT_EQ(run.Number("r"), 5);
  EXPECT_EQ(run.Number("s"), 0);
  EXPECT_EQ(run.Number("calls"), 3);
  EXPECT_EQ(run.Number("after"), 7);
}

// Each operand is rounded, ties to even, and reduced to its low 32 bits as unsigned. So -1 becomes
// 4294967295 and 2^32 becomes 0, while values beyond the 64-bit range and NaN become 0. Rotations
// go by one bit, and RotateLeft of 2^31 carries the top bit round to bit 0.
TEST(NumberFunctions, BitOperationsWorkOnThirtyTwoUnsignedBits) {
  RunCases({
      {"BitNot\n  0", 4294967295.0},
      {"BitNot\n  AllBits", 0},
      {"BitNot\n  -1", 0},
      {"RotateLeft\n  2147483648", 1},
      {"RotateLeft\n  3", 6},
      {"RotateRight\n  1", 2147483648.0},
      {"RotateRight\n  6", 3},
      {"BitAnd\n  -1\n  255", 255},
      {"BitAnd\n  2.5\n  3", 2},  // 2.5 goes to the even 2
      {"BitAnd\n  3.5\n  7", 4},
      {"BitOr\n  1\n  2\n  4", 7},
      {"BitOr\n  4294967296", 0},      // the 33rd bit falls away
      {"BitOr\n  4294967301", 5},
      {"BitXor\n  -1", 4294967295.0},  // a single operand is converted too
      {"BitXor\n  5\n  3\n  1", 7},
      {"BitOr\n  1e30", 0},
      {"BitOr\n  Sqrt\n    -1", 0},
  });
}

// Angles are in radians. OnePixel is 1/32, the step that ToPixels in RoundingAndRanges scales by:
// 1.5 becomes 48.
TEST(NumberFunctions, Constants) {
  RunCases({
      {"Angle0", 0},
      {"Angle45", kPi / 4},
      {"Angle315", 7 * kPi / 4},
      {"TwoPi", 2 * kPi},
      {"OnePixel", 1.0 / 32},
      {"MinusOne", -1},
      {"AllBits", 4294967295.0},
      {"NoKey", 0},
      {"KeyF1", 112},
      {"KeyF12", 123},
      {"KeyA", 65},
      {"KeyZ", 90},
      {"KeyNum9", 105},
      {"KeyNumEnter", 173},
      {"Key0", 48},
      {"KeyGrave", 192},
      {"KeySlash", 191},
      {"KeyEscape", 27},
      {"KeyApps", 93},
      {"KeyArrowDown", 40},
      {"KeyPageDown", 34},
      {"KeyPrint", 42},
      {"KeySpace", 32},
      {"KeyRightWindows", 92},
      {"KeyRightAlt", 165},
  });
}

// NextRandom steps runtime.startup.RandomSeed and returns the new seed divided by 2^32. From seed
// 0 only the increment 2531011 is left. 0xFFFFFFFF is -1 modulo 2^32, so the step gives -214013 +
// 2531011 = 2316998.
TEST(NumberFunctions, GeneratorFollowsItsSeed) {
  Runtime runtime;
  runtime.startup.RandomSeed = 0;
  EXPECT_EQ(NextRandom(), 2531011.0 / 4294967296.0);
  EXPECT_EQ(runtime.startup.RandomSeed, 2531011u);
  runtime.startup.RandomSeed = 0xFFFFFFFFu;  // wraps: -214013 + 2531011
  EXPECT_EQ(NextRandom(), 2316998.0 / 4294967296.0);
}

// r fixes the seed it came from, and s and t must each follow by exactly one NextSeed step, so a
// Random that stepped twice or not at all would fail here. Random with an operand scales its
// result by it, here 10.
TEST(NumberFunctions, RandomInProgramsStepsTheSeedOnce) {
  test::ProgramRun run(Program("Random", "Random", "Random\n  10"));
  ASSERT_TRUE(run.ok()) << run.error();
  const double r = run.Number("r"), s = run.Number("s"), t = run.Number("t");
  ASSERT_GE(r, 0);
  ASSERT_LT(r, 1);
  // r is a 32-bit seed divided by 2^32, so multiplying back gives that seed without rounding.
  const auto seed_r = static_cast<std::uint32_t>(r * 4294967296.0);
  const auto seed_s = NextSeed(seed_r);
  // 2.3283064365386963e-10 is 1/4294967296, the scale NextRandom uses above.
  EXPECT_EQ(s, seed_s * 2.3283064365386963e-10);
  const auto seed_t = NextSeed(seed_s);
  EXPECT_EQ(t, seed_t * 2.3283064365386963e-10 * 10);
  EXPECT_EQ(run.runtime().startup.RandomSeed, seed_t);
}

// A day past the end of its month drops to the month's last day, with leap years respected. The
// year is held to 1601..9999, and the other fields are held to their ranges, with 0 and negatives
// going to the lowest. The seventh operand is milliseconds.
TEST(NumberFunctions, MakeTimeLowersTheDayAndClamps) {
  struct TimeCase {
    const char* operands;
    double expected;
  };
  const TimeCase cases[] = {
      {"1970 1 1", 11644473600.0},
      {"2001 2 31", Seconds1601(2001, 2, 28)},
      {"2000 2 31", Seconds1601(2000, 2, 29)},
      {"2001 2 30", Seconds1601(2001, 2, 28)},
      {"2001 4 31", Seconds1601(2001, 4, 30)},
      {"2001 1 31", Seconds1601(2001, 1, 31)},
      {"1500 6 15", Seconds1601(1601, 6, 15)},
      {"12000 1 1", Seconds1601(9999, 1, 1)},
      {"2001 0 0 -5 -5 -5", Seconds1601(2001, 1, 1)},
      {"2001 13 40 25 70 70", Seconds1601(2001, 12, 31, 23, 59, 59)},
      {"2001.5 2.5 3.5 1.5", Seconds1601(2002, 2, 4, 2)},  // nearest, ties to even
      {"2010", Seconds1601(2010, 1, 1)},                   // missing operands are 0
      {"2024 2 29 12 34 56 789", Seconds1601(2024, 2, 29, 12, 34, 56) + 0.789},
  };
  for (const TimeCase& c : cases) {
    test::ProgramRun run(Program(MakeTimeOf(c.operands)));
    ASSERT_TRUE(run.ok()) << run.error();
    // DOUBLE_EQ allows a few ulps, because a count near 1.3e10 plus 0.789 is not exact in a
    // double.
    EXPECT_DOUBLE_EQ(run.Number("r"), c.expected) << c.operands;
    EXPECT_EQ(run.Number("after"), 7);
  }
}

TEST(NumberFunctions, TimeComponentsIgnoreTheZone) {
  // A +5:30 zone would shift every component if local time were used, so matching values show that
  // the components come from the time value alone.
  ScopedTimeZone zone("XST-5:30");
  struct Component {
    const char* name;
    double expected;
  };
  // 2024-02-29 was a Thursday.
  const Component components[] = {{"YearOf", 2024}, {"MonthOf", 2},   {"DayOf", 29},    {"WeekdayOf", 4},
                                  {"HourOf", 12},   {"MinuteOf", 34}, {"SecondOf", 56}, {"MillisecondOf", 789}};
  for (const Component& c : components) {
    test::ProgramRun run(Program(std::string(c.name) + "\n" + Indent(MakeTimeOf("2024 2 29 12 34 56 789"), 2)));
    ASSERT_TRUE(run.ok()) << run.error();
    EXPECT_EQ(run.Number("r"), c.expected) << c.name;
  }
  // WeekdayOf counts Sunday as 0, so 2000-03-05 gives 0. Times below 0 and NaN clamp to
  // 1601-01-01, and 1e30 clamps to year 30828.
  RunCases({
      {"WeekdayOf\n  0", 1},  // 1601-01-01 was a Monday
      {"YearOf\n  -100", 1601},
      {"DayOf\n  -100", 1},
      {"YearOf\n  1e30", 30828},
      {"YearOf\n  Sqrt\n    -1", 1601},
      {"WeekdayOf\n  MakeTime\n    1970\n    1\n    1", 4},
      {"WeekdayOf\n  MakeTime\n    2000\n    3\n    5", 0},
      {"DayOf\n  MakeTime\n    2000\n    12\n    31", 31},
  });
}

// Each pair checks that a rounding error in the stored time neither drops a millisecond to ms - 1
// nor, at 999, spills into the seconds.
TEST(NumberFunctions, MillisecondsOfAMadeTimeComeBackUnchanged) {
  // Some of these, kept as a double, lie a little below their exact file time.
  for (int ms : {0, 1, 500, 998, 999}) {
    for (int second : {0, 1, 59}) {
      const std::string operands = "2024 7 1 23 59 " + std::to_string(second) + " " + std::to_string(ms);
      test::ProgramRun run(Program("MillisecondOf\n" + Indent(MakeTimeOf(operands), 2),
                                   "SecondOf\n" + Indent(MakeTimeOf(operands), 2)));
      ASSERT_TRUE(run.ok()) << run.error();
      EXPECT_EQ(run.Number("r"), ms) << operands;
      EXPECT_EQ(run.Number("s"), second) << operands;
    }
  }
}

// r holds the converted time and s the same time unconverted, so r - s is the offset that was
// applied. The offset is that of the converted date, not of today: CET gives 3600 in January and
// 7200 in July. 1e-5 covers double rounding near 1.3e10.
TEST(NumberFunctions, ZoneConversionsUseTheOffsetOfTheirDate) {
  struct ZoneCase {
    const char* zone;
    const char* function;
    const char* operands;
    double shift;  // result minus operand
  };
  const ZoneCase cases[] = {
      {"CET-1CEST,M3.5.0,M10.5.0/3", "UniversalToLocal", "2021 1 15 12", 3600},
      {"CET-1CEST,M3.5.0,M10.5.0/3", "UniversalToLocal", "2021 7 15 12", 7200},
      {"CET-1CEST,M3.5.0,M10.5.0/3", "LocalToUniversal", "2021 1 15 12", -3600},
      {"CET-1CEST,M3.5.0,M10.5.0/3", "LocalToUniversal", "2021 7 15 12", -7200},
      // Local 01:30 on the day summer time starts still has the winter offset.
      {"CET-1CEST,M3.5.0,M10.5.0/3", "LocalToUniversal", "2021 3 28 1 30", -3600},
      {"CET-1CEST,M3.5.0,M10.5.0/3", "LocalToUniversal", "2021 3 28 3 30", -7200},
      {"EST5EDT,M3.2.0,M11.1.0", "UniversalToLocal", "2021 7 15 12", -4 * 3600},
      {"EST5EDT,M3.2.0,M11.1.0", "LocalToUniversal", "2021 12 15 12", 5 * 3600},
      {"UTC0", "LocalToUniversal", "2021 7 15 12 0 0 250", 0},
      {"XST-5:30", "UniversalToLocal", "1601 1 1", 5.5 * 3600},
  };
  for (const ZoneCase& c : cases) {
    // A fresh zone for each case, restored before the next case starts.
    ScopedTimeZone zone(c.zone);
    const std::string time = MakeTimeOf(c.operands);
    test::ProgramRun run(Program(std::string(c.function) + "\n" + Indent(time, 2), time));
    ASSERT_TRUE(run.ok()) << run.error();
    EXPECT_NEAR(run.Number("r") - run.Number("s"), c.shift, 1e-5) << c.zone << " " << c.function << " " << c.operands;
  }
}

// On a summer date, where the offset is 7200, LocalToUniversal must undo UniversalToLocal to
// within the rounding of the double.
TEST(NumberFunctions, RoundTripThroughUniversalTime) {
  ScopedTimeZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
  const std::string time = MakeTimeOf("2022 8 1 10 20 30 400");
  test::ProgramRun run(Program("LocalToUniversal\n  UniversalToLocal\n" + Indent(time, 4), time));
  ASSERT_TRUE(run.ok()) << run.error();
  EXPECT_NEAR(run.Number("r"), run.Number("s"), 1e-5);
}

// Now gives local time in seconds since 1601. Under UTC0 it matches the system clock moved to the
// 1601 epoch, and under +5:30 it is 19800 s later. The 5 s tolerance covers the time between the
// two runs.
TEST(NumberFunctions, NowIsTheLocalClock) {
  double utc, india;
  {
    ScopedTimeZone zone("UTC0");
    test::ProgramRun run(Program("Now"));
    ASSERT_TRUE(run.ok()) << run.error();
    utc = run.Number("r");
  }
  {
    ScopedTimeZone zone("XST-5:30");
    test::ProgramRun run(Program("Now"));
    ASSERT_TRUE(run.ok()) << run.error();
    india = run.Number("r");
  }
  const double system = static_cast<double>(std::time(nullptr)) + 11644473600.0;
  EXPECT_NEAR(utc, system, 5);
  EXPECT_NEAR(india - utc, 5.5 * 3600, 5);
}

// Subtract evaluates its operands in order, so the earlier reading minus the later one is 0 or
// less when the clock never goes back.
TEST(NumberFunctions, PreciseTimeNeverGoesBack) {
  test::ProgramRun run(Program("PreciseTime", "PreciseTime", "Subtract\n  PreciseTime\n  PreciseTime"));
  ASSERT_TRUE(run.ok()) << run.error();
  EXPECT_GT(run.Number("r"), 0);
  EXPECT_GE(run.Number("s"), run.Number("r"));
  EXPECT_LE(run.Number("t"), 0);
}

// TextFind takes the text sought first and the text searched second. It gives a zero-based
// position, or -1, and finds an empty text at 0. LineCount splits on CRLF, and a final CRLF does
// not start a new line.
TEST(NumberFunctions, NumbersMeasuredFromTexts) {
  RunCases({
      {"TextLength\n  \"abc\"", 3},
      {"TextLength\n  \"\"", 0},
      {"TextValue\n  \"12.5\"", 12.5},
      {"TextValue\n  \"$FF\"", 255},
      {"TextValue\n  \"abc\"", 0},
      {"TextFind\n  \"c\"\n  \"abcabc\"", 2},
      {"TextFind\n  \"x\"\n  TextVariable abc", -1},
      {"TextFind\n  \"\"\n  \"abc\"", 0},
      {"TextFind\n  \"abc\"\n  \"ab\"", -1},
      {"TextFind\n  \"a\"", -1},  // nothing to look in
      {"TextFind\n  \"b\"\n  \"abc\"\n  \"b\"", 1},
      {"CharCode\n  \"A\"", 65},
      {"CharCode\n  \"\"", 0},
      {"CharCode\n  \"\xC3\xA9\"", 233},  // e acute, one byte in code page 1252
      {"LineCount\n  \"a\\r\\nb\"", 2},
      {"LineCount\n  \"a\\r\\n\"", 1},
      {"LineCount\n  \"\"", 0},
  });
}

// A run starts in the language chosen at start-up, so the row is selected
// here after the runtime exists; the functions read no operands.
TEST(NumberFunctions, LanguageIdAndCodePage) {
  // Before the switch the values are those of the start-up row. ScopedLanguage then selects the
  // Czech row and restores the earlier row when the test ends.
  Runtime runtime;
  EXPECT_EQ(LanguageIdValue(), 9);
  EXPECT_EQ(CodePageValue(), 1252);
  test::ScopedLanguage czech(kCzechRow);
  EXPECT_EQ(LanguageIdValue(), 5);
  EXPECT_EQ(CodePageValue(), 1250);
}

// RoundToInt32 rounds to nearest, ties to even. Any result outside int32, as well as both
// infinities and NaN, gives INT32_MIN. RoundToInt64 follows the same rule for 64 bits.
TEST(NumberConversions, RoundingAndRanges) {
  EXPECT_EQ(RoundToInt32(2.5), 2);
  EXPECT_EQ(RoundToInt32(-2.5), -2);
  EXPECT_EQ(RoundToInt32(3.5), 4);
  EXPECT_EQ(RoundToInt32(2147483647.4), 2147483647);
  // 2147483647.5 ties to the even 2^31, one past INT32_MAX, so it falls to INT32_MIN.
  EXPECT_EQ(RoundToInt32(2147483647.5), INT32_MIN);
  EXPECT_EQ(RoundToInt32(kNaN), INT32_MIN);
  EXPECT_EQ(RoundToInt32(-2147483648.5), INT32_MIN);  // to the even -2^31, which fits
  EXPECT_EQ(RoundToInt32(-2147483649.0), INT32_MIN);
  EXPECT_EQ(RoundToInt32(-2147483647.5), -2147483648);
  EXPECT_EQ(RoundToInt32(INFINITY), INT32_MIN);
  EXPECT_EQ(RoundToInt32(-INFINITY), INT32_MIN);
  EXPECT_EQ(RoundToInt32(-0.5), 0);
  EXPECT_EQ(RoundToInt64(-2.5), -2);
  // 2^53 + 1 cannot be held in a double, so the literal is already 2^53 before the call.
  EXPECT_EQ(RoundToInt64(9007199254740993.0), 9007199254740992);
  EXPECT_EQ(RoundToInt64(9223372036854775808.0), INT64_MIN);
  EXPECT_EQ(RoundToInt64(-9223372036854775808.0), INT64_MIN);
  EXPECT_EQ(RoundToInt64(kNaN), INT64_MIN);
  EXPECT_EQ(ToUnsignedBits(-1), 0xFFFFFFFFu);
  // 1e19 lies beyond the signed 64-bit range, so ToUnsignedBits gives 0 rather than low bits.
  EXPECT_EQ(ToUnsignedBits(1e19), 0u);
  EXPECT_EQ(ToPixels(1.5), 48);
  EXPECT_EQ(ToPixels(1.0 / 64), 0);  // half a pixel, to the even 0
  EXPECT_EQ(PixelsToNumber(48), 1.5);
  EXPECT_EQ(ToMilliseconds(0.0625), 62);  // 62.5 to the even 62
  EXPECT_EQ(MillisecondsToNumber(1500), 1.5);
  EXPECT_EQ(ToSixtyFourths(0.5), 32);
  EXPECT_EQ(ToTicks(1), 18);
  EXPECT_EQ(ToTicks(10), 182);
  EXPECT_EQ(ToColourByte(0.5), 128);  // 127.5 to the even 128
  EXPECT_EQ(ToColourByte(-0.1), 0);
  EXPECT_EQ(ToColourByte(1.5), 255);
  EXPECT_EQ(ToColourByte(1e30), 255);
  EXPECT_EQ(ToColourByte(kNaN), 0);
  // File times count 100 ns units, so 1.5 s is 15,000,000. Negatives and NaN clamp to 0, and huge
  // values clamp to INT64_MAX.
  EXPECT_EQ(ToFileTime(1.5), 15000000);
  EXPECT_EQ(ToFileTime(-1), 0);
  EXPECT_EQ(ToFileTime(kNaN), 0);
  EXPECT_EQ(ToFileTime(1e300), INT64_MAX);
  EXPECT_EQ(FileTimeToNumber(15000000), 1.5);
}

}  // namespace
}  // namespace arbor
