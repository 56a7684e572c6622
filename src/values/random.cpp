#include "values/random.h"

#include "interp/run.h"
#include "startup/runtime.h"

namespace arbor {

double NextRandom() {
  std::uint32_t& seed = CurrentRuntime().startup.RandomSeed;
  seed = NextSeed(seed);
  return seed * 2.3283064365386963e-10;  // 1 / 2^32
}

// The operand first: a Random inside it draws before this one.
double RandomScaled() {
  const double scale = NextNumber();
  return NextRandom() * scale;
}

double RandomUnit() { return NextRandom(); }

}  // namespace arbor
