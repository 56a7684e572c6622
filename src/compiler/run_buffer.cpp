/*
 * Owns the one global run buffer. Emit appends an item and returns its index. TakeBack cuts the
 * buffer back to an earlier count, together with the side tables keyed by item index.
 * NoteNumberExpression and NumberExpressionEnd record where each number expression ends, for the
 * fusing pass. number_ends grows lazily, so it can be shorter than items, and every reader allows
 * for that.
 */
#include "compiler/run_buffer.h"

#include <cstdint>

#include "startup/memory.h"

namespace arbor {

RunBufferState g_run_buffer;

// The cap keeps every index and ItemCount within int32; reaching it calls MemoryExhausted. A new
// item's fourth field starts at 0.
std::int32_t Emit(RunFunction function, std::int32_t param1, std::int32_t param2) {
  // Items are found by 32-bit indices and distances.
  if (g_run_buffer.items.size() >= static_cast<std::size_t>(INT32_MAX)) MemoryExhausted();
  g_run_buffer.items.push_back(RunItem{function, param1, param2, 0});
  return ItemCount() - 1;
}

// TakeBack(n) keeps items 0 to n-1 and trims number_ends to the same length. Calls at or past n
// are popped only from the back, so every one is removed only when calls were recorded in rising
// item order. With 10 items and calls {3, 8}, TakeBack(5) leaves 5 items and calls {3}.
void TakeBack(std::int32_t count) {
  if (count < ItemCount()) g_run_buffer.items.resize(static_cast<std::size_t>(count));
  auto& ends = g_run_buffer.number_ends;
  if (static_cast<std::size_t>(count) < ends.size()) ends.resize(static_cast<std::size_t>(count));
  auto& calls = g_run_buffer.calls;
  while (!calls.empty() && calls.back() >= count) calls.pop_back();
}

// Pads number_ends with zeros up to the item count, then stores the current count as the end. Call
// it after the expression's last item is emitted: with start 4 and 9 items, ends[4] becomes 9.
void NoteNumberExpression(std::int32_t start) {
  auto& ends = g_run_buffer.number_ends;
  if (ends.size() < g_run_buffer.items.size()) ends.resize(g_run_buffer.items.size(), 0);
  ends[static_cast<std::size_t>(start)] = ItemCount();
}

// Gives -1 when start is out of range, or when the slot holds 0 or anything not past start; 0
// marks an item that starts no expression.
std::int32_t NumberExpressionEnd(std::int32_t start) {
  const auto& ends = g_run_buffer.number_ends;
  if (start < 0 || static_cast<std::size_t>(start) >= ends.size()) return -1;
  const std::int32_t end = ends[static_cast<std::size_t>(start)];
  return end > start ? end : -1;
}

}  // namespace arbor
