// The program's memory commands: blocks, the read and write pointers, and
// numbers, truth values and texts read and written at them.
#pragma once

#include <cstdint>
#include <vector>

#include "values/text.h"

namespace arbor {

struct TextPin {
  Text text;  // keeps the shared block, and so its identity, alive
  std::uint32_t address = 0;
};

struct MemoryAccess {
  std::uint32_t ReadPointer = 0;
  std::uint32_t WritePointer = 0;
  std::int32_t MemTextLength = 0;
  // The texts whose characters have an address (WriteMemTextPointer), the
  // oldest first.
  std::vector<TextPin> pins;
  // Also empties the memory space.
  void Reset();
};

extern MemoryAccess g_memory_access;

// The most texts that have an address at one time; past it the oldest
// loses its address.
inline constexpr std::size_t kMaxTextPins = 256;

// The address of a copy of the text's characters and a zero byte, the same
// for every copy of one shared text while a pin holds it. A pin ends when no
// one else holds the text any more, or when it is the oldest of too many.
std::uint32_t PinText(const Text& text);

}  // namespace arbor
