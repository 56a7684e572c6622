// Temporary stand-in: plain malloc until the size-class allocator lands.
#include "startup/memory.h"

#include <cstdlib>
#include <malloc.h>

namespace arbor {
namespace {
OutOfMemoryHandler g_handler = nullptr;
[[noreturn]] void Fail() {
  if (g_handler) g_handler();
  std::abort();
}
}  // namespace

bool MemoryStart() { return true; }
void* MemoryAlloc(std::ptrdiff_t size) {
  void* p = std::malloc(size < 1 ? 1 : static_cast<std::size_t>(size));
  if (!p) Fail();
  return p;
}
void* MemoryResize(void* block, std::ptrdiff_t size) {
  if (size <= 0) {
    std::free(block);
    return nullptr;
  }
  void* p = std::realloc(block, static_cast<std::size_t>(size));
  if (!p) Fail();
  return p;
}
void MemoryFree(void* block) { std::free(block); }
void MemoryStop() {}
void MemorySetLimit(std::size_t) {}
void MemorySetOutOfMemoryHandler(OutOfMemoryHandler handler) { g_handler = handler; }
MemoryBlockInfo MemoryInspect(const void* block) { return {false, malloc_usable_size(const_cast<void*>(block))}; }
std::size_t MemoryCommittedPages(std::size_t) { return 0; }
}  // namespace arbor
