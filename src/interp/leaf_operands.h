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

// Leaf codes (RunItem::extra of a leaf, set by the fusing pass; 0 for any
// other item). A plain leaf is read without a call and without a test of
// its kind: its value lies at a signed offset (bits 5 up) from one of three
// bases (bits 3-4, as a byte offset into LeafBases): the numbers, the top of
// the numbers (a local), the items as doubles (a constant's bits). Bit 1
// marks an element of a global list, read as GlobalListNumber does. A fused
// item whose leaves are all plain reads them with PlainLeaf, after checking
// that every local offset it reads lies inside the numbers.
inline constexpr std::int32_t kLeafPlain = 1;
inline constexpr std::int32_t kLeafList = 2;
inline constexpr std::int32_t kLeafBaseShift = 3;
inline constexpr std::int32_t kLeafOffsetShift = 5;
inline constexpr std::int32_t kLeafNumbers = 0, kLeafTop = 1, kLeafItems = 2;
// The largest offset a leaf code holds (either sign).
inline constexpr std::int64_t kLeafOffsetLimit = std::int64_t{1} << (31 - kLeafOffsetShift);

inline constexpr std::int32_t LeafCode(std::int32_t base, std::int32_t offset, bool list = false) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(offset) << kLeafOffsetShift) |
         (base << kLeafBaseShift) | (list ? kLeafList : 0) | kLeafPlain;
}

// The items as doubles (a constant's bits are the second double of its
// item), set by the fusing pass.
extern const double* g_item_words;

struct LeafBases {
  const double* base[3];
  explicit LeafBases(ValueList<double>& numbers, std::int64_t count)
      : base{numbers.Data(), numbers.Data() + count, g_item_words} {}
};

// A plain leaf that is no list element.
[[gnu::always_inline]] inline double PlainVariable(const RunItem& item, const LeafBases& bases) {
  const std::int64_t code = item.extra;
  const double* base = *reinterpret_cast<const double* const*>(reinterpret_cast<const char*>(bases.base) +
                                                               (code & (3 << kLeafBaseShift)));
  return base[code >> kLeafOffsetShift];
}

[[gnu::always_inline]] inline double PlainLeaf(const RunItem& item, const LeafBases& bases) {
  if (item.extra & kLeafList) [[unlikely]]
    return GlobalListNumber(item);
  return PlainVariable(item, bases);
}

inline double NextNumberFast() {
  RunItem* p = RunPointer;
  const double value = NextNumberAt(p);
  RunPointer = p;
  return value;
}

}  // namespace arbor
