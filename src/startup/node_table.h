// The node tables of the GLOBAL, LOCAL and PROGRAM trees and the loader's
// per-node records beside them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "startup/image.h"

namespace arbor {

struct NodeInfo {
  std::int32_t parent = -1;
  std::int32_t subtree_size = 1;
  std::int32_t data_index = -1;
  std::int32_t list_index = -1;
  std::int32_t local_offset = -1;
  std::int32_t local_list_offset = -1;
  std::int32_t first_item = -1;
};

struct NodeTable {
  std::vector<CodeNode> nodes;
  std::vector<NodeInfo> info;

  int Count() const { return static_cast<int>(nodes.size()); }
  bool Has(std::int64_t i) const { return i >= 0 && i < Count(); }
  // One past the last node of i's subtree.
  int SubtreeEnd(int i) const { return i + info[i].subtree_size; }
  // The roots, found by stepping from node 0 by subtree size.
  std::vector<int> Roots() const;
};

// The deepest a tree may nest (a root is level 1). Hand-written programs
// nest a few hundred levels; the compiler, the interpreter and the source
// tools recurse once or a few times per level, so deeper trees are refused
// where they are read.
inline constexpr int kMaxNesting = 4096;
// "nesting too deep (LEVELS levels, at most 4096)"
std::string TooDeep(int levels);

// Parents and subtree sizes from the pre-order flags. A tree that the node
// array leaves open is closed at its end, so every subtree stays inside the
// table. Returns the number of levels of its deepest node (0 when empty).
int BuildNodeInfo(NodeTable& table);

}  // namespace arbor
