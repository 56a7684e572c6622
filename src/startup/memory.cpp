// The player's allocator.
//
// Small blocks (1 to 4096 bytes) come from ten size classes of 8 to 4096
// bytes. A class owns 4 KiB pages carved out of 1 MiB regions mapped from the
// system at 1 MiB-aligned addresses, so a block's region is its address with
// the low 20 bits cleared and its page is bits 12..19. The first pages of each
// region hold one descriptor per page. A descriptor tracks its page's free
// blocks in a bitmap rather than in links stored inside the free blocks: a
// stray write to a freed block then cannot redirect later allocations, and a
// second free of the same block is seen and ignored.
//
// A class allocates from a list of its pages that have free blocks. A page
// whose blocks are all freed stays committed as the class's one kept page (so
// programs that keep creating and dropping values of one size do not touch
// the system each time); when another page of the class empties, the kept one
// is given back. Regions follow the same rule: at most one empty region stays.
//
// Larger blocks come from malloc, sized to a multiple of 256. Every region and
// heap block is recorded in a table keyed by address, so that freeing or
// resizing an arbitrary pointer never reads memory the allocator does not own.
//
// One thread uses the allocator; nothing is locked.
#include "startup/memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <new>

#include "startup/detail/address_table.h"

#if defined(__SANITIZE_ADDRESS__)
#define ARBOR_MEMORY_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ARBOR_MEMORY_ASAN 1
#endif
#endif

#if defined(ARBOR_MEMORY_ASAN)
#include <sanitizer/asan_interface.h>
#endif

namespace arbor {
namespace {

// Under AddressSanitizer free blocks are poisoned and live ones are readable
// for exactly the requested size, so overflows and use after free inside the
// allocator's own pages are still reported.
inline void Poison(std::uintptr_t address, std::size_t bytes) {
#if defined(ARBOR_MEMORY_ASAN)
  ASAN_POISON_MEMORY_REGION(reinterpret_cast<void*>(address), bytes);
#else
  (void)address;
  (void)bytes;
#endif
}
inline void Unpoison(std::uintptr_t address, std::size_t bytes) {
#if defined(ARBOR_MEMORY_ASAN)
  ASAN_UNPOISON_MEMORY_REGION(reinterpret_cast<void*>(address), bytes);
#else
  (void)address;
  (void)bytes;
#endif
}

constexpr unsigned kPageShift = 12;
constexpr std::size_t kPageSize = std::size_t{1} << kPageShift;
constexpr std::size_t kRegionSize = std::size_t{1} << 20;
constexpr std::uintptr_t kRegionMask = kRegionSize - 1;
constexpr unsigned kPagesPerRegion = kRegionSize / kPageSize;
constexpr unsigned kClassCount = 10;
constexpr unsigned kMinBlockShift = 3;  // the smallest class holds 8 bytes
constexpr std::ptrdiff_t kMaxSmall = 4096;
constexpr std::size_t kHeapGranule = 256;
// Resizing a heap block to at most this size moves it into a size class.
constexpr std::ptrdiff_t kHeapKeepAbove = 2048;
// Larger requests cannot be meant seriously; refusing them early also keeps
// them away from malloc implementations that abort instead of failing.
constexpr std::size_t kMaxBlock = std::size_t{1} << 40;
constexpr std::uint8_t kNoClass = 0xFF;
constexpr unsigned kBitmapWords = (kPageSize >> kMinBlockShift) / 64;

struct PageDesc {
  std::uint64_t free_bits[kBitmapWords];  // bit i set: block i of the page is free
  // Links of the class's list of pages with free blocks while the page is in
  // use, or of the free-page list while it is not; a full page and a kept
  // page are on neither.
  PageDesc* next;
  PageDesc* prev;
  std::uint16_t used;  // blocks handed out
  std::uint8_t cls;    // owning class, or kNoClass
  std::uint8_t hint;   // bitmap words below this one have no free bit
  std::uint8_t index;  // page number within the region
};

struct RegionMeta {
  std::uint32_t pages_in_use;  // pages owned by a class, kept pages included
  PageDesc pages[kPagesPerRegion];
};

// Descriptors of the metadata pages themselves are unused.
constexpr unsigned kFirstPage = (sizeof(RegionMeta) + kPageSize - 1) / kPageSize;
static_assert(kFirstPage < kPagesPerRegion / 8, "region metadata too large");

struct SizeClass {
  PageDesc* avail;    // pages in use with at least one free block
  PageDesc* kept;     // the emptied page held for reuse, or none
  std::size_t pages;  // committed pages: in use plus kept
};

struct State {
  SizeClass classes[kClassCount];
  PageDesc* free_pages;      // uncommitted pages of all regions
  RegionMeta* empty_region;  // the region kept with no page in use, or none
  detail::AddressTable regions;  // region base -> unused
  detail::AddressTable heap;     // heap block -> its rounded size
  std::size_t system_bytes;
  std::size_t limit;  // 0: no cap
  OutOfMemoryHandler handler;
  bool started;
  bool in_out_of_memory;
};

// Constant-initialised: static constructors of other files may allocate
// before any code of this file runs.
constinit State g{};

constexpr std::size_t BlockSize(unsigned cls) { return std::size_t{1} << (cls + kMinBlockShift); }
constexpr unsigned Capacity(unsigned cls) { return static_cast<unsigned>(kPageSize >> (cls + kMinBlockShift)); }

// The smallest class that holds `size` (1 to 4096) bytes.
inline unsigned ClassOf(std::size_t size) {
  return static_cast<unsigned>(std::bit_width((size - 1) | 7u)) - kMinBlockShift;
}

inline RegionMeta* RegionOf(const PageDesc* page) {
  return reinterpret_cast<RegionMeta*>(reinterpret_cast<std::uintptr_t>(page) & ~kRegionMask);
}
inline std::uintptr_t PageAddress(const PageDesc* page) {
  return (reinterpret_cast<std::uintptr_t>(page) & ~kRegionMask) +
         (static_cast<std::uintptr_t>(page->index) << kPageShift);
}

[[noreturn]] void OutOfMemory() {
  if (!g.in_out_of_memory) {
    g.in_out_of_memory = true;
    // A handler that leaves by an exception (a fuzzing harness that goes on
    // with its next input) finds the cap as it was.
    struct Restore {
      std::size_t limit = g.limit;
      ~Restore() {
        g.limit = limit;
        g.in_out_of_memory = false;
      }
    } restore;
    // The handler may need a little memory to report; a second failure
    // while it runs ends the process below.
    g.limit = 0;
    if (OutOfMemoryHandler handler = g.handler) handler();
  }
  static constexpr char kMessage[] = "out of memory\n";
  if (write(STDERR_FILENO, kMessage, sizeof kMessage - 1) < 0) {
  }
  _exit(253);
}

// Accounts for `bytes` more from the system; false past the cap.
bool TakeSystem(std::size_t bytes) {
  if (g.limit != 0 && (bytes > g.limit || g.system_bytes > g.limit - bytes)) return false;
  g.system_bytes += bytes;
  return true;
}
void GiveBackSystem(std::size_t bytes) { g.system_bytes -= std::min(bytes, g.system_bytes); }

// ---- Lists of page descriptors -------------------------------------------

inline void PushFront(PageDesc*& head, PageDesc* page) {
  page->prev = nullptr;
  page->next = head;
  if (head) head->prev = page;
  head = page;
}

inline void Unlink(PageDesc*& head, PageDesc* page) {
  if (page->prev)
    page->prev->next = page->next;
  else
    head = page->next;
  if (page->next) page->next->prev = page->prev;
  page->next = page->prev = nullptr;
}

// ---- Regions and pages ----------------------------------------------------

bool AddRegion() {
  g.started = true;
  if (!TakeSystem(kRegionSize)) return false;
  // Map twice the size and trim to a 1 MiB-aligned megabyte.
  void* raw = mmap(nullptr, 2 * kRegionSize, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (raw == MAP_FAILED) {
    GiveBackSystem(kRegionSize);
    return false;
  }
  const auto start = reinterpret_cast<std::uintptr_t>(raw);
  const std::uintptr_t base = (start + kRegionMask) & ~kRegionMask;
  if (base > start) munmap(raw, base - start);
  const std::uintptr_t end = start + 2 * kRegionSize;
  if (end > base + kRegionSize) munmap(reinterpret_cast<void*>(base + kRegionSize), end - base - kRegionSize);
  if (!g.regions.Insert(base, 0)) {
    munmap(reinterpret_cast<void*>(base), kRegionSize);
    GiveBackSystem(kRegionSize);
    return false;
  }

  auto* region = new (reinterpret_cast<void*>(base)) RegionMeta{};
  // Link the pages in address order in front of the free-page list.
  for (unsigned k = kPagesPerRegion; k-- > kFirstPage;) {
    PageDesc* page = &region->pages[k];
    page->index = static_cast<std::uint8_t>(k);
    page->cls = kNoClass;
    PushFront(g.free_pages, page);
  }
  Poison(base + kFirstPage * kPageSize, (kPagesPerRegion - kFirstPage) * kPageSize);
  // Only called when no page is free, so no other region is empty.
  g.empty_region = region;
  return true;
}

void ReleaseRegion(RegionMeta* region) {
  // An empty region has every page on the free-page list.
  for (unsigned k = kFirstPage; k < kPagesPerRegion; ++k) Unlink(g.free_pages, &region->pages[k]);
  if (g.empty_region == region) g.empty_region = nullptr;
  const auto base = reinterpret_cast<std::uintptr_t>(region);
  g.regions.Erase(base);
  // Leave no poisoned shadow behind for whatever is mapped here next.
  Unpoison(base, kRegionSize);
  munmap(region, kRegionSize);
  GiveBackSystem(kRegionSize);
}

// A fresh page for a class, or null when no region can be had.
PageDesc* CommitPage(unsigned cls) {
  if (!g.free_pages && !AddRegion()) return nullptr;
  PageDesc* page = g.free_pages;
  Unlink(g.free_pages, page);
  RegionMeta* region = RegionOf(page);
  if (g.empty_region == region) g.empty_region = nullptr;
  ++region->pages_in_use;
  page->cls = static_cast<std::uint8_t>(cls);
  page->used = 0;
  page->hint = 0;
  const unsigned capacity = Capacity(cls);
  for (unsigned w = 0; w < kBitmapWords; ++w) {
    const unsigned low = w * 64;
    page->free_bits[w] = capacity >= low + 64 ? ~std::uint64_t{0}
                         : capacity > low     ? (std::uint64_t{1} << (capacity - low)) - 1
                                              : 0;
  }
  ++g.classes[cls].pages;
  return page;
}

void ReleasePage(PageDesc* page) {
  --g.classes[page->cls].pages;
  page->cls = kNoClass;
  // The mapping stays; the kernel drops the contents and reads give zeros.
  madvise(reinterpret_cast<void*>(PageAddress(page)), kPageSize, MADV_DONTNEED);
  PushFront(g.free_pages, page);
  RegionMeta* region = RegionOf(page);
  if (--region->pages_in_use == 0) {
    if (g.empty_region) ReleaseRegion(g.empty_region);
    g.empty_region = region;
  }
}

// ---- Small blocks ---------------------------------------------------------

inline void* TakeBlock(SizeClass& sc, unsigned cls, PageDesc* page, std::size_t size) {
  unsigned w = page->hint;
  std::uint64_t bits = page->free_bits[w];
  while (bits == 0) {
    // A page on the list has a free block at or above the hint.
    if (++w == kBitmapWords) std::abort();
    bits = page->free_bits[w];
  }
  page->free_bits[w] = bits & (bits - 1);
  page->hint = static_cast<std::uint8_t>(w);
  const unsigned index = w * 64 + static_cast<unsigned>(std::countr_zero(bits));
  if (++page->used == Capacity(cls)) Unlink(sc.avail, page);
  const std::uintptr_t block = PageAddress(page) + (std::uintptr_t{index} << (cls + kMinBlockShift));
  Unpoison(block, size);
  return reinterpret_cast<void*>(block);
}

void* HeapAlloc(std::size_t size);

[[gnu::noinline]] void* AllocSmallSlow(unsigned cls, std::size_t size) {
  SizeClass& sc = g.classes[cls];
  PageDesc* page = sc.kept;
  if (page) {
    sc.kept = nullptr;
  } else {
    page = CommitPage(cls);
    if (!page) return HeapAlloc(size);
  }
  PushFront(sc.avail, page);
  return TakeBlock(sc, cls, page, size);
}

// Where a live small block sits in its page.
struct SmallBlock {
  PageDesc* page;
  unsigned word;
  std::uint64_t bit;
};

// A pointer inside a region: the block it starts, if it is a live block.
bool FindSmallBlock(std::uintptr_t address, SmallBlock& found) {
  const unsigned k = (address >> kPageShift) & (kPagesPerRegion - 1);
  if (k < kFirstPage) return false;
  PageDesc* page = &reinterpret_cast<RegionMeta*>(address & ~kRegionMask)->pages[k];
  if (page->cls == kNoClass || page->used == 0) return false;
  const unsigned shift = page->cls + kMinBlockShift;
  const std::uintptr_t offset = address & (kPageSize - 1);
  if (offset & ((std::uintptr_t{1} << shift) - 1)) return false;
  const auto index = static_cast<unsigned>(offset >> shift);
  found = {page, index / 64, std::uint64_t{1} << (index % 64)};
  return (page->free_bits[found.word] & found.bit) == 0;
}

void FreeSmall(std::uintptr_t address) {
  SmallBlock b;
  if (!FindSmallBlock(address, b)) return;
  PageDesc* page = b.page;
  const unsigned cls = page->cls;
  SizeClass& sc = g.classes[cls];
  page->free_bits[b.word] |= b.bit;
  if (b.word < page->hint) page->hint = static_cast<std::uint8_t>(b.word);
  Poison(address, BlockSize(cls));
  const bool was_full = page->used == Capacity(cls);
  if (--page->used != 0) {
    if (was_full) PushFront(sc.avail, page);
    return;
  }
  if (!was_full) Unlink(sc.avail, page);
  if (sc.kept) ReleasePage(sc.kept);
  sc.kept = page;
}

inline bool InRegion(std::uintptr_t address) { return g.regions.Contains(address & ~kRegionMask); }

// ---- Heap blocks ----------------------------------------------------------

std::size_t HeapRound(std::size_t size) {
  if (size > kMaxBlock) OutOfMemory();
  return (size + kHeapGranule - 1) & ~(kHeapGranule - 1);
}

void* HeapAlloc(std::size_t size) {
  g.started = true;
  const std::size_t rounded = HeapRound(size);
  if (!TakeSystem(rounded)) OutOfMemory();
  void* block = std::malloc(rounded);
  if (!block) OutOfMemory();
  const auto address = reinterpret_cast<std::uintptr_t>(block);
  if (!g.heap.Insert(address, rounded)) OutOfMemory();
  Poison(address + size, rounded - size);
  return block;
}

void FreeHeap(std::uintptr_t address) {
  std::size_t* rounded = g.heap.Find(address);
  if (!rounded) return;  // not ours, or already freed
  const std::size_t bytes = *rounded;
  g.heap.Erase(address);
  Unpoison(address, bytes);
  std::free(reinterpret_cast<void*>(address));
  GiveBackSystem(bytes);
}

void* ResizeHeap(std::uintptr_t address, std::size_t old_rounded, std::size_t size) {
  if (static_cast<std::ptrdiff_t>(size) > kHeapKeepAbove) {
    const std::size_t rounded = HeapRound(size);
    if (rounded > old_rounded && !TakeSystem(rounded - old_rounded)) OutOfMemory();
    Unpoison(address, old_rounded);
    void* moved = std::realloc(reinterpret_cast<void*>(address), rounded);
    if (!moved) OutOfMemory();
    if (rounded < old_rounded) GiveBackSystem(old_rounded - rounded);
    const auto moved_address = reinterpret_cast<std::uintptr_t>(moved);
    if (moved_address != address) g.heap.Erase(address);
    if (!g.heap.Insert(moved_address, rounded)) OutOfMemory();
    Poison(moved_address + size, rounded - size);
    return moved;
  }
  void* fresh = MemoryAlloc(static_cast<std::ptrdiff_t>(size));
  Unpoison(address, old_rounded);
  std::memcpy(fresh, reinterpret_cast<void*>(address), std::min(old_rounded, size));
  FreeHeap(address);
  return fresh;
}

}  // namespace

bool MemoryStart() {
  if (g.started) return true;
  g.started = true;
  // Without a region small blocks come from the heap; that is not a failure.
  if (!g.free_pages) AddRegion();
  return true;
}

void* MemoryAlloc(std::ptrdiff_t size) {
  if (size <= kMaxSmall) [[likely]] {
    const std::size_t bytes = size < 1 ? 1 : static_cast<std::size_t>(size);
    const unsigned cls = ClassOf(bytes);
    SizeClass& sc = g.classes[cls];
    if (PageDesc* page = sc.avail) [[likely]]
      return TakeBlock(sc, cls, page, bytes);
    return AllocSmallSlow(cls, bytes);
  }
  return HeapAlloc(static_cast<std::size_t>(size));
}

void MemoryFree(void* block) {
  if (!block) return;
  const auto address = reinterpret_cast<std::uintptr_t>(block);
  if (InRegion(address))
    FreeSmall(address);
  else
    FreeHeap(address);
}

void* MemoryResize(void* block, std::ptrdiff_t size) {
  if (!block) return size <= 0 ? nullptr : MemoryAlloc(size);
  if (size <= 0) {
    MemoryFree(block);
    return nullptr;
  }
  const auto address = reinterpret_cast<std::uintptr_t>(block);
  const auto bytes = static_cast<std::size_t>(size);
  if (InRegion(address)) {
    SmallBlock b;
    // Not a live block: nothing to keep, and nothing of it may be read.
    if (!FindSmallBlock(address, b)) return MemoryAlloc(size);
    const std::size_t s = BlockSize(b.page->cls);
    if ((bytes < 9 && s < 9) || (bytes <= s && bytes > s / 4)) {
      Poison(address, s);
      Unpoison(address, bytes);
      return block;
    }
    void* fresh = MemoryAlloc(size);
    Unpoison(address, s);
    std::memcpy(fresh, block, std::min(s, bytes));
    FreeSmall(address);
    return fresh;
  }
  if (std::size_t* rounded = g.heap.Find(address)) return ResizeHeap(address, *rounded, bytes);
  return MemoryAlloc(size);
}

void MemoryStop() {
  g.heap.ForEach([](std::uintptr_t address, std::size_t bytes) {
    Unpoison(address, bytes);
    std::free(reinterpret_cast<void*>(address));
  });
  g.heap.Clear();
  g.regions.ForEach([](std::uintptr_t base, std::size_t) {
    Unpoison(base, kRegionSize);
    munmap(reinterpret_cast<void*>(base), kRegionSize);
  });
  g.regions.Clear();
  const std::size_t limit = g.limit;
  const OutOfMemoryHandler handler = g.handler;
  g = State{};
  g.limit = limit;
  g.handler = handler;
}

void MemorySetLimit(std::size_t bytes) { g.limit = bytes; }

void MemorySetOutOfMemoryHandler(OutOfMemoryHandler handler) { g.handler = handler; }

void MemoryExhausted() { OutOfMemory(); }

MemoryBlockInfo MemoryInspect(const void* block) {
  if (!block) return {false, 0};
  const auto address = reinterpret_cast<std::uintptr_t>(block);
  if (InRegion(address)) {
    SmallBlock b;
    if (!FindSmallBlock(address, b)) return {false, 0};
    return {true, BlockSize(b.page->cls)};
  }
  if (const std::size_t* rounded = g.heap.Find(address)) return {false, *rounded};
  return {false, 0};
}

std::size_t MemoryCommittedPages(std::size_t block_size) {
  for (unsigned cls = 0; cls < kClassCount; ++cls)
    if (BlockSize(cls) == block_size) return g.classes[cls].pages;
  return 0;
}

MemoryStats MemoryGetStats() { return {g.system_bytes, g.regions.size(), g.heap.size()}; }

}  // namespace arbor
