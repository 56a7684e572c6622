// Constant items: a number's 8 bytes in the item's two parameters, and the
// two boolean constants.
#pragma once

#include <cstdint>

namespace arbor {

double NumberConstant();
std::uint8_t TrueConstant();
std::uint8_t FalseConstant();

void EmitNumberConstant(double value);
void EmitBooleanConstant(bool value);

}  // namespace arbor
