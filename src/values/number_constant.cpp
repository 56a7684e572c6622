/*
 * Stores a double in a run item by splitting its 64-bit pattern over the two 32-bit parameters,
 * with the low half in param1, and puts the double back together when the item runs. The boolean
 * constants are items without parameters.
 */
#include "values/number_constant.h"

#include <cstring>

#include "compiler/run_buffer.h"

namespace arbor {

double NumberConstant() {
  const RunItem& item = OwnItem();
  // Casting through uint32_t keeps a negative param1 from sign-extending into the high half.
  std::uint64_t bits = static_cast<std::uint32_t>(item.param1) |
                       (static_cast<std::uint64_t>(static_cast<std::uint32_t>(item.param2)) << 32);
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

std::uint8_t TrueConstant() { return 1; }
std::uint8_t FalseConstant() { return 0; }

void EmitNumberConstant(double value) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  // The same split that NumberConstant reverses: bits 0..31 go to param1 and bits 32..63 to
  // param2.
  Emit(NumberConstant, static_cast<std::int32_t>(static_cast<std::uint32_t>(bits)),
       static_cast<std::int32_t>(static_cast<std::uint32_t>(bits >> 32)));
}

void EmitBooleanConstant(bool value) { Emit(value ? TrueConstant : FalseConstant); }

}  // namespace arbor
