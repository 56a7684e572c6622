// Constructs and destroys value blocks in memory from the player's allocator.
#pragma once

#include <new>
#include <utility>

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

}  // namespace arbor
