// Sequences of commands (and of operands), and the whole program.
#include <vector>

#include "compiler/compiler.h"
#include "compiler/notes.h"
#include "compiler/run_buffer.h"

namespace arbor {
namespace {

// The children of a node with groups expanded, in order.
void CollectChildren(int node, std::vector<int>& out) {
  if (CompilerOutOfStack()) return;
  for (int c = FirstChild(node); c >= 0; c = NextSibling(c)) {
    const CodeNode& n = ProgramTree().nodes[static_cast<std::size_t>(c)];
    if (n.element_id == element::kGroup && !n.SwitchedOff() && FirstChild(c) >= 0)
      CollectChildren(c, out);
    else
      out.push_back(c);
  }
}

}  // namespace

bool CompileSequence(CompileFunction compile, int node, RunFunction list, RunFunction single) {
  const std::int32_t head = Emit(list, -1, -1);
  std::vector<int> children;
  CollectChildren(node, children);
  std::vector<std::int32_t> starts;
  const bool commands = compile == CompileCommand;
  for (int child : children) {
    std::int32_t start = ItemCount();
    if (!compile(child)) {
      if (commands) NoteDroppedCommand(child);
      continue;
    }
    if (commands) NoteIgnoredOperands(child);
    ++ItemAt(head).param1;
    starts.push_back(start);
  }
  // A command skipped after a break skips the rest of its sequence.
  for (std::int32_t s : starts) ItemAt(s).ItemsBelow = ItemCount() - s;
  if (ItemAt(head).param1 < 0) {
    if (single.Address() != RunFunction(SingleCommand).Address()) {
      TakeBack(head);
      return false;
    }
    ItemAt(head).function = RunFunction(NoOperation);
    return true;
  }
  if (ItemAt(head).param1 == 0) ItemAt(head).function = single;
  return true;
}

bool CompileChildSequence(int node, std::uint32_t child_id) {
  const std::int32_t start = ItemCount();
  bool done = false;
  for (int c = FirstChild(node); c >= 0 && !done; c = NextSibling(c)) {
    const CodeNode& n = ProgramTree().nodes[static_cast<std::size_t>(c)];
    if (n.element_id != child_id || FirstChild(c) < 0) continue;
    done = CompileSequence(CompileCommand, c, CommandList, SingleCommand);
  }
  if (!done) Emit(NoOperation);
  ItemAt(start).ItemsBelow = ItemCount() - start;
  return true;
}

bool CompileProgram(ImageState& image, ValueLists& values) {
  g_compiler = CompilerState{&image, &values, {}, {}, false};
  g_run_buffer.Reset();
  NodeTable& program = image.program;
  // About one item a node: one allocation instead of a run of doublings
  // (the node count is bounded by the image's size).
  g_run_buffer.items.reserve(static_cast<std::size_t>(program.Count()) + 16);
  g_compiler.is_root.assign(static_cast<std::size_t>(program.Count()), false);
  for (int root : program.Roots()) g_compiler.is_root[static_cast<std::size_t>(root)] = true;
  std::vector<std::int32_t> first_item(static_cast<std::size_t>(program.Count()), -1);
  for (int root : program.Roots()) {
    first_item[static_cast<std::size_t>(root)] = ItemCount();
    program.info[static_cast<std::size_t>(root)].first_item = ItemCount();
    CompileSequence(CompileCommand, root, CommandList, SingleCommand);
  }
  g_run_buffer.StartItem = ItemCount();
  if (!CompileCall(-1, nullptr)) g_run_buffer.StartItem = 0;
  // Calls named their callee's PROGRAM root; now that every body has its
  // items, they name the body's first item.
  for (std::int32_t call : g_run_buffer.calls) {
    RunItem& item = ItemAt(call);
    item.param1 = first_item[static_cast<std::size_t>(item.param1)];
  }
  g_run_buffer.calls.clear();
  FuseItems();
  return !g_compiler.out_of_stack;
}

}  // namespace arbor
