// Functions whose operands are the node's children in order, some of them
// optional with a default value.
#pragma once

#include <initializer_list>
#include <span>

#include "interp/kinds.h"

namespace arbor {

// An operand in order of the node's children; optional ones take their
// default when the node has no further child or the child does not compile.
struct Operand {
  Kind kind;
  bool required = true;
  double default_value = 0;
  const char* name = nullptr;  // what it means, for the language reference
};
constexpr Operand Required(Kind kind, const char* name = nullptr) { return {kind, true, 0, name}; }
constexpr Operand Optional(Kind kind, double value, const char* name = nullptr) { return {kind, false, value, name}; }

// Emits the function's item and its operands; fails (taking everything
// back) when a required operand is missing or does not compile.
bool CompileOperands(int node, RunFunction function, std::span<const Operand> operands);
inline bool CompileOperands(int node, RunFunction function, std::initializer_list<Operand> operands) {
  return CompileOperands(node, function, std::span<const Operand>(operands.begin(), operands.size()));
}

}  // namespace arbor
