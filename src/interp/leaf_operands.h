// Number operands that are leaves (a constant, a global or a local number
// variable, an element of a global list) are the commonest operands of chains and assignments; their
// parent evaluates them in place instead of calling them. Anything else is
// called as usual.
#pragma once

#include <cstddef>
#include <cstring>

#include "interp/run.h"
#include "interp/value_lists.h"
#include "values/number_constant.h"

namespace arbor {

// The descriptor at `index`, or null: lists.Has(index), comparing bytes
// rather than counting descriptors (which divides by their size).
[[gnu::always_inline]] inline ListDescriptor* DescriptorIfAny(ValueList<ListDescriptor>& lists, std::int64_t index) {
  ListDescriptor* const* ends = lists.Pointers();
  const auto bytes = static_cast<std::uint64_t>(reinterpret_cast<const char*>(ends[1]) -
                                                reinterpret_cast<const char*>(ends[0]));
  return index >= 0 && static_cast<std::uint64_t>(index) * sizeof(ListDescriptor) < bytes ? ends[0] + index : nullptr;
}

// The descriptor of a global list, which the compiler found among the
// globals': frames only ever pop what their calls pushed (a break skips
// the rest of a clean-up as it skipped the rest of the set-up), so the
// globals' descriptors and numbers stay for the whole run.
[[gnu::always_inline]] inline ListDescriptor& GlobalDescriptor(std::int32_t index) {
  return g_values->descriptors[static_cast<std::size_t>(index)];
}

// A global list's element at its index (the compiler checked the element
// range), stepping the index on.
[[gnu::always_inline]] inline double GlobalListNumber(const RunItem& item) {
  ListDescriptor& list = GlobalDescriptor(item.param2);
  const double value = g_values->numbers[static_cast<std::size_t>(item.param1 + list.index)];
  AdvanceIndex(list);
  return value;
}

// The next operand, with the position kept in `p` (a register) rather than
// in RunPointer; RunPointer is brought up to date only around real calls.
// Always inlined: a call here would cost what the leaves save.
[[gnu::always_inline]] inline double NextNumberAt(RunItem*& p);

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

// A head's `extra`: the bytes its largest local offset reaches below the
// top of the numbers (a multiple of 8, so that no head is taken for a
// leaf; offsets are below kLeafOffsetLimit), and the check that the
// numbers reach that far.
inline constexpr std::int32_t HeadExtra(std::int32_t largest_local) {
  return largest_local * static_cast<std::int32_t>(sizeof(double));
}
[[gnu::always_inline]] inline bool FrameReaches(const RunItem& head, const ValueList<double>& numbers) {
  double* const* ends = numbers.Pointers();
  return head.extra <= reinterpret_cast<const char*>(ends[1]) - reinterpret_cast<const char*>(ends[0]);
}

// The items as doubles (a constant's bits are the second double of its
// item), set by the fusing pass.
extern const double* g_item_words;

// The numbers' data and end pointers and the item words, in that order in
// memory.
static_assert(ValueList<double>::PointersAtEnd() &&
              offsetof(ValueLists, item_words) == offsetof(ValueLists, numbers) + sizeof(ValueList<double>));
struct LeafBases {
  const char* bases;
  explicit LeafBases(ValueList<double>& numbers, std::int64_t)
      : bases(reinterpret_cast<const char*>(numbers.Pointers())) {}
};

// A plain leaf that is no list element.
[[gnu::always_inline]] inline double PlainVariable(const RunItem& item, const LeafBases& bases) {
  const std::int64_t code = item.extra;
  const double* base = *reinterpret_cast<const double* const*>(bases.bases + (code & (3 << kLeafBaseShift)));
  return base[code >> kLeafOffsetShift];
}

[[gnu::always_inline]] inline double PlainLeaf(const RunItem& item, const LeafBases& bases) {
  if (item.extra & kLeafList) [[unlikely]]
    return GlobalListNumber(item);
  return PlainVariable(item, bases);
}

// Any other item is called at once, without testing its function against
// the leaves'. (With fusing off no leaf has a code, and every leaf is
// called.)
[[gnu::always_inline]] inline double NextNumberAt(RunItem*& p) {
  RunItem* item = p;
  const std::int64_t code = item->extra;
  if ((code & kLeafPlain) == 0) {
    RunPointer = item + 1;
    const double value = item->function.number();
    p = RunPointer;
    return value;
  }
  p = item + 1;
  if (code & kLeafList) return GlobalListNumber(*item);
  const std::int64_t offset = code >> kLeafOffsetShift;
  switch ((code >> kLeafBaseShift) & 3) {
    case kLeafItems: return g_item_words[offset];
    case kLeafTop: {
      ValueList<double>& numbers = g_values->numbers;
      const std::int64_t at = numbers.Count() + offset;  // the offset is negative
      return at >= 0 ? numbers[static_cast<std::size_t>(at)] : 0.0;
    }
    default: return g_values->numbers[static_cast<std::size_t>(offset)];
  }
}

inline double NextNumberFast() {
  RunItem* p = RunPointer;
  const double value = NextNumberAt(p);
  RunPointer = p;
  return value;
}

}  // namespace arbor
