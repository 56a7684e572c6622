// The number comparisons, shared by the comparison chains and the items
// that fuse a comparison into a branch or a loop.
#pragma once

#include <cmath>

namespace arbor {

// A NaN compares as both equal and less, as the floating-point unit answers
// an unordered comparison.
inline bool NumbersEqual(double a, double b) { return a == b || std::isnan(a) || std::isnan(b); }
inline bool NumberLess(double a, double b) { return a < b || std::isnan(a) || std::isnan(b); }

enum class Test { Equal, NotEqual, GreaterOrEqual, LessOrEqual, Greater, Less };
inline constexpr int kTestCount = 6;

inline bool Passes(Test test, double a, double b) {
  switch (test) {
    case Test::Equal: return NumbersEqual(a, b);
    case Test::NotEqual: return !NumbersEqual(a, b);
    case Test::GreaterOrEqual: return !NumberLess(a, b);
    case Test::LessOrEqual: return NumberLess(a, b) || NumbersEqual(a, b);
    case Test::Greater: return !NumberLess(a, b) && !NumbersEqual(a, b);
    case Test::Less: return NumberLess(a, b);
  }
  return false;
}

}  // namespace arbor
