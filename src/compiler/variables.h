// Resolving a reference to a variable or a list.
#pragma once

#include <cstdint>

#include "interp/variables.h"

namespace arbor {

struct VariableRef {
  VariableForm form;
  std::int32_t param1;
  std::int32_t param2;
};

// The form and parameters of a reference of a PROGRAM node to a variable of
// `kind`; false when the reference or the value index is out of range.
bool ResolveVariable(int node, Kind kind, std::uint32_t declaration_id, VariableRef& out);

// The descriptor a reference names: global (param2 = its index) or local
// (param2 = its offset from the top).
bool ResolveList(int node, bool& global, std::int32_t& param2);

}  // namespace arbor
