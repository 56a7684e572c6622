// The RunBuffer: every function of the program compiled into one flat array
// of items, operands right after their item.
#pragma once

#include <cstdint>
#include <vector>

#include "interp/run.h"
#include "values/block_alloc.h"

namespace arbor {

struct RunBufferState {
  // The program's memory: calls repeat their callee's frame set-up, so the
  // items can outgrow the image by far.
  PlayerVector<RunItem> items;
  std::int32_t StartItem = 0;
  std::vector<std::int32_t> calls;  // items whose param1 names a PROGRAM root until fixed up
  // While compiling: for the first item of each number expression, the
  // index past its last item (0: not such an item). The fusing pass reads it.
  std::vector<std::int32_t> number_ends;
  // The lengths of the commands of quiet command lists (g_quiet_lengths).
  std::vector<std::int32_t> quiet_lengths;

  void Reset() { *this = RunBufferState{}; }
};

extern RunBufferState g_run_buffer;

inline std::int32_t ItemCount() { return static_cast<std::int32_t>(g_run_buffer.items.size()); }
inline RunItem& ItemAt(std::int32_t index) { return g_run_buffer.items[static_cast<std::size_t>(index)]; }

// Appends an item; returns its index.
std::int32_t Emit(RunFunction function, std::int32_t param1 = 0, std::int32_t param2 = -1);
// Forgets every item from `count` on.
void TakeBack(std::int32_t count);

// Notes that a number expression was compiled from item `start` to the end.
void NoteNumberExpression(std::int32_t start);
// The end of the number expression starting at `start`, or -1.
std::int32_t NumberExpressionEnd(std::int32_t start);

// Puts fused items in place of the commonest shapes of number code (unless
// g_fuse_items is off: tests compare runs with and without them).
void FuseItems();
extern bool g_fuse_items;

}  // namespace arbor
