/*
 * Derives parent links and subtree sizes from a node array's pre-order flags, then finds the roots
 * by hopping over whole subtrees. Roots and SubtreeEnd read info, so BuildNodeInfo must run first.
 */
#include "startup/node_table.h"

namespace arbor {

std::string TooDeep(int levels) {
  return "nesting too deep (" + std::to_string(levels) + " levels, at most " + std::to_string(kMaxNesting) + ")";
}

std::vector<int> NodeTable::Roots() const {
  std::vector<int> roots;
  for (int i = 0; i < Count(); i = SubtreeEnd(i)) roots.push_back(i);
  return roots;
}

int BuildNodeInfo(NodeTable& table) {
  struct Level {
    int parent;
    int opener;
  };
  const int count = table.Count();
  table.info.assign(count, NodeInfo{});
  std::vector<Level> levels{{-1, -1}};
  std::size_t deepest = 0;
  for (int i = 0; i < count; ++i) {
    // levels.size() is the current node's level, with the base entry counting as level 1 for
    // roots; an empty table leaves deepest at 0.
    if (levels.size() > deepest) deepest = levels.size();
    const CodeNode& node = table.nodes[i];
    NodeInfo& info = table.info[i];
    info.parent = levels.back().parent;
    info.data_index = node.data_index;
    if (node.HasChildren()) {
      levels.back().opener = i;
      levels.push_back({i, -1});
      continue;
    }
    // Close every level whose last node this is.
    bool has_next = node.HasNext();
    while (!has_next && levels.size() > 1) {
      levels.pop_back();
      int opener = levels.back().opener;
      // Example: opener 3 and a last leaf at 6 give a size of 4, covering nodes 3 to 6.
      table.info[opener].subtree_size = i - opener + 1;
      has_next = table.nodes[opener].HasNext();
    }
  }
  // Levels still open at the end of the array end with it.
  while (levels.size() > 1) {
    levels.pop_back();
    int opener = levels.back().opener;
    table.info[opener].subtree_size = count - opener;
  }
  return static_cast<int>(deepest);
}

}  // namespace arbor
