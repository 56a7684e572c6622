/*
 * Keeps each block of the program's memory in a map ordered by start address, so any address finds
 * the block at or before it with upper_bound. Allocation puts a block past a cursor while room
 * remains there and otherwise takes the first large enough gap; total_ counts the requested bytes
 * against the cap, not their slots. All reads and writes pass through Bytes, which accepts an area
 * only when it lies wholly within one block, and a failure sets the file error flag. Reset empties
 * the space and restores the default cap.
 */
#include "system/memory_space.h"

#include <algorithm>
#include <cstring>

#include "system/files.h"

namespace arbor {

MemorySpace g_memory;

namespace {

// The size is rounded up to 16 and kGap added: 1 byte takes 32, 17 bytes take 48.
std::uint64_t SlotFor(std::uint64_t size) {
  return (std::max<std::uint64_t>(size, 1) + 15) / 16 * 16 + MemorySpace::kGap;
}

}  // namespace

// After the last block while there is room there (the usual case), else the
// first gap between blocks that is large enough.
std::uint32_t MemorySpace::FindRoom(std::uint64_t slot) const {
  // Address 0 never starts a block, since kFirstAddress is above it, so 0 serves as the failure
  // value.
  if (cursor_ + slot <= kEndAddress) return static_cast<std::uint32_t>(cursor_);
  std::uint64_t start = kFirstAddress;
  for (const auto& [address, block] : blocks_) {
    if (start + slot <= address) return static_cast<std::uint32_t>(start);
    start = address + block.slot;
  }
  return start + slot <= kEndAddress ? static_cast<std::uint32_t>(start) : 0;
}

std::uint32_t MemorySpace::Allocate(std::uint64_t size, BlockOwner owner) {
  size = std::max<std::uint64_t>(size, 1);
  // The cap counts requested bytes, not slots.
  if (size > cap_ || total_ + size > cap_) return 0;
  const std::uint64_t slot = SlotFor(size);
  const std::uint32_t address = FindRoom(slot);
  if (address == 0) return 0;
  Block& block = blocks_[address];
  block.bytes.assign(size, 0);
  block.slot = slot;
  block.owner = owner;
  total_ += size;
  // The cursor only moves forward; once it nears the end, later blocks come from the first-fit
  // search.
  cursor_ = std::max<std::uint64_t>(cursor_, address + slot);
  return address;
}

bool MemorySpace::Free(std::uint32_t address, BlockOwner owner) {
  auto it = blocks_.find(address);
  if (it == blocks_.end() || it->second.owner != owner) return false;
  total_ -= it->second.bytes.size();
  blocks_.erase(it);
  return true;
}

std::uint32_t MemorySpace::Resize(std::uint32_t address, std::uint64_t size) {
  auto it = blocks_.find(address);
  if (it == blocks_.end() || it->second.owner != BlockOwner::Program) return 0;
  size = std::max<std::uint64_t>(size, 1);
  Block& block = it->second;
  const std::uint64_t old_size = block.bytes.size();
  if (size > cap_ || total_ - old_size + size > cap_) return 0;
  // A 20-byte block has a 48-byte slot, so it grows in place up to 32 bytes; 33 needs a 64-byte
  // slot and moves. Shrinking always stays.
  if (SlotFor(size) <= block.slot) {
    block.bytes.resize(size, 0);
    total_ = total_ - old_size + size;
    return address;
  }
  // Inserting into a std::map invalidates no reference, so block still holds the old bytes after
  // Allocate.
  const std::uint32_t moved = Allocate(size, BlockOwner::Program);
  if (moved == 0) return 0;
  std::memcpy(blocks_.at(moved).bytes.data(), block.bytes.data(), std::min(old_size, size));
  Free(address);
  return moved;
}

// An area ending exactly at the block's end is accepted, and with n 0 so is the address just past
// it.
std::uint8_t* MemorySpace::Bytes(std::uint32_t address, std::uint64_t n) {
  auto it = blocks_.upper_bound(address);
  if (it == blocks_.begin()) return nullptr;
  --it;
  const std::uint64_t offset = address - it->first;
  std::vector<std::uint8_t>& bytes = it->second.bytes;
  if (offset > bytes.size() || n > bytes.size() - offset) return nullptr;
  return bytes.data() + offset;
}

std::uint64_t MemorySpace::BlockSize(std::uint32_t address) const {
  auto it = blocks_.find(address);
  return it == blocks_.end() ? 0 : it->second.bytes.size();
}

bool MemorySpace::Read(std::uint32_t address, std::span<std::uint8_t> out) {
  if (out.empty()) return true;
  const std::uint8_t* from = Bytes(address, out.size());
  if (!from) {
    std::fill(out.begin(), out.end(), std::uint8_t{0});
    SetFileError();
    return false;
  }
  std::memcpy(out.data(), from, out.size());
  return true;
}

bool MemorySpace::Write(std::uint32_t address, std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return true;
  std::uint8_t* to = Bytes(address, bytes.size());
  if (!to) {
    SetFileError();
    return false;
  }
  std::memmove(to, bytes.data(), bytes.size());
  return true;
}

// When the address is in no block or no zero follows, consumed is still the length plus 1: 1
// outside any block.
std::vector<char> MemorySpace::ZeroTerminated(std::uint32_t address, std::uint64_t* consumed) {
  std::vector<char> chars;
  auto it = blocks_.upper_bound(address);
  std::uint64_t available = 0;
  const std::uint8_t* from = nullptr;
  if (it != blocks_.begin()) {
    --it;
    const std::uint64_t offset = address - it->first;
    if (offset < it->second.bytes.size()) {
      from = it->second.bytes.data() + offset;
      available = it->second.bytes.size() - offset;
    }
  }
  const void* zero = from ? std::memchr(from, 0, available) : nullptr;
  const std::uint64_t length = zero ? static_cast<const std::uint8_t*>(zero) - from : available;
  if (!zero) SetFileError();
  if (from) chars.assign(from, from + length);
  if (consumed) *consumed = length + 1;
  return chars;
}

void MemorySpace::Reset() {
  blocks_.clear();
  total_ = 0;
  cap_ = kDefaultCap;
  cursor_ = kFirstAddress;
}

}  // namespace arbor
