// Number operands that are leaves (a constant, a global or a local number
// variable, an element of a global list) are the commonest operands of chains and assignments; their
// parent evaluates them in place instead of calling them. Anything else is
// called as usual.
#pragma once

#include <cstring>

#include "interp/run.h"
#include "interp/value_lists.h"
#include "values/number_constant.h"

namespace arbor {

// The run functions that read a global and a local number variable.
extern const NumberFunction kReadNumberGlobal;
extern const NumberFunction kReadNumberLocal;
extern const NumberFunction kReadNumberGlobalList;

// A global list's element at its index (the compiler checked the element
// range), stepping the index on.
[[gnu::always_inline]] inline double GlobalListNumber(const RunItem& item) {
  ValueList<ListDescriptor>& lists = g_values->descriptors;
  if (!lists.Has(item.param2)) return g_values->numbers[static_cast<std::size_t>(item.param1)];
  ListDescriptor& list = lists[static_cast<std::size_t>(item.param2)];
  const double value = g_values->numbers[static_cast<std::size_t>(item.param1 + list.index)];
  AdvanceIndex(list);
  return value;
}

// The next operand, with the position kept in `p` (a register) rather than
// in RunPointer; RunPointer is brought up to date only around real calls.
// Always inlined: a call here would cost what the leaves save.
[[gnu::always_inline]] inline double NextNumberAt(RunItem*& p) {
  RunItem* item = p;
  const NumberFunction f = item->function.number;
  if (f == NumberConstant) {
    p = item + 1;
    std::uint64_t bits = static_cast<std::uint32_t>(item->param1) |
                         (static_cast<std::uint64_t>(static_cast<std::uint32_t>(item->param2)) << 32);
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
  }
  if (f == kReadNumberLocal) {
    p = item + 1;
    ValueList<double>& numbers = g_values->numbers;
    const std::int64_t count = numbers.Count();
    const std::int64_t at = count - item->param1;
    return at >= 0 && at < count ? numbers[static_cast<std::size_t>(at)] : 0.0;
  }
  if (f == kReadNumberGlobal) {
    p = item + 1;
    return g_values->numbers[static_cast<std::size_t>(item->param1)];
  }
  if (f == kReadNumberGlobalList) {
    p = item + 1;
    return GlobalListNumber(*item);
  }
  RunPointer = item + 1;
  const double value = f();
  p = RunPointer;
  return value;
}

inline double NextNumberFast() {
  RunItem* p = RunPointer;
  const double value = NextNumberAt(p);
  RunPointer = p;
  return value;
}

}  // namespace arbor
