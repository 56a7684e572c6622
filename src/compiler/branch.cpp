// BranchByValue: a selector of any kind, cases with values, a default.
#include <vector>

#include "compiler/compiler.h"
#include "compiler/run_buffer.h"
#include "interp/variables.h"

namespace arbor {
namespace {

// Element ids of the branch node's children: selectors, cases, a case's values, and the default
// body.
constexpr std::uint32_t kSelector = 12, kCase = 13, kCaseValue = 14, kDefault = 15;

std::uint32_t IdOf(int node) { return ProgramTree().nodes[static_cast<std::size_t>(node)].element_id; }

// The first selector that compiles decides the kind.
bool CompileSelector(int node, Kind& kind) {
  // Kinds are tried in this order, so a selector that compiles as several kinds takes the
  // earliest. Only the first selector that compiles at all is used.
  static constexpr Kind kOrder[] = {Kind::Number, Kind::Boolean, Kind::Icon, Kind::Map,  Kind::Sprite,
                                    Kind::Music,  Kind::Picture, Kind::Sound, Kind::Text};
  for (int c = FirstChild(node); c >= 0; c = NextSibling(c)) {
    if (IdOf(c) != kSelector || FirstChild(c) < 0) continue;
    for (Kind k : kOrder)
      if (CompileExpression(k, FirstChild(c))) {
        kind = k;
        return true;
      }
  }
  return false;
}

}  // namespace

bool CompileBranchByValue(int node) {
  if (FirstChild(node) < 0) return false;
  // The branch item is emitted with Number's branch function as a placeholder until the kind is
  // known. Its param1 then counts the case values.
  const std::int32_t command = Emit(FunctionsOf(Kind::Number).branch, 0);
  Kind kind;
  if (!CompileSelector(node, kind)) {
    TakeBack(command);
    return false;
  }
  ItemAt(command).function = FunctionsOf(kind).branch;
  // Values, each marked with its case until the case's body has a place.
  std::vector<int> cases;
  std::vector<std::int32_t> values;
  for (int c = FirstChild(node); c >= 0; c = NextSibling(c)) {
    if (IdOf(c) != kCase || FirstChild(c) < 0) continue;
    // Case 0 is marked -1 and case 1 is marked -2. The mark sits in ItemsBelow of each value's
    // first item until the body offsets exist.
    const std::int32_t mark = -static_cast<std::int32_t>(cases.size()) - 1;
    cases.push_back(c);
    for (int v = FirstChild(c); v >= 0; v = NextSibling(v)) {
      if (IdOf(v) != kCaseValue || FirstChild(v) < 0) continue;
      const std::int32_t item = ItemCount();
      // A value that fails to compile is skipped and not counted in param1.
      if (!CompileExpression(kind, FirstChild(v))) continue;
      ++ItemAt(command).param1;
      ItemAt(item).ItemsBelow = mark;
      values.push_back(item);
    }
  }
  std::vector<std::int32_t> heads;  // the default's, then each case's
  heads.push_back(ItemCount());
  CompileChildSequence(node, kDefault);
  for (int c : cases) {
    heads.push_back(ItemCount());
    // An empty case body gets a NoOperation, so its head is a real item.
    if (!CompileSequence(CompileCommand, c, CommandList, SingleCommand)) Emit(NoOperation);
  }
  for (std::int32_t v : values) {
    const auto k = static_cast<std::size_t>(-ItemAt(v).ItemsBelow - 1);
    // Example: a value starting at item 20 for case 0, whose body starts at item 31, gets
    // ItemsBelow 11.
    ItemAt(v).ItemsBelow = heads[k + 1] - v;
  }
  // Each head records its distance to the end of the whole branch. For example, a head at 31 with
  // 40 items emitted gets 9.
  for (std::int32_t head : heads) ItemAt(head).ItemsBelow = ItemCount() - head;
  return true;
}

}  // namespace arbor
