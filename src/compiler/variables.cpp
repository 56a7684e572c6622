// Compiling references to variables: which of the four forms, and its
// parameters.
#include "compiler/variables.h"

#include "compiler/compiler.h"

namespace arbor {
namespace {

// Reference groups 2 and 3 name the global and the local declaration trees. Any other group yields
// null, and the reference fails to resolve.
const NodeTable* TreeOf(std::uint32_t group) {
  if (group == 2) return &g_compiler.image->global;
  if (group == 3) return &g_compiler.image->local;
  return nullptr;
}

// The declaration a node refers to must be one of `declaration_id`, or lie
// inside one (the parts of a sprite declaration carry its indices).
bool DeclaresKind(const NodeTable& tree, int index, std::uint32_t declaration_id) {
  // Climbs through the parents until the index goes negative, so a node nested inside a
  // declaration of the id also matches.
  for (int i = index; i >= 0; i = tree.info[static_cast<std::size_t>(i)].parent)
    if (tree.nodes[static_cast<std::size_t>(i)].element_id == declaration_id) return true;
  return false;
}

}  // namespace

// A global's data index must fit within the value count of its kind. A listed global must fit its
// whole list, and an unlisted one counts as size 1. With data_index 10, list size 5 and count 14,
// 10 + 5 > 14, so it fails.
bool ResolveVariable(int node, Kind kind, std::uint32_t declaration_id, VariableRef& out) {
  const CodeNode& n = ProgramTree().nodes[static_cast<std::size_t>(node)];
  const NodeTable* tree = TreeOf(n.ref_group);
  if (!tree || !tree->Has(n.ref_index)) return false;
  int index = static_cast<int>(n.ref_index);
  if (!DeclaresKind(*tree, index, declaration_id)) return false;
  const NodeInfo& info = tree->info[static_cast<std::size_t>(index)];
  const ValueLists& values = *g_compiler.values;
  const std::int64_t count = values.CountOf(kind);
  if (n.ref_group == 2) {
    const bool listed = values.descriptors.Has(info.list_index);
    const std::int64_t size = listed ? values.descriptors[static_cast<std::size_t>(info.list_index)].size : 1;
    if (info.data_index < 0 || info.data_index + size > count) return false;
    out = listed ? VariableRef{VariableForm::GlobalList, info.data_index, info.list_index}
                 : VariableRef{VariableForm::Global, info.data_index, -1};
    return true;
  }
  // Local offsets start at 1. The pushes still pending for this kind are added, so the offset
  // counts from the current top. A local is a list only when it has both a list index and a list
  // offset of at least 1; a list offset also adds the pending descriptor pushes.
  if (info.local_offset < 1) return false;
  const auto& pending = g_compiler.PendingPushes;
  const std::int32_t p1 = AddCounts(info.local_offset, pending[static_cast<std::size_t>(static_cast<int>(kind) - 6)]);
  if (info.list_index >= 0 && info.local_list_offset >= 1) {
    out = {VariableForm::LocalList, p1, AddCounts(info.local_list_offset, pending[kDescriptorCounter])};
    return true;
  }
  out = {VariableForm::Local, p1, -1};
  return true;
}

// Follows the same group rule as ResolveVariable but skips the declaration-kind check. A global
// needs a descriptor at its list index. A local needs a list offset of at least 1, adjusted by the
// pending descriptor pushes.
bool ResolveList(int node, bool& global, std::int32_t& param2) {
  const CodeNode& n = ProgramTree().nodes[static_cast<std::size_t>(node)];
  const NodeTable* tree = TreeOf(n.ref_group);
  if (!tree || !tree->Has(n.ref_index)) return false;
  const NodeInfo& info = tree->info[n.ref_index];
  if (n.ref_group == 2) {
    if (!g_compiler.values->descriptors.Has(info.list_index)) return false;
    global = true;
    param2 = info.list_index;
    return true;
  }
  if (info.local_list_offset < 1) return false;
  global = false;
  param2 = AddCounts(info.local_list_offset, g_compiler.PendingPushes[kDescriptorCounter]);
  return true;
}

}  // namespace arbor
