// The program's memory: a 32-bit address space that holds only the blocks
// the player handed to the program (allocated blocks, external-function
// descriptors, pinned texts, buffers of built-in functions). Blocks sit at
// addresses with gaps between them, so a small overrun lands in no block.
// Every access is checked: outside a block a read gives zeros, a write
// changes nothing, and both set the file error flag. The player's own
// memory is never reachable through an address.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <vector>

namespace arbor {

enum class BlockOwner : std::uint8_t {
  Program,     // AllocMemory and descriptors: the program may free and resize them
  Player,      // pinned texts and built-in buffers: only the player frees them
};

class MemorySpace {
 public:
  // The first address handed out and the end of the usable range.
  static constexpr std::uint32_t kFirstAddress = 0x00100000;
  static constexpr std::uint32_t kEndAddress = 0xF0000000;
  // Blocks are placed on 16-byte boundaries with at least this much unused
  // space after each.
  static constexpr std::uint32_t kGap = 16;
  // The most all blocks together may hold.
  static constexpr std::uint64_t kDefaultCap = std::uint64_t{256} << 20;

  // A zeroed block; 0 when the size is above the cap or no room is left.
  std::uint32_t Allocate(std::uint64_t size, BlockOwner owner = BlockOwner::Program);
  // Only the start of a block of the given owner; false otherwise.
  bool Free(std::uint32_t address, BlockOwner owner = BlockOwner::Program);
  // The same address while the block's slot still holds the new size, else
  // a new block with the old contents. 0 (and the old block kept) when it
  // cannot be had or the address starts no program block.
  std::uint32_t Resize(std::uint32_t address, std::uint64_t size);

  // n bytes at address, or nothing when they are not all inside one block.
  std::uint8_t* Bytes(std::uint32_t address, std::uint64_t n);
  bool Contains(std::uint32_t address, std::uint64_t n) { return Bytes(address, n) != nullptr; }
  // The size of the block starting at address (0: none starts there).
  std::uint64_t BlockSize(std::uint32_t address) const;

  // The checked accesses: false, with out zeroed or nothing written and the
  // file error flag set, when the area is not inside one block.
  bool Read(std::uint32_t address, std::span<std::uint8_t> out);
  bool Write(std::uint32_t address, std::span<const std::uint8_t> bytes);

  // The characters from address up to a zero byte. Where the block ends
  // first, the bytes past it read as zero: the text ends there and the file
  // error flag is set. `consumed` counts the characters and the zero.
  std::vector<char> ZeroTerminated(std::uint32_t address, std::uint64_t* consumed = nullptr);

  std::uint64_t TotalBytes() const { return total_; }
  std::size_t BlockCount() const { return blocks_.size(); }
  void SetCap(std::uint64_t bytes) { cap_ = bytes; }
  void Reset();

 private:
  struct Block {
    std::vector<std::uint8_t> bytes;
    std::uint64_t slot = 0;  // bytes reserved from the start address, the gap included
    BlockOwner owner = BlockOwner::Program;
  };
  std::uint32_t FindRoom(std::uint64_t slot) const;

  std::map<std::uint32_t, Block> blocks_;
  std::uint64_t total_ = 0;
  std::uint64_t cap_ = kDefaultCap;
  std::uint64_t cursor_ = kFirstAddress;  // past the last block placed
};

extern MemorySpace g_memory;

}  // namespace arbor
