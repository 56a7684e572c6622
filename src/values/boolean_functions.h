// Boolean run functions: logic and the number comparisons.
#pragma once

#include <cstdint>

namespace arbor {

std::uint8_t And();
std::uint8_t Or();
std::uint8_t Xor();
std::uint8_t Not();
std::uint8_t SingleBoolean();

// The comparison (a Test) of a number comparison chain's run function, or -1.
int NumberChainTest(std::uint8_t (*function)());

}  // namespace arbor
