// Constructs and destroys value blocks in memory from the player's allocator,
// and lets standard containers take theirs from it, so that what a program
// makes them hold counts against the memory cap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>
#include <vector>

#include "startup/memory.h"

namespace arbor {

template <class T, class... Args>
T* NewBlock(Args&&... args) {
  return new (MemoryAlloc(sizeof(T))) T{std::forward<Args>(args)...};
}

template <class T>
void DeleteBlock(T* block) {
  block->~T();
  MemoryFree(block);
}

template <class T>
struct PlayerAllocator {
  using value_type = T;

  PlayerAllocator() = default;
  template <class U>
  PlayerAllocator(const PlayerAllocator<U>&) {}

  T* allocate(std::size_t count) {
    if (count > static_cast<std::size_t>(PTRDIFF_MAX) / sizeof(T)) MemoryExhausted();
    return static_cast<T*>(MemoryAlloc(static_cast<std::ptrdiff_t>(count * sizeof(T))));
  }
  void deallocate(T* block, std::size_t) { MemoryFree(block); }

  template <class U>
  bool operator==(const PlayerAllocator<U>&) const {
    return true;
  }
};

template <class T>
using PlayerVector = std::vector<T, PlayerAllocator<T>>;

}  // namespace arbor
