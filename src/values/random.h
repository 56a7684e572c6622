// The random generator: one linear congruential step per number drawn, on
// the run's RandomSeed. Every subsystem that wants a random number uses it.
#pragma once

#include <cstdint>

namespace arbor {

// The seed after one step.
inline constexpr std::uint32_t NextSeed(std::uint32_t seed) { return seed * 214013u + 2531011u; }

// Advances CurrentRuntime().startup.RandomSeed once; 0 <= result < 1.
double NextRandom();

// Number run functions: Random with an operand (scaled by it) and without.
double RandomScaled();
double RandomUnit();

}  // namespace arbor
