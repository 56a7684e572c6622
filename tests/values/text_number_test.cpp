/*
 * Checks the conversions between numbers and text in both directions under the English and Czech
 * language rows. NumberText writes at most 15 significant digits using the decimal separator of
 * the current row. It switches to an exponent form for small and large magnitudes and writes
 * infinities as 1#INF. TextNumber and TextInteger read text back: they skip leading blanks and
 * repeated signs, accept $ hexadecimal and % binary prefixes, and stop at the first character they
 * cannot use. ScopedLanguage holds a row for the life of each test.
 */
#include "values/text_number.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <string>

#include "startup/locale.h"
#include "support/scoped_language.h"

namespace arbor {
namespace {

using test::ScopedLanguage;

constexpr double kInf = std::numeric_limits<double>::infinity();

struct NumberCase {
  double value;
  const char* english;
};

// Plain notation runs from 0.001 up to 15-digit integers. Outside that range the exponent has no
// plus sign and no leading zeros. NaN and both zeros print as 0.
const NumberCase kNumberCases[] = {
    {0.0, "0"},
    {-0.0, "0"},
    {std::numeric_limits<double>::quiet_NaN(), "0"},
    {1.0, "1"},
    {10.0, "10"},
    {-2.5, "-2.5"},
    {123.5, "123.5"},
    {-1234.5678, "-1234.5678"},
    {1.0 / 3, "0.333333333333333"},  // 15 significant digits
    {2.0 / 3, "0.666666666666667"},
    {0.1 + 0.2, "0.3"},
    {0.1, "0.1"},
    {0.05, "0.05"},
    {0.001, "0.001"},
    {1e-4, "1e-4"},
    {1e-5, "1e-5"},
    {1e14, "100000000000000"},
    {123456789012345.0, "123456789012345"},
    {1e15, "1e15"},
    {1.2345678901234568e16, "1.23456789012346e16"},
    {1e100, "1e100"},
    {1.5e-300, "1.5e-300"},
    {DBL_MAX, "1.79769313486232e308"},
    {-DBL_MAX, "-1.79769313486232e308"},
    {4.9406564584124654e-324, "4.94065645841247e-324"},  // smallest subnormal
    {kInf, "1#INF"},
    {-kInf, "-1#INF"},
};

// The Czech expectations differ from the English ones only by a comma in place of each point.
std::string WithComma(std::string text) {
  for (char& c : text)
    if (c == '.') c = ',';
  return text;
}

TEST(NumberText, EnglishUsesPoint) {
  ScopedLanguage language(kEnglishRow);
  for (const NumberCase& c : kNumberCases)
    EXPECT_EQ(std::string(NumberText(c.value).View()), c.english) << c.value;
}

TEST(NumberText, OtherLanguagesUseComma) {
  ScopedLanguage language(kCzechRow);
  for (const NumberCase& c : kNumberCases)
    EXPECT_EQ(std::string(NumberText(c.value).View()), WithComma(c.english)) << c.value;
}

// Values written with 15 digits come back within a relative error of 1e-14, so an exact match is
// not required.
TEST(NumberText, ReadsBackInEitherLanguage) {
  const double values[] = {1.0 / 3, -2e-8 / 3, 123.456, 6.02214076e23, 1e-300, 42, -0.5, 7e307};
  for (int row : {kEnglishRow, kCzechRow}) {
    ScopedLanguage language(row);
    for (double value : values)
      EXPECT_NEAR(TextNumber(NumberText(value)), value, std::abs(value) * 1e-14) << value;
  }
}

// A minus before $ or % is dropped. % stops at the first digit other than 0 or 1. Both point and
// comma serve as the decimal separator, whatever the row.
TEST(TextNumber, Table) {
  struct Case {
    const char* text;
    double value;
  };
  const Case cases[] = {
      {"  -12,5", -12.5},
      {"--3", 3},
      {"+-+7", -7},
      {"12.25", 12.25},
      {".5", 0.5},
      {"\t 42xyz", 42},
      {"$ff", 255},
      {"$ 1A", 26},
      {"-$10", 16},  // the sign does not apply to hexadecimal
      {"%101", 5},
      {"%12", 1},
      {"-%11", 3},
      {"1e3", 1000},
      {"1E 3", 1000},
      {"1.5e+2", 150},
      {"2.5 E -2", 0.025},
      {"5e--1", 50},  // each minus toggles the exponent's sign
      {"1e", 1},
      {"abc", 0},
      {"", 0},
      {"-", 0},
      {"2#INF", 2},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(TextNumber(std::string_view(c.text)), c.value) << c.text;
  EXPECT_DOUBLE_EQ(TextNumber(Text("3,75")), 3.75);
  EXPECT_DOUBLE_EQ(TextNumber(std::string_view("12\0" "34", 5)), 12);  // a zero byte ends it
}

TEST(TextNumber, Infinity) {
  for (const char* text : {"1#INF", "-1#INF", "#INF", "1.#INF", "1e400", "-0#INF"})
    EXPECT_EQ(TextNumber(text), kInf) << text;
  EXPECT_EQ(TextNumber("-1e400"), -kInf);
}

// The exponent saturates instead of overflowing an integer, and a large decimal exponent is still
// applied in full.
TEST(TextNumber, LargeExponentsScaleFully) {
  EXPECT_EQ(TextNumber("1e-400"), 0.0);
  EXPECT_EQ(TextNumber("1e99999999999"), kInf);  // no overflow of the exponent
  // 300 fraction digits, then an exponent past 511: 1e-300 x 1e600.
  const std::string tiny = "0." + std::string(299, '0') + "1e600";
  EXPECT_NEAR(TextNumber(tiny), 1e300, 1e288);
}

// TextInteger clamps to the int32 range instead of wrapping, and it stops at a decimal point
// without rounding, so 12.9 gives 12.
TEST(TextInteger, SaturatesAndSkipsSigns) {
  struct Case {
    const char* text;
    std::int32_t value;
  };
  const Case cases[] = {
      {"99999999999", INT32_MAX},
      {"-99999999999", INT32_MIN},
      {"2147483647", INT32_MAX},
      {"2147483648", INT32_MAX},
      {"-2147483648", INT32_MIN},
      {"-2147483647", -2147483647},
      {" - -12", 12},
      {"\t+0042", 42},
      {"12.9", 12},
      {"-0", 0},
      {"x5", 0},
      {"", 0},
      {"123456789012345678901234567890", INT32_MAX},
  };
  for (const Case& c : cases) EXPECT_EQ(TextInteger(std::string_view(c.text)), c.value) << c.text;
  EXPECT_EQ(TextInteger(Text("-77")), -77);
}

}  // namespace
}  // namespace arbor
