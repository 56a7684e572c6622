// The value lists: one growable array per value kind holding the globals at
// the bottom and the call frames above them, and the list descriptors.
#pragma once

#include <cstdint>
#include <vector>

#include "graphics/map.h"
#include "graphics/pictures.h"
#include "graphics/sprite.h"
#include "sound/music.h"
#include "sound/sound.h"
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

template <class T>
class ValueList {
 public:
  explicit ValueList(std::size_t first_capacity) { items_.reserve(first_capacity); }
  int Count() const { return static_cast<int>(items_.size()); }
  bool Has(std::int64_t index) const { return index >= 0 && index < Count(); }
  T& operator[](std::size_t index) { return items_[index]; }
  const T& operator[](std::size_t index) const { return items_[index]; }
  T* Data() { return items_.data(); }
  void Push(const T& value) { items_.push_back(value); }
  void Push(T&& value) { items_.push_back(std::move(value)); }
  // Pops n elements, never below zero; handles are released.
  void Pop(std::int64_t n) {
    if (n <= 0) return;
    std::size_t keep = n >= Count() ? 0 : items_.size() - static_cast<std::size_t>(n);
    items_.resize(keep);
  }
  void Clear() { items_.clear(); }

 private:
  std::vector<T> items_;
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

struct ValueLists {
  ValueList<double> numbers{512};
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
