// The only conversions between numbers and texts. Numbers are written with
// 15 significant digits and the language's decimal separator; reading
// accepts both "." and ",", "$" hexadecimal, "%" binary and exponents.
#pragma once

#include <cstdint>
#include <string_view>

#include "values/text.h"

namespace arbor {

// "1#INF" for positive infinity, "-1#INF" for negative infinity, "0" for
// zero and NaN.
Text NumberText(double value);

// Text without digits gives 0.
double TextNumber(std::string_view text);
double TextNumber(const Text& text);
inline double TextNumber(const char* text) { return TextNumber(std::string_view(text ? text : "")); }

// Decimal integer, saturating at -2147483648 and 2147483647.
std::int32_t TextInteger(std::string_view text);
std::int32_t TextInteger(const Text& text);
inline std::int32_t TextInteger(const char* text) {
  return TextInteger(std::string_view(text ? text : ""));
}

}  // namespace arbor
