// The three trees: node tables, list layout, local frame offsets and the
// spreading of sprite indices.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "startup/detail/load_context.h"
#include "values/number_convert.h"
#include "values/text_number.h"

namespace arbor {
namespace {

// Kind of a variable declaration's element id; -1 for anything else.
int VariableKind(std::uint32_t element_id) {
  // Numbers the nine declaration kinds 0 to 8 in the order AppendListElements dispatches on them
  // (numbers, texts, booleans, icons, maps, pictures, sprites, sounds, music), so one kind value
  // picks both a value list and a slot in LayOutFrame's per-kind counters.
  switch (element_id) {
    case element::kNumber: return 0;
    case element::kText: return 1;
    case element::kBoolean: return 2;
    case element::kIcon: return 3;
    case element::kMap: return 4;
    case element::kPicture: return 5;
    case element::kSprite: return 6;
    case element::kSound: return 7;
    case element::kMusic: return 8;
    default: return -1;
  }
}
constexpr int kVariableKinds = 9;

}  // namespace

// Collects characters from the node's subtree in pre-order: a minus, digits 0 to 9, a decimal
// point and an exponent mark. For example, nodes Minus, Digit1, Digit2, DecimalPoint, Digit5 spell
// "-12.5". Other element ids add nothing; only the first kNumberLiteral node is remembered, for
// the name fallback.
double SpellNumberLiteral(const NodeTable& table, int node, const ValueList<Text>& texts) {
  std::string spelled;
  int first_literal = -1;
  for (int i = node; i < table.SubtreeEnd(node); ++i) {
    const CodeNode& n = table.nodes[i];
    if (n.SwitchedOff()) {
      // Jumps to the last node of a switched-off subtree so that the loop's increment leaves the
      // subtree entirely; none of its digits are spelled.
      i = table.SubtreeEnd(i) - 1;
      continue;
    }
    std::uint32_t id = n.element_id;
    if (id == element::kMinus) spelled += '-';
    else if (id >= element::kDigit0 && id <= element::kDigit9) spelled += static_cast<char>('0' + id - element::kDigit0);
    else if (id == element::kDecimalPoint) spelled += '.';
    else if (id == element::kExponent) spelled += 'E';
    else if (id == element::kNumberLiteral && first_literal < 0) first_literal = i;
  }
  // With nothing spelled, the name text of the first nested literal (or of the node itself) is
  // parsed instead; a name outside the text list leaves the string empty.
  if (spelled.empty()) {
    int named = first_literal >= 0 ? first_literal : node;
    std::int32_t name = table.nodes[named].name;
    if (texts.Has(name)) spelled.assign(texts[name].Chars(), texts[name].Length());
  }
  // A subtree that spells only a minus sign is read as -1.
  if (spelled == "-") spelled = "-1";
  return TextNumber(std::string_view(spelled));
}

namespace detail {
namespace {

bool ReadTree(LoadContext& ctx, Group g, NodeTable& table) {
  Bytes bytes = ctx.Group(g);
  std::uint32_t count = ctx.Count(g);
  // Dividing the byte size instead of multiplying the count keeps this check from overflowing;
  // bytes past count records are ignored.
  if (count > bytes.size() / kCodeNodeSize)
    return ctx.Damaged(g, std::to_string(count) + " nodes do not fit in its size");
  table.nodes.resize(count);
  // Records are taken byte for byte, relying on CodeNode being exactly 32 bytes and on the host
  // being little-endian like the image.
  if (count) std::memcpy(table.nodes.data(), bytes.data(), count * kCodeNodeSize);
  const int levels = BuildNodeInfo(table);
  // Nesting deeper than kMaxNesting marks the whole group damaged and stops the load.
  if (levels > kMaxNesting)
    return ctx.Damaged(g, TooDeep(levels));
  return true;
}

std::int32_t ListSize(LoadContext& ctx, const NodeTable& table, int list) {
  for (int i = list; i < table.SubtreeEnd(list); ++i) {
    if (table.nodes[i].element_id != element::kListSize || table.nodes[i].SwitchedOff()) continue;
    // Only the first kListSize node that is not itself switched off counts. Its value is truncated
    // toward zero: 3.9 gives 3, while 0.5, -2 or NaN fall to 1, and anything above kMaxListSize is
    // capped.
    double size = std::trunc(SpellNumberLiteral(table, i, ctx.values.texts));
    // A list has at least one element: its size divides every index.
    if (!(size >= 1)) return 1;
    return size > kMaxListSize ? kMaxListSize : static_cast<std::int32_t>(size);
  }
  return 1;
}

double NumberAt(const ValueLists& values, std::int32_t index) {
  // A number index outside the list reads as 0.
  return values.numbers.Has(index) ? values.numbers[index] : 0.0;
}

// Rounded half away from zero, then brought into 0 .. size - 1.
std::int32_t InitialIndex(double value, std::int32_t size) {
  // Examples: value 7.5 with size 3 rounds to 8 and gives 2; value -1 gives fmod -1, shifted up to
  // 2; NaN or an infinite value makes fmod NaN and gives 0.
  double r = std::fmod(std::round(value), size);
  if (std::isnan(r)) return 0;
  if (r < 0) r += size;
  return static_cast<std::int32_t>(r);
}

template <class T>
bool AppendCopies(ValueList<T>& list, std::int32_t source, std::int32_t size, std::int32_t& first) {
  // Appends size copies of list[source] and sets first to the index of the first copy. With no
  // such source it returns false and leaves first as it was.
  if (!list.Has(source)) return false;
  first = list.Count();
  // Held in a local, so every push reads this value rather than an element of the list being
  // grown.
  T value = list[source];
  // Summed in size_t so that first plus size cannot wrap an int32.
  list.Reserve(static_cast<std::size_t>(first) + static_cast<std::size_t>(size));
  for (std::int32_t k = 0; k < size; ++k) list.Push(value);
  return true;
}

bool AppendListElements(ValueLists& v, int kind, std::int32_t source, std::int32_t size,
                        std::int32_t& first) {
  // Any kind outside 0 to 8 reports failure, just like a missing source.
  switch (kind) {
    case 0: return AppendCopies(v.numbers, source, size, first);
    case 1: return AppendCopies(v.texts, source, size, first);
    case 2: return AppendCopies(v.booleans, source, size, first);
    case 3: return AppendCopies(v.icons, source, size, first);
    case 4: return AppendCopies(v.maps, source, size, first);
    case 5: return AppendCopies(v.pictures, source, size, first);
    case 6: return AppendCopies(v.sprites, source, size, first);
    case 7: return AppendCopies(v.sounds, source, size, first);
    case 8: return AppendCopies(v.music, source, size, first);
  }
  return false;
}

// Each top-level list gets one new ListDescriptor; its index d is written to the list node and to
// every node under it, switched off or not. In global lists longer than one, every variable
// declaration inside is given size consecutive copies of its value and redirected to the first
// copy. Local lists keep a single value, and LayOutFrame reserves their size instead. ListIndex
// and ListStep nodes set the descriptor's start index and step.
bool LayOutList(LoadContext& ctx, Group g, NodeTable& table, int list, bool global) {
  ValueList<ListDescriptor>& descriptors = ctx.values.descriptors;
  std::int32_t d = descriptors.Count();
  descriptors.Push(ListDescriptor{});
  table.info[list].list_index = d;
  std::int32_t size = ListSize(ctx, table, list);
  descriptors[d].size = size;
  for (int i = list; i < table.SubtreeEnd(list); ++i) {
    NodeInfo& info = table.info[i];
    info.list_index = d;
    std::uint32_t id = table.nodes[i].element_id;
    int kind = VariableKind(id);
    if (kind >= 0 && global && size > 1) {
      if (!AppendListElements(ctx.values, kind, info.data_index, size, info.data_index))
        return ctx.Damaged(g, "node " + std::to_string(i) + " names value " +
                                  std::to_string(table.nodes[i].data_index) + ", which does not exist");
    } else if (id == element::kListIndex) {
      // The start index comes from the number at the node's data index, wrapped into the list's
      // size.
      descriptors[d].index = InitialIndex(NumberAt(ctx.values, info.data_index), size);
    } else if (id == element::kListStep) {
      descriptors[d].step = RoundToInt32(NumberAt(ctx.values, info.data_index));
    }
  }
  return true;
}

bool LayOutLists(LoadContext& ctx, Group g, NodeTable& table, bool global) {
  // In this pre-order visit, LayOutList has already set list_index on a list nested in an earlier
  // one, so the test skips it and the inner list shares the outermost list's descriptor.
  for (int i = 0; i < table.Count(); ++i) {
    const CodeNode& node = table.nodes[i];
    if (node.element_id != element::kList || node.SwitchedOff() || table.info[i].list_index >= 0)
      continue;
    if (!LayOutList(ctx, g, table, i, global)) return false;
  }
  return true;
}

// Local offsets count from the top of a running frame: walking a function's
// declarations backwards, the last declared variable gets offset 1. Offsets
// are 32-bit at run time, so a frame whose values of one kind (or whose lists)
// would pass that is damaged.
bool LayOutFrame(LoadContext& ctx, NodeTable& table, int root) {
  const ValueList<ListDescriptor>& descriptors = ctx.values.descriptors;
  std::int64_t counters[kVariableKinds] = {};
  std::int64_t lists = 0;
  // Example: a function declares Number a, then Number b inside a list of size 3. Walking
  // backwards gives b offset 3 (slots 1 to 3) and a offset 4. List nodes are numbered in their own
  // sequence 1, 2, and so on. The counters are 64-bit, so summed list sizes cannot wrap before the
  // limit check.
  for (int i = table.SubtreeEnd(root) - 1; i >= root; --i) {
    NodeInfo& info = table.info[i];
    std::uint32_t id = table.nodes[i].element_id;
    int kind = VariableKind(id);
    std::int64_t offset = 0;
    if (id == element::kList) {
      offset = ++lists;
      info.local_list_offset = static_cast<std::int32_t>(offset);
    } else if (kind >= 0 && info.data_index >= 0) {
      // Only declarations with a data index take slots; one inside a list takes as many slots as
      // the list's size, any other takes one.
      std::int32_t size = descriptors.Has(info.list_index) ? descriptors[info.list_index].size : 1;
      counters[kind] += size;
      offset = counters[kind];
      info.local_offset = static_cast<std::int32_t>(offset);
    }
    if (offset > kMaxValueCount)
      return ctx.Damaged(Group::Local, "the function at node " + std::to_string(root) +
                                           " holds more than " + std::to_string(kMaxValueCount) +
                                           " values of one kind");
  }
  // Everything inside a list takes the offset of the outermost list around
  // it; in pre-order a node's parent is already done.
  std::vector<bool> in_list(static_cast<std::size_t>(table.SubtreeEnd(root) - root), false);
  // In this forward pass, a node whose parent is a list, or is already marked, copies the parent's
  // local_list_offset; a list nested in another list therefore loses its own offset to the outer
  // one. A parent before root lies outside this frame and is ignored.
  for (int i = root + 1; i < table.SubtreeEnd(root); ++i) {
    const int parent = table.info[i].parent;
    if (parent < root) continue;
    const auto at = static_cast<std::size_t>(parent - root);
    if (!in_list[at] && table.nodes[parent].element_id != element::kList) continue;
    in_list[static_cast<std::size_t>(i - root)] = true;
    table.info[i].local_list_offset = table.info[parent].local_list_offset;
  }
  return true;
}

bool LayOutFrames(LoadContext& ctx, NodeTable& table) {
  for (int root : table.Roots())
    if (!LayOutFrame(ctx, table, root)) return false;
  return true;
}

// Everything inside a sprite declaration refers to the outermost sprite
// around it; in pre-order a node's parent is already done.
void SpreadSprites(NodeTable& table) {
  std::vector<bool> in_sprite(static_cast<std::size_t>(table.Count()), false);
  // Runs after list and frame layout, so the index fields those steps wrote for nodes under a
  // sprite are overwritten by the sprite's own; nodes with no parent are skipped.
  for (int i = 0; i < table.Count(); ++i) {
    const int parent = table.info[i].parent;
    if (parent < 0 || (!in_sprite[static_cast<std::size_t>(parent)] && table.nodes[parent].element_id != element::kSprite))
      continue;
    in_sprite[static_cast<std::size_t>(i)] = true;
    const NodeInfo& sprite = table.info[parent];
    NodeInfo& info = table.info[i];
    info.data_index = sprite.data_index;
    info.list_index = sprite.list_index;
    info.local_offset = sprite.local_offset;
    info.local_list_offset = sprite.local_list_offset;
  }
}

}  // namespace

bool LoadTrees(LoadContext& ctx) {
  ImageState& s = ctx.state;
  // The global tree is read and laid out before the local one, and both append to
  // ctx.values.descriptors, so local list descriptors are numbered after the global ones; the
  // program tree is only read.
  if (!ReadTree(ctx, Group::Global, s.global)) return false;
  // texts_end and global_lists_end bracket the text copies that global text lists append; the
  // language switch skips that range when it rewrites texts.
  s.texts_end = ctx.values.texts.Count();
  if (!LayOutLists(ctx, Group::Global, s.global, true)) return false;
  s.global_lists_end = ctx.values.texts.Count();
  SpreadSprites(s.global);

  if (!ReadTree(ctx, Group::Local, s.local)) return false;
  if (!LayOutLists(ctx, Group::Local, s.local, false)) return false;
  // Frames are laid out after lists because slot counts come from the list descriptors' sizes.
  if (!LayOutFrames(ctx, s.local)) return false;
  SpreadSprites(s.local);

  return ReadTree(ctx, Group::Program, s.program);
}

}  // namespace detail
}  // namespace arbor
