/*
 * Converts between doubles and texts. Writing goes from NumberText to Normalise, which scales the
 * magnitude into 1..10 and counts the decimal exponent, then to SignificantDigits, which takes 15
 * rounded digits and drops trailing zeros, then to AppendLayout, which picks plain, leading-zero
 * or exponent form with g_locale's decimal separator. Reading runs a Reader cursor over a
 * string_view: TextNumber takes signs, then either a '$' hexadecimal or '%' binary value, or a
 * decimal with '.' or ',' and an optional exponent scaled by ScaleByPowerOfTen. TextInteger reads
 * decimal digits only and saturates.
 */
#include "values/text_number.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "startup/locale.h"

namespace arbor {
namespace {

// ---- Number to text ----

struct UpStep {
  double power;
  double reciprocal;
  int exponent;
};
// Tested largest first, each step multiplies by the reciprocal and each power is checked once, so
// 12345 passes only 1e4 and becomes 1.2345 with exponent 4.
constexpr UpStep kUpSteps[] = {
    {1e256, 1e-256, 256}, {1e128, 1e-128, 128}, {1e64, 1e-64, 64}, {1e32, 1e-32, 32},
    {1e16, 1e-16, 16},    {1e8, 1e-8, 8},       {1e4, 1e-4, 4},    {1e2, 1e-2, 2},
    {1e1, 1e-1, 1}};

// Each step multiplies by one power more than it tests, so that a value
// just below the bound lands at 1 or above.
struct DownStep {
  double bound;
  double factor;
  int exponent;
};
constexpr DownStep kDownSteps[] = {
    {1e-256, 1e257, 257}, {1e-128, 1e129, 129}, {1e-64, 1e65, 65}, {1e-32, 1e33, 33},
    {1e-16, 1e17, 17},    {1e-8, 1e9, 9},       {1e-4, 1e5, 5},    {1e-2, 1e3, 3},
    {1e-1, 1e2, 2},       {1, 10, 1}};

// Brings a finite positive value near 1..10 and returns its decimal exponent.
int Normalise(double& value) {
  int exponent = 0;
  if (value >= 1) {
    for (const UpStep& step : kUpSteps)
      if (value >= step.power) {
        value *= step.reciprocal;
        exponent += step.exponent;
      }
  } else {
    // Example: 0.05 is below 1e-1 only, so it becomes 5 with exponent -2; 0.5 is caught by the
    // last step and becomes 5 with exponent -1.
    for (const DownStep& step : kDownSteps)
      if (value < step.bound) {
        value *= step.factor;
        exponent -= step.exponent;
      }
  }
  return exponent;
}

struct Digits {
  char digit[15];
  int count;  // significant digits, at least 1
};

// The 15 significant digits of a value in 1..10, as two integers of 8 and 7
// digits; the exponent grows when rounding carries into a new digit.
Digits SignificantDigits(double value, int& exponent) {
  double m = value * 1e7 + 6e-8;  // lifts values just below a digit boundary
  // A value just under 10 can round m up to 1e8; scaling by 0.1 keeps eight integer digits and
  // raises the exponent by one.
  if (m >= 1e8) {
    m *= 0.1;
    ++exponent;
  } else if (m < 1e7) {  // only from rounding in Normalise: keep 8 digits
    m *= 10;
    --exponent;
  }
  // hi holds the first 8 digits and lo the next 7, taken from m's fraction; the clamps keep each
  // within its width. Example: 1.2345 gives hi 12345000 and lo 0.
  const auto hi = static_cast<std::int64_t>(std::clamp(m, 1e7, 99999999.0));
  const auto lo = static_cast<std::int64_t>(std::clamp((m - static_cast<double>(hi)) * 1e7, 0.0, 9999999.0));
  Digits digits{};
  std::int64_t parts[2] = {hi, lo};
  int widths[2] = {8, 7};
  int pos = 15;
  // Filled right to left: lo's seven digits go to positions 14..8, then hi's eight to 7..0, each
  // part's lowest digit first.
  for (int part = 1; part >= 0; --part)
    for (int i = 0; i < widths[part]; ++i, parts[part] /= 10)
      digits.digit[--pos] = static_cast<char>('0' + parts[part] % 10);
  // Trailing zeros are then dropped, keeping at least one digit: "123450000000000" leaves count 5.
  digits.count = 15;
  while (digits.count > 1 && digits.digit[digits.count - 1] == '0') --digits.count;
  return digits;
}

void AppendLayout(std::string& out, const Digits& digits, int exponent) {
  const char separator = g_locale.DecimalSeparator;
  const std::string_view significant(digits.digit, static_cast<std::size_t>(digits.count));
  // Exponents 0..14 are written plain: digits "12345" with exponent 2 give "123", the separator
  // and "45". The digits past count are the trimmed '0's, so exponent 6 gives "1234500".
  if (exponent >= 0 && exponent < 15) {
    const int integer_digits = exponent + 1;
    out.append(digits.digit, static_cast<std::size_t>(integer_digits));
    if (digits.count > integer_digits) {
      out += separator;
      out.append(significant.substr(static_cast<std::size_t>(integer_digits)));
    }
  } else if (exponent >= -3 && exponent < 0) {
    // Exponents -1..-3 are written as "0", the separator and -(exponent+1) zeros before the
    // digits: "5" with exponent -2 gives "0.05" when the separator is '.'.
    out += '0';
    out += separator;
    out.append(static_cast<std::size_t>(-(exponent + 1)), '0');
    out.append(significant);
  } else {
    // Otherwise one digit, the rest after the separator, then 'e' and the exponent: 1.5e20 gives
    // "1.5e20", and 1e-5 gives "1e-5".
    out += significant[0];
    if (digits.count > 1) {
      out += separator;
      out.append(significant.substr(1));
    }
    out += 'e';
    if (exponent < 0) out += '-';
    out += std::to_string(std::abs(exponent));
  }
}

// ---- Text to number ----

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}
  // Past the end Peek gives '\0', which no reading loop accepts, so reading stops at the end just
  // as at a zero byte.
  char Peek() const { return pos_ < text_.size() ? text_[pos_] : '\0'; }
  void Next() { ++pos_; }
  bool At(std::string_view word) const { return text_.substr(pos_).starts_with(word); }
  // Skips the characters of `set`; returns true when an odd number of '-'
  // was among them.
  bool SkipSigns(std::string_view set) {
    bool minus = false;
    for (char c = Peek(); c != '\0' && set.find(c) != std::string_view::npos; c = Peek()) {
      if (c == '-') minus = !minus;
      Next();
    }
    return minus;
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

int DigitValue(char c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  // 99 is at least any base used, so it ends ReadBase's digit loop; a '2' ends a binary read the
  // same way.
  return 99;
}

double ReadBase(Reader& reader, int base) {
  // Spaces and tabs after the prefix are skipped; digits then build the value until one is not
  // below the base: "$1F" gives 31.
  reader.SkipSigns(" \t");
  double value = 0;
  for (int digit = DigitValue(reader.Peek()); digit < base; digit = DigitValue(reader.Peek())) {
    value = value * base + digit;
    reader.Next();
  }
  return value;
}

double ReadDecimal(Reader& reader) {
  double value = 0;
  for (; IsDigit(reader.Peek()); reader.Next()) value = value * 10 + (reader.Peek() - '0');
  // Either separator is taken whatever the locale: "12,5" gives 12.5, and "1.2.3" stops at the
  // second '.' with 1.2.
  if (reader.Peek() == '.' || reader.Peek() == ',') {
    reader.Next();
    double divisor = 1;
    for (; IsDigit(reader.Peek()); reader.Next()) {
      divisor *= 10;
      value += (reader.Peek() - '0') / divisor;
    }
  }
  return value;
}

// Multiplies by 10^k or 10^-k in binary steps. Steps of 256 repeat, so an
// exponent past 511 still scales fully.
double ScaleByPowerOfTen(double value, int k, bool down) {
  static constexpr int kSteps[] = {128, 64, 32, 16, 8, 4, 2};
  static constexpr double kUp[] = {1e128, 1e64, 1e32, 1e16, 1e8, 1e4, 1e2};
  static constexpr double kDown[] = {1e-128, 1e-64, 1e-32, 1e-16, 1e-8, 1e-4, 1e-2};
  // Example: k = 300 takes one 1e256 step, then 32, 8 and 4 from the table. The table's binary
  // steps leave k at 0 or 1, so the last line finishes the scaling.
  for (; k >= 256; k -= 256) value *= down ? 1e-256 : 1e256;
  for (int i = 0; i < 7; ++i)
    if (k >= kSteps[i]) {
      value *= down ? kDown[i] : kUp[i];
      k -= kSteps[i];
    }
  if (k == 1) value *= down ? 0.1 : 10;
  return value;
}

double ReadExponent(Reader& reader, double value) {
  reader.Next();  // the E
  // Signs and blanks after the E set the direction; an odd count of '-' scales down, so "2E-3"
  // gives 0.002.
  const bool down = reader.SkipSigns(" \t+-");
  int k = 0;
  // Past 10000 every value is 0 or infinite already; the cap keeps k in range.
  for (; IsDigit(reader.Peek()); reader.Next()) k = std::min(k * 10 + (reader.Peek() - '0'), 10000);
  // With no exponent digits k stays 0 and the value is unchanged: "5E" gives 5.
  return k == 0 ? value : ScaleByPowerOfTen(value, k, down);
}

}  // namespace

Text NumberText(double value) {
  constexpr std::uint64_t kPositiveInfinityBits = 0x7FF0000000000000;
  // Only the exact bit pattern of positive infinity matches here; negative infinity goes through
  // the sign handling below and is written "-1#INF".
  if (std::bit_cast<std::uint64_t>(value) == kPositiveInfinityBits) return Text("1#INF");
  // Both zeros compare equal to 0, so -0 also gives "0".
  if (value == 0 || std::isnan(value)) return Text("0");
  std::string out;
  if (value < 0) {
    value = -value;
    out += '-';
  }
  if (std::isinf(value)) return Text((out + "1#INF").c_str());
  int exponent = Normalise(value);
  const Digits digits = SignificantDigits(value, exponent);
  AppendLayout(out, digits, exponent);
  return Text(out.data(), static_cast<int>(out.size()));
}

double TextNumber(std::string_view text) {
  Reader reader(text);
  // Signs, spaces and tabs may mix before the number; an odd count of '-' makes it negative, so "-
  // -3" gives 3.
  const bool negative = reader.SkipSigns("+- \t");
  if (reader.Peek() == '$') {
    reader.Next();
    return ReadBase(reader, 16);
  }
  if (reader.Peek() == '%') {
    reader.Next();
    return ReadBase(reader, 2);
  }
  double value = ReadDecimal(reader);
  // Blanks may stand between the mantissa and the exponent: "1.5 E3" gives 1500.
  reader.SkipSigns(" \t");
  if (reader.Peek() == 'E' || reader.Peek() == 'e') value = ReadExponent(reader, value);
  // The "1#INF" that NumberText writes reads back here: ReadDecimal stops at '#' with value 1, and
  // this check then returns infinity.
  if (reader.At("#INF") && (value == 1 || value == 0)) return std::numeric_limits<double>::infinity();
  return negative ? -value : value;
}

double TextNumber(const Text& text) { return TextNumber(text.View()); }

std::int32_t TextInteger(std::string_view text) {
  // The magnitude is capped at 2^31 after each digit, so the 64-bit arithmetic never overflows and
  // a negative text can reach exactly -2147483648, while a positive one is clipped to 2147483647.
  constexpr std::int64_t kLimit = 2147483648;
  Reader reader(text);
  const bool negative = reader.SkipSigns("+- \t");
  std::int64_t magnitude = 0;
  // Reading stops at the first non-digit: "12.7" gives 12.
  for (; IsDigit(reader.Peek()); reader.Next())
    magnitude = std::min(magnitude * 10 + (reader.Peek() - '0'), kLimit);
  if (negative) return static_cast<std::int32_t>(-magnitude);
  return static_cast<std::int32_t>(std::min<std::int64_t>(magnitude, INT32_MAX));
}

std::int32_t TextInteger(const Text& text) { return TextInteger(text.View()); }

}  // namespace arbor
