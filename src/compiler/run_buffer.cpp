#include "compiler/run_buffer.h"

#include <cstdint>

#include "startup/memory.h"

namespace arbor {

RunBufferState g_run_buffer;

std::int32_t Emit(RunFunction function, std::int32_t param1, std::int32_t param2) {
  // Items are found by 32-bit indices and distances.
  if (g_run_buffer.items.size() >= static_cast<std::size_t>(INT32_MAX)) MemoryExhausted();
  g_run_buffer.items.push_back(RunItem{function, param1, param2, 0});
  return ItemCount() - 1;
}

void TakeBack(std::int32_t count) {
  if (count < ItemCount()) g_run_buffer.items.resize(static_cast<std::size_t>(count));
  auto& calls = g_run_buffer.calls;
  while (!calls.empty() && calls.back() >= count) calls.pop_back();
}

}  // namespace arbor
