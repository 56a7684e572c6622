// The player's allocator. Every dynamic block of the player goes through it.
// Allocation never fails for its caller: when memory cannot be had, the
// out-of-memory handler ends the process (exit code 253).
#pragma once

#include <cstddef>
#include <cstdint>

namespace arbor {

// Prepares the allocator. A second call does nothing. Returns false only when
// the allocator could not set itself up (the caller then exits with 253).
bool MemoryStart();

// A block of at least `size` bytes (a size below 1 counts as 1), not zeroed.
// Aligned for any type that fits in it (small blocks on their block size,
// heap blocks on 16 bytes).
void* MemoryAlloc(std::ptrdiff_t size);

// With no block: allocates (a size of 0 or less gives none). With a size of 0
// or less: frees and gives none. Otherwise may return the same block when the
// new size still fits its size class, or moves the contents to a new block.
void* MemoryResize(void* block, std::ptrdiff_t size);

// Frees a block; none is ignored, and so is a pointer into the middle of a
// small block.
void MemoryFree(void* block);

// Releases the large-block heap; called on the way out of the process.
// Everything the allocator took from the system goes back: every block handed
// out before is invalid afterwards (freeing one is ignored). The cap and the
// out-of-memory handler stay; the next allocation starts afresh.
void MemoryStop();

// Caps the bytes the allocator may take from the system (0 = no cap). Past the
// cap it behaves as when the system refuses memory: the out-of-memory handler.
void MemorySetLimit(std::size_t bytes);

// Called when memory cannot be obtained. Never returns. Start-up installs one
// that shows the out-of-memory message and exits with 253.
using OutOfMemoryHandler = void (*)();
void MemorySetOutOfMemoryHandler(OutOfMemoryHandler handler);
// For memory that is not taken through the allocator: what happens when the
// allocator cannot get memory (the handler; never returns).
[[noreturn]] void MemoryExhausted();

// Introspection for tests and diagnostics.
struct MemoryBlockInfo {
  bool small;              // from a size class
  std::size_t block_size;  // class block size, or the heap block's rounded size
};
// Describes a live block; anything else (none, freed, foreign, or a pointer
// into the middle of a block) gives {false, 0}.
MemoryBlockInfo MemoryInspect(const void* block);
std::size_t MemoryCommittedPages(std::size_t block_size);  // pages held by a class

struct MemoryStats {
  std::size_t system_bytes;  // counted against the cap: regions and heap blocks
  std::size_t regions;       // 1 MiB regions held, the kept-empty one included
  std::size_t heap_blocks;   // live blocks from the heap
};
MemoryStats MemoryGetStats();

}  // namespace arbor
