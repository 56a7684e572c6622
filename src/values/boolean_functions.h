// Boolean run functions: logic and the number comparisons.
#pragma once

#include <cstdint>

namespace arbor {

std::uint8_t And();
std::uint8_t Or();
std::uint8_t Xor();
std::uint8_t Not();
std::uint8_t SingleBoolean();

}  // namespace arbor
