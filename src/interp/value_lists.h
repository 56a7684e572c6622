// The value lists: one growable array per value kind holding the globals at
// the bottom and the call frames above them, and the list descriptors.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>

#include "graphics/map.h"
#include "graphics/pictures.h"
#include "graphics/sprite.h"
#include "sound/music.h"
#include "sound/sound.h"
#include "startup/memory.h"
#include "values/number_convert.h"
#include "values/text.h"

namespace arbor {

// Kind codes: the numbers of the image groups that hold the kinds' values.
enum class Kind : int {
  Number = 6,
  Text = 7,
  Boolean = 8,
  Icon = 9,
  Map = 10,
  Picture = 11,
  Sprite = 12,
  Sound = 13,
  Music = 14,
};

// The most elements one value list holds: offsets into a list, the local
// offsets of a frame among them, are 32-bit.
inline constexpr std::int32_t kMaxValueCount = 0x7FFFFFFF;

// Elements live in one block from the player's allocator, so a program's
// values count against the memory cap like everything else it makes; the
// accounting happens where the capacity grows, never per element. A list that
// would pass kMaxValueCount elements is out of memory as well.
template <class T>
class ValueList {
 public:
  explicit ValueList(std::size_t first_capacity) { Reserve(first_capacity); }
  ValueList(const ValueList&) = delete;
  ValueList& operator=(const ValueList&) = delete;
  ~ValueList() {
    std::destroy(data_, end_);
    MemoryFree(data_);
  }

  int Count() const { return static_cast<int>(end_ - data_); }
  bool Has(std::int64_t index) const { return index >= 0 && index < Count(); }
  T& operator[](std::size_t index) { return data_[index]; }
  const T& operator[](std::size_t index) const { return data_[index]; }
  T* Data() { return data_; }
  void Push(const T& value) {
    if (end_ == capacity_) [[unlikely]] {
      // `value` may be an element of this list: copy it before the move.
      T copy(value);
      Grow(Size() + 1);
      ::new (static_cast<void*>(end_)) T(std::move(copy));
    } else {
      ::new (static_cast<void*>(end_)) T(value);
    }
    ++end_;
  }
  void Push(T&& value) {
    if (end_ == capacity_) [[unlikely]] {
      T moved(std::move(value));
      Grow(Size() + 1);
      ::new (static_cast<void*>(end_)) T(std::move(moved));
    } else {
      ::new (static_cast<void*>(end_)) T(std::move(value));
    }
    ++end_;
  }
  // Pops n elements, never below zero; handles are released.
  void Pop(std::int64_t n) {
    if (n <= 0) return;
    T* keep = n >= Count() ? data_ : end_ - n;
    std::destroy(keep, end_);
    end_ = keep;
  }
  void Clear() {
    std::destroy(data_, end_);
    end_ = data_;
  }
  // Room for `count` elements in all, so that pushing up to it does not grow.
  void Reserve(std::size_t count) {
    if (count > Capacity()) Grow(count);
  }

 private:
  std::size_t Size() const { return static_cast<std::size_t>(end_ - data_); }
  std::size_t Capacity() const { return static_cast<std::size_t>(capacity_ - data_); }

  [[gnu::noinline]] void Grow(std::size_t needed) {
    constexpr auto kMaxElements = static_cast<std::size_t>(kMaxValueCount);
    if (needed > kMaxElements) MemoryExhausted();
    std::size_t capacity = Capacity() < 8 ? 8 : Capacity() * 2;
    if (capacity < needed) capacity = needed;
    if (capacity > kMaxElements) capacity = kMaxElements;
    const std::size_t size = Size();
    const auto bytes = static_cast<std::ptrdiff_t>(capacity * sizeof(T));
    T* grown;
    if constexpr (std::is_trivially_copyable_v<T>) {
      grown = static_cast<T*>(MemoryResize(data_, bytes));
    } else {
      grown = static_cast<T*>(MemoryAlloc(bytes));
      std::uninitialized_move(data_, end_, grown);
      std::destroy(data_, end_);
      MemoryFree(data_);
    }
    data_ = grown;
    end_ = grown + size;
    capacity_ = grown + capacity;
  }

  // The capacity first: data_ and end_ are followed by whatever follows the
  // list (see Pointers).
  T* capacity_ = nullptr;
  T* data_ = nullptr;
  T* end_ = nullptr;

 public:
  // The data and end pointers as an array of two, for the leaf reads of
  // fused items (interp/leaf_operands.h), which take the member after the
  // list as a third.
  T* const* Pointers() const { return &data_; }
  static constexpr bool PointersAtEnd() {
    return offsetof(ValueList, data_) + sizeof(T*) == offsetof(ValueList, end_) &&
           offsetof(ValueList, end_) + sizeof(T*) == sizeof(ValueList);
  }
};

inline constexpr std::int32_t kMaxListSize = 0x100000;

struct ListDescriptor {
  std::int32_t index = 0;
  std::int32_t size = 1;
  std::int32_t step = 0;  // the auto-increment
};

// Brings an index into 0 .. size - 1 (size at least 1).
inline std::int32_t WrapIndex(std::int64_t value, std::int32_t size) {
  std::int64_t r = value % size;
  return static_cast<std::int32_t>(r < 0 ? r + size : r);
}

// Brings an auto-increment into -(size - 1) .. size - 1.
inline std::int32_t WrapStep(std::int64_t value, std::int32_t size) {
  return static_cast<std::int32_t>(value % size);
}

// One auto-increment step; most steps stay inside the list, and only those
// that leave it need the division of a full wrap.
inline void AdvanceIndex(ListDescriptor& d) {
  const std::int64_t next = static_cast<std::int64_t>(d.index) + d.step;
  d.index = next >= 0 && next < d.size ? static_cast<std::int32_t>(next) : WrapIndex(next, d.size);
}

// A number assigned to the index: rounded, then wrapped into the list.
inline void SetIndexTo(ListDescriptor& d, double value) {
  const std::int32_t v = RoundToInt32(value);
  d.index = v >= 0 && v < d.size ? v : WrapIndex(v, d.size);
}

struct ValueLists {
  ValueList<double> numbers{512};
  // The run buffer's items as doubles (a constant's bits are the second
  // double of its item), set by the fusing pass; right after the numbers,
  // so that numbers.Pointers() reads as the three bases of leaf codes.
  const double* item_words = nullptr;
  ValueList<Text> texts{1024};
  ValueList<std::uint8_t> booleans{4096};
  ValueList<Icon> icons{1024};
  ValueList<Map> maps{1024};
  ValueList<Picture> pictures{1024};
  ValueList<Sprite> sprites{1024};
  ValueList<Sound> sounds{1024};
  ValueList<Music> music{1024};
  ValueList<ListDescriptor> descriptors{256};

  // The count of a kind's list (descriptors are not a kind).
  int CountOf(Kind kind) const;
};

// The value lists of the run in progress; run functions reach them here.
extern ValueLists* g_values;

}  // namespace arbor
