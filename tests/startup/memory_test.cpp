/*
 * Tests the allocator in startup/memory. Requests of up to 4096 bytes get power-of-two class
 * blocks from 8 to 4096, carved from pages inside 1 MiB regions. Larger requests get heap blocks
 * rounded up to 256 bytes. MemoryInspect, MemoryGetStats and MemoryCommittedPages expose what the
 * allocator holds, so the tests can check placement, the resize rules, release of pages and
 * regions, tolerance of stray frees, the out-of-memory path and the AddressTable. Fill and
 * Mismatch write and verify a seeded byte pattern, so lost copies and overlapping blocks show up.
 * The allocator's state is global and shared by all tests, so checks compare counts before and
 * after instead of absolute values. Tests that exit or change the global limit run in child
 * processes.
 */
#include "startup/memory.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <unordered_map>
#include <vector>

#include "startup/detail/address_table.h"
#include "support/sanitizers.h"

namespace arbor {
namespace {

// The tests assume 4096-byte pages for per-page block counts and for PageOf.
constexpr std::size_t kPage = 4096;

// The (i >> 8) * 13 term shifts the pattern every 256 bytes, so a copy displaced by a multiple of
// 256 still mismatches. For example, i = 0 gives seed, while i = 256 gives seed + 13, because 256
// * 7 wraps to 0.
std::uint8_t PatternByte(std::uint32_t seed, std::size_t i) {
  return static_cast<std::uint8_t>(seed + i * 7 + (i >> 8) * 13);
}
void Fill(void* block, std::size_t size, std::uint32_t seed) {
  auto* bytes = static_cast<std::uint8_t*>(block);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = PatternByte(seed, i);
}
// Index of the first byte that differs from the pattern, or -1.
std::ptrdiff_t Mismatch(const void* block, std::size_t size, std::uint32_t seed) {
  const auto* bytes = static_cast<const std::uint8_t*>(block);
  for (std::size_t i = 0; i < size; ++i)
    if (bytes[i] != PatternByte(seed, i)) return static_cast<std::ptrdiff_t>(i);
  return -1;
}

// Returns the smallest power of two from 8 upward that is at least size, so zero and negative
// sizes give 8 and 100 gives 128.
std::size_t ClassFor(std::ptrdiff_t size) {
  std::size_t s = 8;
  while (static_cast<std::ptrdiff_t>(s) < size) s *= 2;
  return s;
}
// Rounds up to a multiple of 256, so 4097 gives 4352 and 6000 gives 6144.
std::size_t HeapRounded(std::ptrdiff_t size) { return (static_cast<std::size_t>(size) + 255) / 256 * 256; }

std::uintptr_t PageOf(const void* p) { return reinterpret_cast<std::uintptr_t>(p) & ~std::uintptr_t{kPage - 1}; }

// The early 24-byte block lands in class 32 and is still valid after MemoryStart. A second start
// also reports success.
TEST(Memory, StartIsIdempotentAndOptional) {
  // Allocation before any start must work: static initialisers allocate.
  void* early = MemoryAlloc(24);
  ASSERT_NE(early, nullptr);
  EXPECT_TRUE(MemoryStart());
  EXPECT_TRUE(MemoryStart());
  EXPECT_EQ(MemoryInspect(early).block_size, 32u);
  MemoryFree(early);
}

// Sizes up to 4096 get the ClassFor class, with zero and negative sizes treated as 1 byte in class
// 8. Anything larger becomes a heap block rounded to 256.
TEST(Memory, AllocationPicksClassOrHeap) {
  struct Case {
    std::ptrdiff_t size;
    bool small;
    std::size_t block_size;
  };
  const Case cases[] = {
      {-7, true, 8},      {0, true, 8},       {1, true, 8},         {8, true, 8},
      {9, true, 16},      {100, true, 128},   {2048, true, 2048},   {2049, true, 4096},
      {4096, true, 4096}, {4097, false, 4352}, {4352, false, 4352}, {4353, false, 4608},
      {100000, false, 100096},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    void* p = MemoryAlloc(c.size);
    ASSERT_NE(p, nullptr);
    const MemoryBlockInfo info = MemoryInspect(p);
    EXPECT_EQ(info.small, c.small);
    EXPECT_EQ(info.block_size, c.block_size);
    if (c.small) {
      // A small block is aligned to its class size, so a 128-byte block sits at a multiple of 128.
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % c.block_size, 0u);
    }
    // The whole requested size is usable.
    const std::size_t usable = c.size < 1 ? 1 : static_cast<std::size_t>(c.size);
    Fill(p, usable, 3);
    EXPECT_EQ(Mismatch(p, usable, 3), -1);
    MemoryFree(p);
    // Inspecting a freed pointer is allowed and reports block_size 0.
    EXPECT_EQ(MemoryInspect(p).block_size, 0u);
  }
}

// A small block stays in place while the new size is at most its class and above a quarter of it,
// or while both are below 9. So 100 (class 128) kept at 33 moves at 32, and 16 kept at 5 moves at
// 3. From a heap block, sizes up to 2048 move to a class, and larger sizes stay on the heap.
TEST(Memory, ResizeKeepsOrMovesByTheRules) {
  struct Case {
    std::ptrdiff_t from, to;
    bool same;  // checked only where the rules fix it (not for heap-to-heap)
    bool small;
    std::size_t block_size;
  };
  const Case cases[] = {
      {100, 40, true, true, 128},    {100, 33, true, true, 128},     {100, 128, true, true, 128},
      {100, 32, false, true, 32},    {100, 20, false, true, 32},     {100, 129, false, true, 256},
      {5, 1, true, true, 8},         {8, 3, true, true, 8},          {16, 3, false, true, 8},
      {16, 5, true, true, 16},       {4096, 1025, true, true, 4096}, {4096, 1024, false, true, 1024},
      {4096, 4097, false, false, 4352}, {100, 5000, false, false, 5120},
      {5000, 2048, false, true, 2048}, {5000, 1, false, true, 8},    {5000, 2049, false, false, 2304},
      {5000, 3000, false, false, 3072}, {4352, 100000, false, false, 100096},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
    void* p = MemoryAlloc(c.from);
    const bool was_small = MemoryInspect(p).small;
    Fill(p, static_cast<std::size_t>(c.from), 0x5A);
    void* q = MemoryResize(p, c.to);
    ASSERT_NE(q, nullptr);
    // Heap-to-heap resizes may grow in place or move, so pointer identity is checked only when
    // either side is small.
    if (was_small || c.small) {
      EXPECT_EQ(q == p, c.same);
    }
    const MemoryBlockInfo info = MemoryInspect(q);
    EXPECT_EQ(info.small, c.small);
    EXPECT_EQ(info.block_size, c.block_size);
    // Contents are kept up to the smaller of the old and new sizes.
    EXPECT_EQ(Mismatch(q, static_cast<std::size_t>(std::min(c.from, c.to)), 0x5A), -1);
    if (q != p) {
      EXPECT_EQ(MemoryInspect(p).block_size, 0u) << "old block not freed";
    }
    Fill(q, static_cast<std::size_t>(c.to), 1);  // the new size is fully usable
    MemoryFree(q);
  }
}

// With no block, a non-positive size returns null, and a positive size allocates (10 lands in
// class 16). With a live block, a non-positive size frees it and returns null.
TEST(Memory, ResizeWithoutBlockOrSize) {
  EXPECT_EQ(MemoryResize(nullptr, 0), nullptr);
  EXPECT_EQ(MemoryResize(nullptr, -5), nullptr);
  void* fresh = MemoryResize(nullptr, 10);
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(MemoryInspect(fresh).block_size, 16u);

  const MemoryStats before = MemoryGetStats();
  void* heap = MemoryAlloc(10000);
  EXPECT_EQ(MemoryResize(heap, 0), nullptr);
  EXPECT_EQ(MemoryResize(fresh, -1), nullptr);
  EXPECT_EQ(MemoryInspect(fresh).block_size, 0u);
  // Heap blocks and system bytes are back at the snapshot, so the 10000-byte block resized to 0
  // was returned, not kept.
  EXPECT_EQ(MemoryGetStats().heap_blocks, before.heap_blocks);
  EXPECT_EQ(MemoryGetStats().system_bytes, before.system_bytes);
}

// An interior pointer or a stack address is not a block, so resize hands out a new 64-byte block
// for 50 bytes without copying from it. p's own block keeps its size and contents.
TEST(Memory, ResizeOfAPointerNotHandedOutReadsNothing) {
  char* p = static_cast<char*>(MemoryAlloc(100));
  Fill(p, 100, 9);
  int on_stack = 0;
  for (void* odd : {static_cast<void*>(p + 8), static_cast<void*>(&on_stack)}) {
    void* q = MemoryResize(odd, 50);
    ASSERT_NE(q, nullptr);
    EXPECT_NE(q, odd);
    EXPECT_EQ(MemoryInspect(q).block_size, 64u);
    MemoryFree(q);
  }
  EXPECT_EQ(MemoryInspect(p).block_size, 128u);
  EXPECT_EQ(Mismatch(p, 100, 9), -1);
  MemoryFree(p);
}

// Each entry in bad is a pointer that does not start a live block of this allocator. Freeing it
// must change nothing: not the live blocks' contents, the stats, nor class 128's committed pages.
TEST(Memory, FreeIgnoresWhatIsNotALiveBlock) {
  char* small = static_cast<char*>(MemoryAlloc(100));
  char* large = static_cast<char*>(MemoryAlloc(6000));
  Fill(small, 100, 1);
  Fill(large, 6000, 2);
  char* gone = static_cast<char*>(MemoryAlloc(6000));
  MemoryFree(gone);
  void* foreign = std::malloc(64);
  int on_stack = 0;
  // Rounding small's address down to 1 MiB gives the start of the region that holds it.
  const std::uintptr_t region = reinterpret_cast<std::uintptr_t>(small) & ~std::uintptr_t{(1u << 20) - 1};

  const MemoryStats before = MemoryGetStats();
  const std::size_t pages_before = MemoryCommittedPages(128);
  void* const bad[] = {
      small + 8,   small + 64, small + 1,  small + 127,  // inside the small block
      large + 16,  large + 256,                           // inside the heap block
      gone,                                               // heap block already freed
      foreign,     &on_stack,                             // never handed out
      reinterpret_cast<void*>(region),                    // the region's own bookkeeping
  };
  for (void* p : bad) MemoryFree(p);
  std::free(foreign);

  EXPECT_EQ(MemoryInspect(small).block_size, 128u);
  EXPECT_EQ(MemoryInspect(large).block_size, 6144u);
  EXPECT_EQ(Mismatch(small, 100, 1), -1);
  EXPECT_EQ(Mismatch(large, 6000, 2), -1);
  EXPECT_EQ(MemoryGetStats().system_bytes, before.system_bytes);
  EXPECT_EQ(MemoryGetStats().heap_blocks, before.heap_blocks);
  EXPECT_EQ(MemoryCommittedPages(128), pages_before);
  // The small block is still taken: new blocks of its class go elsewhere.
  std::vector<void*> others;
  for (int i = 0; i < 64; ++i) {
    others.push_back(MemoryAlloc(100));
    EXPECT_NE(others.back(), small);
  }
  for (void* p : others) MemoryFree(p);
  MemoryFree(small);
  MemoryFree(large);
}

// mincore fails on unmapped memory, and that failure is reported as not resident.
bool Resident(std::uintptr_t page) {
  unsigned char vec = 0;
  // A page whose region was unmapped altogether is not resident either.
  if (mincore(reinterpret_cast<void*>(page), kPage, &vec) != 0) return false;
  return (vec & 1) != 0;
}

// Allocates blocks of one class until `count` pages hold only blocks of the
// caller. Taking them uses up any page the class kept empty, so afterwards the
// class keeps none.
struct OwnedPages {
  std::vector<void*> all;                  // every block allocated
  std::vector<std::vector<void*>> pages;  // the blocks of each owned page, by address
};
// Groups blocks by page and counts a page as owned once it holds per_page of the caller's blocks.
// The loop stops at (count + 2) * per_page + 1000 allocations, which is 1256 for 64-byte blocks
// and count 2, so a page that never fills ends in a failed ASSERT instead of an endless loop.
OwnedPages AllocateOwnedPages(std::size_t block, std::size_t count) {
  const std::size_t per_page = kPage / block;
  OwnedPages owned;
  std::map<std::uintptr_t, std::vector<void*>> by_page;
  while (owned.pages.size() < count && owned.all.size() < (count + 2) * per_page + 1000) {
    void* p = MemoryAlloc(static_cast<std::ptrdiff_t>(block));
    // Writing every block makes its page resident, which Resident(second) relies on later.
    std::memset(p, 0xEE, block);
    owned.all.push_back(p);
    auto& blocks = by_page[PageOf(p)];
    blocks.push_back(p);
    if (blocks.size() == per_page) {
      // Sorting by address makes pages[i][0] the page's lowest block, which PageOf uses to
      // identify it.
      std::sort(blocks.begin(), blocks.end());
      owned.pages.push_back(blocks);
    }
  }
  return owned;
}
// Skips blocks on the first pages_freed_already owned pages, because the test has already freed
// those.
void FreeAllBut(const OwnedPages& owned, std::size_t pages_freed_already) {
  for (void* p : owned.all) {
    bool freed = false;
    for (std::size_t i = 0; i < pages_freed_already; ++i) freed |= PageOf(p) == PageOf(owned.pages[i][0]);
    if (!freed) MemoryFree(p);
  }
}

// Emptying one page keeps it committed, and a repeated free into it is ignored. Emptying a second
// page releases the first back to the system and keeps the second.
TEST(Memory, OneEmptyPagePerClassStaysCommitted) {
  for (std::size_t block : {std::size_t{8}, std::size_t{64}, std::size_t{2048}, std::size_t{4096}}) {
    SCOPED_TRACE(block);
    const OwnedPages owned = AllocateOwnedPages(block, 2);
    ASSERT_EQ(owned.pages.size(), 2u);
    const std::uintptr_t first = PageOf(owned.pages[0][0]);
    const std::uintptr_t second = PageOf(owned.pages[1][0]);
    const std::size_t committed = MemoryCommittedPages(block);

    for (void* p : owned.pages[0]) MemoryFree(p);
    EXPECT_EQ(MemoryCommittedPages(block), committed) << "an emptied page is kept";
    MemoryFree(owned.pages[0][0]);  // freeing into the kept page is ignored
    EXPECT_EQ(MemoryCommittedPages(block), committed);

    for (void* p : owned.pages[1]) MemoryFree(p);
    EXPECT_EQ(MemoryCommittedPages(block), committed - 1) << "a second empty page releases the first";
    EXPECT_FALSE(Resident(first)) << "the released page went back to the system";
    EXPECT_TRUE(Resident(second));
    FreeAllBut(owned, 2);
  }
}

TEST(Memory, DoubleFreeIsIgnored) {
  // The victim comes from the middle of a full owned page, so both of its neighbours are live
  // blocks.
  for (std::size_t block : {std::size_t{8}, std::size_t{64}, std::size_t{1024}}) {
    SCOPED_TRACE(block);
    const OwnedPages owned = AllocateOwnedPages(block, 1);
    ASSERT_EQ(owned.pages.size(), 1u);
    const std::vector<void*>& page = owned.pages[0];
    void* victim = page[page.size() / 2];
    MemoryFree(victim);
    MemoryFree(victim);
    // The freed block comes back once, and only once.
    void* a = MemoryAlloc(static_cast<std::ptrdiff_t>(block));
    void* b = MemoryAlloc(static_cast<std::ptrdiff_t>(block));
    EXPECT_EQ(a, victim);
    EXPECT_NE(b, victim);
    MemoryFree(b);
    // Free the victim twice again and then all but the last block: the page
    // must still count that one as in use.
    MemoryFree(a);
    MemoryFree(a);
    for (std::size_t i = 0; i + 1 < page.size(); ++i)
      if (page[i] != victim) MemoryFree(page[i]);
    EXPECT_EQ(MemoryInspect(page.back()).block_size, block);
    EXPECT_EQ(MemoryInspect(victim).block_size, 0u);
    FreeAllBut(owned, 1);
    MemoryFree(page.back());
  }
}

// Freeing a keeps its page. Freeing b then releases a's page and keeps b's. The next allocation
// reuses b's page without committing a new one, and only the allocation after that commits a page.
TEST(Memory, KeptPageIsReusedBeforeANewOne) {
  // Class 4096 has one block per page, so every free empties a page.
  void* a = MemoryAlloc(4096);
  void* b = MemoryAlloc(4096);
  const std::size_t committed = MemoryCommittedPages(4096);
  MemoryFree(a);
  MemoryFree(b);
  EXPECT_EQ(MemoryCommittedPages(4096), committed - 1);
  void* c = MemoryAlloc(4096);
  EXPECT_EQ(c, b);
  EXPECT_EQ(MemoryCommittedPages(4096), committed - 1);
  void* d = MemoryAlloc(4096);
  EXPECT_EQ(MemoryCommittedPages(4096), committed);
  MemoryFree(c);
  MemoryFree(d);
}

// Keeps a shadow list of live blocks with their sizes and pattern seeds over 20000 operations.
// About 45% are allocations while under 1500 live blocks, 35% resizes and the rest frees. Each
// block's pattern is checked before it is resized or freed, and every block's every 1000
// operations. The fixed RNG seed makes failures reproducible.
TEST(Memory, RandomOperationsMatchAShadowModel) {
  struct Live {
    void* p;
    std::ptrdiff_t size;
    std::uint32_t seed;
  };
  std::mt19937 rng(20240611);
  // 55% of sizes fall in 1..300, 25% in 300..4096, 12% in 4097..24096, and 8% are edge values at
  // class and heap boundaries, including -3 and 0.
  auto pick_size = [&]() -> std::ptrdiff_t {
    static constexpr std::ptrdiff_t kEdges[] = {-3, 0, 1, 8, 9, 512, 513, 2048, 2049, 4096, 4097, 4352};
    const unsigned r = rng() % 100;
    if (r < 55) return 1 + static_cast<std::ptrdiff_t>(rng() % 300);
    if (r < 80) return 300 + static_cast<std::ptrdiff_t>(rng() % 3797);
    if (r < 92) return 4097 + static_cast<std::ptrdiff_t>(rng() % 20000);
    return kEdges[rng() % std::size(kEdges)];
  };
  auto usable = [](std::ptrdiff_t size) { return static_cast<std::size_t>(size < 1 ? 1 : size); };
  auto check_kind = [](const Live& b) {
    const MemoryBlockInfo info = MemoryInspect(b.p);
    if (b.size <= 4096) {
      EXPECT_TRUE(info.small);
      EXPECT_EQ(info.block_size, ClassFor(b.size));
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(b.p) % info.block_size, 0u);
    } else {
      EXPECT_FALSE(info.small);
      EXPECT_EQ(info.block_size, HeapRounded(b.size));
    }
  };

  const MemoryStats before = MemoryGetStats();
  std::size_t pages_before[10];
  // Shifting 8 left by 0 to 9 covers every class from 8 to 4096.
  for (int c = 0; c < 10; ++c) pages_before[c] = MemoryCommittedPages(std::size_t{8} << c);

  std::vector<Live> live;
  std::uint32_t next_seed = 1;
  for (int op = 0; op < 20000; ++op) {
    const unsigned r = rng() % 100;
    if (live.empty() || (r < 45 && live.size() < 1500)) {
      Live b{nullptr, pick_size(), next_seed++};
      // One allocation in eight goes through MemoryResize(nullptr, size), and only for positive
      // sizes, which is the only case where that returns a block.
      b.p = (rng() % 8 == 0 && b.size > 0) ? MemoryResize(nullptr, b.size) : MemoryAlloc(b.size);
      ASSERT_NE(b.p, nullptr);
      check_kind(b);
      Fill(b.p, usable(b.size), b.seed);
      live.push_back(b);
    } else if (r < 80) {
      Live& b = live[rng() % live.size()];
      ASSERT_EQ(Mismatch(b.p, usable(b.size), b.seed), -1);
      const std::ptrdiff_t size = pick_size();
      const MemoryBlockInfo old = MemoryInspect(b.p);
      void* q = MemoryResize(b.p, size);
      // A non-positive size has freed the block. The entry is overwritten by the last one and
      // popped, and continue skips the refill below.
      if (size <= 0) {
        ASSERT_EQ(q, nullptr);
        b = live.back();
        live.pop_back();
        continue;
      }
      ASSERT_NE(q, nullptr);
      if (old.small) {
        const auto s = static_cast<std::ptrdiff_t>(old.block_size);
        // For example, s = 128 stays in place for sizes 33..128 and moves for 32, while s = 8
        // stays for any size below 9.
        EXPECT_EQ(q == b.p, (size < 9 && s < 9) || (size <= s && size > s / 4)) << s << " -> " << size;
      }
      ASSERT_EQ(Mismatch(q, static_cast<std::size_t>(std::min(usable(b.size), usable(size))), b.seed), -1)
          << b.size << " -> " << size;
      // A block kept in place can be smaller than its class would now imply: 100 shrunk to 40
      // stays in class 128, where ClassFor gives 64.
      if (old.small && q == b.p) {
        b.size = size;  // kept in its class: the kind checks below do not apply
      } else {
        b.p = q;
        b.size = size;
        // A heap block resized to more than 2048 stays on the heap even when the size is at most
        // 4096, so 5000 to 3000 gives a 3072-byte heap block.
        if (!old.small && size > 2048) {
          EXPECT_FALSE(MemoryInspect(q).small);
          EXPECT_EQ(MemoryInspect(q).block_size, HeapRounded(size));
        } else {
          check_kind(b);
        }
      }
      // A fresh seed and refill cover the whole new size for later checks.
      b.seed = next_seed++;
      Fill(b.p, usable(b.size), b.seed);
    } else {
      const std::size_t i = rng() % live.size();
      ASSERT_EQ(Mismatch(live[i].p, usable(live[i].size), live[i].seed), -1);
      MemoryFree(live[i].p);
      // Swap-remove keeps live compact and does not change any other entry's data.
      live[i] = live.back();
      live.pop_back();
    }
    if (op % 1000 == 999) {
      // Overlapping blocks would have overwritten each other's patterns.
      for (const Live& b : live) ASSERT_EQ(Mismatch(b.p, usable(b.size), b.seed), -1) << b.size;
    }
  }
  for (const Live& b : live) MemoryFree(b.p);

  // Nothing leaked: the heap blocks are gone, each class holds at most one
  // more (kept) page, and besides the regions those pages live in, at most
  // one more (empty) region stays.
  const MemoryStats after = MemoryGetStats();
  EXPECT_EQ(after.heap_blocks, before.heap_blocks);
  std::size_t kept_pages = 0;
  for (int c = 0; c < 10; ++c) {
    const std::size_t pages = MemoryCommittedPages(std::size_t{8} << c);
    EXPECT_LE(pages, pages_before[c] + 1) << c;
    // kept_pages counts the pages added per class since the start, which may each hold a region,
    // giving the bound on regions below.
    kept_pages += pages - std::min(pages, pages_before[c]);
  }
  EXPECT_LE(after.regions, before.regions + kept_pages + 1);
}

// The test runs 60000 random inserts, erases and finds over 3000 keys that are multiples of 16,
// checking each result and the size against std::unordered_map. Insert replaces an existing value,
// and Erase reports whether the key was present. Afterwards, key 0 is never found and cannot be
// inserted, and Clear empties the table.
TEST(MemoryAddressTable, AgreesWithAStandardMap) {
  detail::AddressTable table;
  std::unordered_map<std::uintptr_t, std::size_t> model;
  std::mt19937 rng(7);
  // Few distinct keys, so that probe runs collide and erasure has to mend them.
  for (int op = 0; op < 60000; ++op) {
    const std::uintptr_t key = (1 + rng() % 3000) * 16;
    switch (rng() % 3) {
      case 0:
        ASSERT_TRUE(table.Insert(key, op));
        model[key] = static_cast<std::size_t>(op);
        break;
      case 1:
        ASSERT_EQ(table.Erase(key), model.erase(key) == 1);
        break;
      default: {
        const std::size_t* found = table.Find(key);
        const auto it = model.find(key);
        ASSERT_EQ(found != nullptr, it != model.end()) << key;
        if (found) {
          ASSERT_EQ(*found, it->second);
        }
      }
    }
    ASSERT_EQ(table.size(), model.size());
  }
  std::size_t visited = 0;
  table.ForEach([&](std::uintptr_t key, std::size_t value) {
    ++visited;
    EXPECT_EQ(model.at(key), value);
  });
  EXPECT_EQ(visited, model.size());
  EXPECT_EQ(table.Find(0), nullptr);
  EXPECT_FALSE(table.Insert(0, 1));
  table.Clear();
  EXPECT_EQ(table.size(), 0u);
  EXPECT_EQ(table.Find(16), nullptr);
}

// ---- Out of memory (each case runs in a child process) --------------------

int g_blocks = 0;

// _exit ends the child at once, and its exit code tells the death test which path ran.
[[noreturn]] void ExitSeven() {
  std::fputs("handler ran\n", stderr);
  _exit(7);
}
void ReturnsAnyway() {}
[[noreturn]] void AllocatesThenExits() {
  // The cap no longer applies while the handler reports.
  void* p = MemoryAlloc(1 << 20);
  std::memset(p, 0, 1 << 20);
  _exit(9);
}
[[noreturn]] void ReportBlocks() {
  std::fprintf(stderr, "blocks=%d\n", g_blocks);
  _exit(253);
}

// A limit of 1 byte makes the 10000-byte heap allocation exceed the cap. With no handler, or a
// handler that returns, the allocator prints "out of memory" and exits with 253. "allocation
// returned" would show that MemoryAlloc came back instead.
void ExhaustWithHandler(OutOfMemoryHandler handler) {
  MemorySetOutOfMemoryHandler(handler);
  MemorySetLimit(1);
  MemoryAlloc(10000);
  std::fputs("allocation returned\n", stderr);
  _exit(0);
}

TEST(MemoryDeathTest, OutOfMemoryEndsThroughTheHandler) {
  struct Case {
    OutOfMemoryHandler handler;
    int code;
    const char* output;
  };
  const Case cases[] = {
      {nullptr, 253, "^out of memory\n$"},
      {ExitSeven, 7, "handler ran"},
      {ReturnsAnyway, 253, "out of memory"},
      {AllocatesThenExits, 9, ""},
  };
  for (const Case& c : cases) EXPECT_EXIT(ExhaustWithHandler(c.handler), testing::ExitedWithCode(c.code), c.output);
}

// A resize starts from a 5000-byte heap block, so both the heap-resize path and the plain
// allocation path are tried with a size that cannot be satisfied.
void AllocateHuge(std::ptrdiff_t size, bool resize) {
  void* p = resize ? MemoryResize(MemoryAlloc(5000), size) : MemoryAlloc(size);
  std::fprintf(stderr, "allocation returned %p\n", p);
  _exit(0);
}

TEST(MemoryDeathTest, ImpossibleSizesRunOutOfMemory) {
  EXPECT_EXIT(AllocateHuge(PTRDIFF_MAX, false), testing::ExitedWithCode(253), "out of memory");
  EXPECT_EXIT(AllocateHuge(PTRDIFF_MAX - 100, true), testing::ExitedWithCode(253), "out of memory");
}

// MemoryStop first, so nothing held earlier counts toward the cap. 64 * 1024 / 256 is exactly 256
// fallback blocks before the handler runs, so the expected blocks=256 means each block counts its
// 256 bytes and nothing more.
void FillUpToTheCap() {
  MemoryStop();
  // Too small for a region: small blocks fall back to 256-byte heap blocks.
  MemorySetLimit(64 * 1024);
  MemorySetOutOfMemoryHandler(ReportBlocks);
  for (;;) {
    void* p = MemoryAlloc(100);
    const MemoryBlockInfo info = MemoryInspect(p);
    // Exit code 1 tells a wrong block kind apart from the handler's 253.
    if (info.small || info.block_size != 256) {
      std::fputs("not a heap fallback block\n", stderr);
      _exit(1);
    }
    ++g_blocks;
  }
}

TEST(MemoryDeathTest, CapCountsEveryByteTakenFromTheSystem) {
  EXPECT_EXIT(FillUpToTheCap(), testing::ExitedWithCode(253), "blocks=256\n");
}

// 700 class-4096 blocks need 700 pages and fill 3 regions. After everything is freed, one region
// holds the page class 4096 keeps and one more may stay empty, leaving 2 regions and 2097152
// bytes, in either free order.
void FillRegionsThenFreeAll(bool reverse) {
  MemoryStop();
  std::vector<void*> blocks;
  for (int i = 0; i < 700; ++i) blocks.push_back(MemoryAlloc(4096));  // about 2.8 MiB
  const MemoryStats full = MemoryGetStats();
  if (reverse) std::reverse(blocks.begin(), blocks.end());
  for (void* p : blocks) MemoryFree(p);
  const MemoryStats after = MemoryGetStats();
  // One region holds the page class 4096 keeps; one more stays empty.
  std::fprintf(stderr, "regions %zu -> %zu, bytes %zu\n", full.regions, after.regions, after.system_bytes);
  _exit(0);
}

TEST(MemoryDeathTest, AtMostOneEmptyRegionStays) {
  for (bool reverse : {false, true})
    EXPECT_EXIT(FillRegionsThenFreeAll(reverse), testing::ExitedWithCode(0), "regions 3 -> 2, bytes 2097152\n");
}

// After MemoryStop every stat is zero. Frees of pointers from before the stop are ignored, and the
// next small allocation builds one new region.
void StopReleasesEverything() {
  void* small = MemoryAlloc(100);
  void* large = MemoryAlloc(100000);
  MemoryStop();
  const MemoryStats stats = MemoryGetStats();
  if (stats.system_bytes != 0 || stats.regions != 0 || stats.heap_blocks != 0) _exit(1);
  MemoryFree(small);  // stale pointers are ignored
  MemoryFree(large);
  void* again = MemoryAlloc(100);
  if (!MemoryInspect(again).small || MemoryGetStats().regions != 1) _exit(2);
  _exit(0);
}

TEST(MemoryDeathTest, StopReturnsEverythingAndStartsAfresh) {
  EXPECT_EXIT(StopReleasesEverything(), testing::ExitedWithCode(0), "");
}


#if defined(ARBOR_TEST_ASAN)
// The write lands one byte past the requested size but inside the block (5 in class 8, 100 in
// class 128), so the sanitizer reports it only if the slack past the request is poisoned.
void WritePastRequested(std::ptrdiff_t size) {
  auto* p = static_cast<volatile char*>(MemoryAlloc(size));
  p[size] = 1;
  _exit(0);
}
void ReadAfterFree(std::ptrdiff_t size) {
  auto* p = static_cast<volatile char*>(MemoryAlloc(size));
  MemoryFree(const_cast<char*>(p));
  std::fprintf(stderr, "%d\n", p[0]);
  _exit(0);
}
// Shrinking 100 to 40 keeps the class-128 block, so byte 40 lies inside the block yet past the new
// size.
void ReadPastShrunk() {
  auto* p = static_cast<volatile char*>(MemoryAlloc(100));
  p = static_cast<volatile char*>(MemoryResize(const_cast<char*>(p), 40));  // same block
  std::fprintf(stderr, "%d\n", p[40]);
  _exit(0);
}

TEST(MemoryDeathTest, SanitizerSeesMisuseOfSmallAndHeapBlocks) {
  for (std::ptrdiff_t size : {5, 100, 4000, 5000}) {
    SCOPED_TRACE(size);
    EXPECT_DEATH(WritePastRequested(size), "AddressSanitizer");
    EXPECT_DEATH(ReadAfterFree(size), "AddressSanitizer");
  }
  EXPECT_DEATH(ReadPastShrunk(), "AddressSanitizer");
}
#endif

}  // namespace
}  // namespace arbor
