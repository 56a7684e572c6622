// Walking the PROGRAM tree.
#include "compiler/compiler.h"
#include "startup/stack.h"

namespace arbor {

// The single compiler state shared by the tree walkers and the compile functions; ProgramTree
// reads its image.
CompilerState g_compiler;

namespace {

// Room kept below the deepest compile function: a level takes a few frames.
constexpr std::size_t kCompileStackMargin = 256 * 1024;

}  // namespace

// Once set, out_of_stack stays set, so every later check fails and the recursive compile unwinds;
// CompileProgram then returns false.
bool CompilerOutOfStack() {
  if (!g_compiler.out_of_stack && StackRoom() < kCompileStackMargin) g_compiler.out_of_stack = true;
  return g_compiler.out_of_stack;
}

const NodeTable& ProgramTree() { return g_compiler.image->program; }

bool IsLive(int node) {
  const NodeTable& tree = ProgramTree();
  return tree.Has(node) && !tree.nodes[static_cast<std::size_t>(node)].SwitchedOff();
}

// Nodes are stored in pre-order with subtree sizes, so the first child is always the next node
// whenever the subtree is larger than the node itself.
int FirstChild(int node) {
  const NodeTable& tree = ProgramTree();
  if (!tree.Has(node) || tree.info[static_cast<std::size_t>(node)].subtree_size <= 1) return -1;
  return node + 1;
}

// The next sibling starts right after the child's subtree. Roots only need the node to exist;
// other nodes must stay before the parent's subtree end. Child 5 with subtree_size 3 gives 8,
// which is kept when the parent's subtree ends past 8.
int NextSibling(int child) {
  const NodeTable& tree = ProgramTree();
  const NodeInfo& info = tree.info[static_cast<std::size_t>(child)];
  int next = child + info.subtree_size;
  if (info.parent < 0) return tree.Has(next) ? next : -1;
  return next < tree.SubtreeEnd(info.parent) ? next : -1;
}

}  // namespace arbor
