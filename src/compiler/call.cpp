// Calls: the frame set-up, the call item and the clean-up.
#include <unordered_map>

#include "compiler/compiler.h"
#include "compiler/recipe_apply.h"
#include "compiler/run_buffer.h"
#include "interp/variables.h"

namespace arbor {
namespace {

// True only for an index inside is_root that marks a program root.
bool IsBody(std::int64_t index) {
  return index >= 0 && static_cast<std::size_t>(index) < g_compiler.is_root.size() &&
         g_compiler.is_root[static_cast<std::size_t>(index)];
}

// The LOCAL root of the function a call node names; -1 when it names none.
// `local_body` is set for a local function (which shares its caller's frame).
int FunctionRoot(int call, std::int32_t& local_body) {
  const NodeTable& local = g_compiler.image->local;
  local_body = -1;
  // A negative call means the main function: LOCAL root 0, when the table has any nodes.
  if (call < 0) return local.Count() > 0 ? 0 : -1;
  const CodeNode& n = ProgramTree().nodes[static_cast<std::size_t>(call)];
  // Group 3 is a local function: its LOCAL root must point through data group 4 to a program root,
  // which becomes the body. Group 2 is a global declaration whose data group 3 gives the LOCAL
  // root.
  if (n.ref_group == 3) {
    if (!local.Has(n.ref_index)) return -1;
    const CodeNode& root = local.nodes[n.ref_index];
    if (root.data_group != 4 || !IsBody(root.data_index)) return -1;
    local_body = root.data_index;
    return static_cast<int>(n.ref_index);
  }
  if (n.ref_group != 2) return -1;
  const NodeTable& global = g_compiler.image->global;
  if (!global.Has(n.ref_index)) return -1;
  const CodeNode& declaration = global.nodes[n.ref_index];
  if (declaration.data_group != 3 || !local.Has(declaration.data_index)) return -1;
  return declaration.data_index;
}

// The local offset of the result of `kind` under the root's result node.
std::int32_t ResultOffset(int root, Kind kind) {
  const NodeTable& local = g_compiler.image->local;
  const std::uint32_t declaration = DeclarationOf(kind);
  // Walks the root's direct children by jumping from subtree end to subtree end. Only the first
  // result node is searched, and -1 means it holds no declaration of this kind.
  for (int c = root + 1; c < local.SubtreeEnd(root); c = local.SubtreeEnd(c)) {
    if (local.nodes[static_cast<std::size_t>(c)].element_id != element::kResult) continue;
    for (int r = c + 1; r < local.SubtreeEnd(c); r = local.SubtreeEnd(r))
      if (local.nodes[static_cast<std::size_t>(r)].element_id == declaration)
        return local.info[static_cast<std::size_t>(r)].local_offset;
    return -1;
  }
  return -1;
}

// The call node's children that pass arguments, by the LOCAL index of the
// declaration they pass to (the first one for each).
std::unordered_map<std::uint32_t, int> Arguments(int call) {
  std::unordered_map<std::uint32_t, int> arguments;
  if (call < 0) return arguments;
  for (int c = FirstChild(call); c >= 0; c = NextSibling(c)) {
    const CodeNode& n = ProgramTree().nodes[static_cast<std::size_t>(c)];
    // emplace keeps the first child for each declaration and ignores later ones. Only a child that
    // has a child of its own passes an argument.
    if (n.ref_group == 3 && FirstChild(c) >= 0) arguments.emplace(n.ref_index, c);
  }
  return arguments;
}

// The values and descriptors the set-up pushes, per kind, so the clean-up can pop exactly those.
struct FrameCounts {
  std::array<std::int32_t, kKindCount> values{};
  std::int32_t descriptors = 0;
};

void EmitSetUp(int call, int root, FrameCounts& counts) {
  const NodeTable& local = g_compiler.image->local;
  const ValueLists& values = *g_compiler.values;
  // The set-up is one CommandList whose param1 counts one item for each declaration or list below
  // it.
  const std::int32_t head = Emit(CommandList, -1, -1);
  auto& pending = g_compiler.PendingPushes;
  const std::unordered_map<std::uint32_t, int> arguments = Arguments(call);
  // Every node of the function's LOCAL subtree is visited in order, so nested declarations get
  // frame space too.
  for (int i = root; i < local.SubtreeEnd(root); ++i) {
    const CodeNode& n = local.nodes[static_cast<std::size_t>(i)];
    const NodeInfo& info = local.info[static_cast<std::size_t>(i)];
    Kind kind;
    if (KindOfDeclaration(n.element_id, kind)) {
      const int k = static_cast<int>(kind) - 6;
      const std::int32_t size =
          values.descriptors.Has(info.list_index) ? values.descriptors[static_cast<std::size_t>(info.list_index)].size : 1;
      // Only a single value (size 1) can take an argument. A list declaration always gets its
      // initial values.
      const auto found = size == 1 ? arguments.find(static_cast<std::uint32_t>(i)) : arguments.end();
      const int argument = found != arguments.end() ? found->second : -1;
      const KindFunctions& f = FunctionsOf(kind);
      // When there is no argument, or it fails to compile, the declaration's initial value or list
      // is pushed instead.
      if (argument < 0 || !CompileOperand(kind, argument, f.push_argument)) {
        if (size == 1) Emit(f.push_initial, info.data_index);
        else Emit(f.push_list, info.data_index, size);
      }
      // Keeps PendingPushes equal to the values pushed so far, which the argument compilations
      // after this one run under.
      pending[static_cast<std::size_t>(k)] = AddCounts(pending[static_cast<std::size_t>(k)], size);
      counts.values[static_cast<std::size_t>(k)] = AddCounts(counts.values[static_cast<std::size_t>(k)], size);
      ++ItemAt(head).param1;
    } else if (n.element_id == element::kList) {
      Emit(PushDescriptor, info.list_index);
      pending[kDescriptorCounter] = AddCounts(pending[kDescriptorCounter], 1);
      counts.descriptors = AddCounts(counts.descriptors, 1);
      ++ItemAt(head).param1;
    }
  }
}

void EmitCleanUp(const FrameCounts& counts) {
  const std::int32_t head = Emit(CommandList, -1, -1);
  auto& pending = g_compiler.PendingPushes;
  static constexpr Kind kOrder[] = {Kind::Number, Kind::Text,   Kind::Boolean, Kind::Icon, Kind::Map,
                                    Kind::Picture, Kind::Sprite, Kind::Sound,   Kind::Music};
  // The pops come in this fixed order, one item per kind that was pushed, with descriptors popped
  // last.
  for (Kind kind : kOrder) {
    const auto k = static_cast<std::size_t>(static_cast<int>(kind) - 6);
    if (counts.values[k] <= 0) continue;
    Emit(FunctionsOf(kind).pop, counts.values[k]);
    pending[k] -= counts.values[k];
    ++ItemAt(head).param1;
  }
  if (counts.descriptors > 0) {
    Emit(PopDescriptors, counts.descriptors);
    pending[kDescriptorCounter] -= counts.descriptors;
    ++ItemAt(head).param1;
  }
}

}  // namespace

bool CompileCall(int call, Kind* result_kind) {
  std::int32_t local_body;
  const int root = FunctionRoot(call, local_body);
  if (root < 0) return false;
  if (local_body >= 0) {
    // Used as an expression, a local function call fails.
    if (result_kind) return false;  // a local function has no result of its own
    // A local call shares its caller's frame, so it emits no set-up or clean-up.
    g_run_buffer.calls.push_back(Emit(CallLocal, local_body));
    return true;
  }
  const CodeNode& declarations = g_compiler.image->local.nodes[static_cast<std::size_t>(root)];
  if (declarations.data_group != 4 || !IsBody(declarations.data_index)) return false;
  std::int32_t result_offset = -1;
  if (result_kind) {
    result_offset = ResultOffset(root, *result_kind);
    // A result offset below 1, including the -1 for no matching result, rejects the call.
    if (result_offset < 1) return false;
  }
  const std::int32_t start = ItemCount();
  const RunFunction call_function = result_kind ? FunctionsOf(*result_kind).call : RunFunction(CallCommand);
  // The call item comes first, and the set-up and clean-up lists follow it. Each call item's index
  // is recorded in g_run_buffer.calls.
  g_run_buffer.calls.push_back(Emit(call_function, declarations.data_index, result_offset));
  const auto saved = g_compiler.PendingPushes;
  FrameCounts counts;
  EmitSetUp(call, root, counts);
  EmitCleanUp(counts);
  // Restoring the saved counts keeps this call's pushes from leaking into the compilation around
  // it, for example when the call is itself an argument of an outer call's set-up.
  g_compiler.PendingPushes = saved;
  (void)start;
  return true;
}

}  // namespace arbor
