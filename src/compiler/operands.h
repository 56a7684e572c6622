// Functions whose operands are the node's children in order, some of them
// optional with a default value.
#pragma once

#include <initializer_list>

#include "interp/kinds.h"

namespace arbor {

// An operand in order of the node's children; optional ones take their
// default when the node has no further child or the child does not compile.
struct Operand {
  Kind kind;
  bool required = true;
  double default_value = 0;
};
constexpr Operand Required(Kind kind) { return {kind, true, 0}; }
constexpr Operand Optional(Kind kind, double value) { return {kind, false, value}; }

// Emits the function's item and its operands; fails (taking everything
// back) when a required operand is missing or does not compile.
bool CompileOperands(int node, RunFunction function, std::initializer_list<Operand> operands);

}  // namespace arbor
