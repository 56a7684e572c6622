// Conversions of number operands to integers, shared by every subsystem.
#pragma once

#include <cmath>
#include <cstdint>

namespace arbor {

// Nearest integer, ties to even, as the floating-point unit stores it: a NaN
// or a value outside the 32-bit range gives the "integer indefinite"
// 0x80000000.
inline std::int32_t RoundToInt32(double value) {
  double r = std::nearbyint(value);
  if (!(r >= -2147483648.0 && r <= 2147483647.0)) return INT32_MIN;
  return static_cast<std::int32_t>(r);
}

}  // namespace arbor
