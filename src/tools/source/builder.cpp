// Source syntax tree to image: numbers the records in the order they
// appear, resolves labels and names, and lays the groups out.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <unordered_map>
#include <optional>
#include <set>

#include "startup/image_container.h"
#include "startup/locale.h"
#include "tools/image_writer.h"
#include "tools/source/parser.h"
#include "tools/source/source.h"
#include "tools/source/suggest.h"
#include "values/code_page.h"

namespace arbor {
namespace source {
namespace {

// Indices of the three code trees in p_.trees, flat_, labels_ and by_name_. Link resolution and
// scope lookup use tree + 1, so the order global, local, program matters.
constexpr int kGlobal = 0, kLocal = 1, kProgram = 2;
// The image group that holds each tree's nodes, indexed by the tree constants above.
constexpr Group kTreeGroups[3] = {Group::Global, Group::Local, Group::Program};

// The group that holds a declaration's value, by its element id.
std::optional<Group> NaturalGroup(std::uint32_t element_id) {
  // Declarations with no entry here give std::nullopt. Their data uses must then name a group
  // themselves (see AssignDataGroups).
  switch (element_id) {
    case element::kNumber:
    case element::kListIndex:
    case element::kListStep: return Group::Real;
    case element::kText: return Group::Text;
    case element::kBoolean: return Group::Bool;
    case element::kIcon: return Group::Picture;
    case element::kMap: return Group::Map;
    case element::kPicture: return Group::Backgrnd;
    case element::kSprite: return Group::Sprite;
    case element::kSound: return Group::Sound;
    case element::kMusic: return Group::Music;
    default: return std::nullopt;
  }
}

// A node laid out in its tree, with what resolution needs.
struct Flat {
  NodeAst* ast;
  int tree;
  int index;
  // For the roots A (with child B) and C, flattened as A=0, B=1, C=2: B has parent 0 and root 0,
  // while A and C are their own roots.
  int parent;  // index in the same tree, -1 for roots
  int root;    // index of its root
  // A node's subtree is the index range [index, end). For A above, end is 2; for C, end is 3.
  int end;     // one past its subtree
  // True unless the node is the last among its siblings; it becomes the has-next flag.
  bool has_next;
  // The resolved node that Serialize writes; Resolve fills it.
  CodeNode node{};
};

// One numbered record and its bytes per language (texts) or value.
struct TextRecord {
  bool defined = false;
  // One entry per language block, in blocks_ order. A block that the text gives no part for stays
  // an empty string.
  std::vector<std::string> by_block;
  // Where the record was first defined in the source.
  Position at;
};

// The stages share the maps below and must run in the order Run calls them. Record indices are
// known before Resolve reads them, and names and data are resolved before BuildMaps looks up icons
// by name.
class Builder {
 public:
  // Holds references only: the parsed program and the caller's error must outlive the builder.
  Builder(ProgramAst& program, SourceError& error) : p_(program), error_(error) {}
  bool Run(std::vector<std::uint8_t>& image);
  // One place per PROGRAM node in flattened order, which is also the order the nodes are
  // serialized. So places[i] is where node i of the program group was written.
  std::vector<SourcePlace> ProgramPlaces() const {
    std::vector<SourcePlace> places;
    places.reserve(flat_[kProgram].size());
    for (const Flat& f : flat_[kProgram]) places.push_back({f.ast->at.line, f.ast->at.column});
    return places;
  }

 private:
  // Overwrites any earlier error and returns false, so that each stage can end with return
  // Fail(...).
  bool Fail(Position at, std::string message) {
    error_ = {at.line, at.column, std::move(message)};
    return false;
  }
  bool Languages();
  bool NumberRecords();
  bool NumberMedia();
  bool BuildMaps();
  bool Number(RecordUse& use, std::int64_t& index);
  bool DefineText(RecordUse& use, std::int64_t index);
  bool Flatten();
  bool Resolve();
  bool ResolveData(Flat& f);
  bool ResolveReference(Flat& f);
  int FindDeclaration(int tree, int from, int to, const std::string& bytes) const;
  int LocalRootOfBody(int program_root) const;
  // The name a declaration is found by (its first-language name, or a LOCAL
  // root's label when it has no name); false when it has none.
  bool LookupName(const Flat& f, std::string& key) const;
  void IndexNames();
  void Renamed(Flat& f, std::int32_t old_name);
  std::string FirstBlockName(std::int32_t text) const;
  std::vector<std::uint8_t> Serialize() const;

  ProgramAst& p_;
  SourceError& error_;
  // Language blocks; text bytes are held per block in this order.
  std::vector<LanguageAst> blocks_;
  // Records of REAL, TEXT and BOOL, by index; the defined flags say which
  // indices the source gave.
  std::map<std::int64_t, double> numbers_;
  std::map<std::int64_t, std::uint8_t> booleans_;
  std::map<std::int64_t, TextRecord> texts_;
  // Icon, picture and sound records from files, by group and index.
  std::map<int, std::map<std::int64_t, const MediaRecordAst*>> media_;
  // The record index of each use, keyed by its address in the syntax tree. Resolve looks uses up
  // by the same addresses, so the tree must not move between NumberRecords and Resolve.
  std::map<const RecordUse*, std::int64_t> index_of_;
  // The position that first defined each index, per group. A hole found by the density check is
  // reported there.
  std::array<std::map<std::int64_t, Position>, kGroupCount> first_at_;
  std::array<std::vector<Flat>, 3> flat_;
  // Label to flattened root index, per tree; only roots may carry one.
  std::array<std::map<std::string, int>, 3> labels_;
  // For resolving references without a pass over the trees each: the nodes
  // of each tree by the name they are found by (ascending), the LOCAL root
  // of each PROGRAM root, and the local functions (LOCAL roots no global
  // declaration owns).
  std::array<std::unordered_map<std::string, std::vector<int>>, 3> by_name_;
  std::unordered_map<int, int> local_root_of_body_;
  std::vector<int> local_functions_;
};

bool Builder::Languages() {
  // Texts that DefineText meets later may add a default block when the source gives none.
  blocks_ = p_.languages;
  return true;
}

// The index of each use: its pin, or the number of records given before it.
bool Builder::Number(RecordUse& use, std::int64_t& index) {
  // An unpinned use takes the count of records its group already holds. With records 0 and 1
  // defined, the next unpinned number becomes 2.
  std::size_t defined = use.group == Group::Real ? numbers_.size()
                        : use.group == Group::Bool ? booleans_.size()
                                                   : texts_.size();
  index = use.pin >= 0 ? use.pin : static_cast<std::int64_t>(defined);
  // A use without content gets an index but defines nothing; NumberRecords later checks that some
  // use gives that index a value.
  if (!use.has_content) return true;
  bool taken = use.group == Group::Real ? numbers_.count(index) > 0
               : use.group == Group::Bool ? booleans_.count(index) > 0
                                          : texts_.count(index) > 0;
  // Example: after a pinned [1] and no other numbers, the count is 1. The next unpinned number
  // would then be 1 too, so the builder asks for an explicit index rather than merging the two.
  if (use.pin < 0 && taken)
    return Fail(use.at, "this record would be number " + std::to_string(index) +
                            ", which an earlier [" + std::to_string(index) + "] took; give it an index too");
  // emplace keeps the first position when the same index is given again.
  first_at_[static_cast<int>(use.group)].emplace(index, use.at);
  if (use.group == Group::Real) {
    auto [it, fresh] = numbers_.emplace(index, use.number);
    // A repeat with the same value is accepted. The comparison is bitwise, so 0.0 and -0.0 count
    // as different values, while a NaN with identical bits matches itself.
    if (!fresh && std::memcmp(&it->second, &use.number, sizeof(double)) != 0)
      return Fail(use.at, "number record " + std::to_string(index) + " already has another value");
  } else if (use.group == Group::Bool) {
    auto [it, fresh] = booleans_.emplace(index, use.boolean);
    if (!fresh && it->second != use.boolean)
      return Fail(use.at, "boolean record " + std::to_string(index) + " already has another value");
  } else if (use.group == Group::Text) {
    return DefineText(use, index);
  }
  return true;
}

int BlockOfTag(const std::vector<LanguageAst>& blocks, const std::string& tag) {
  // An empty tag picks the first block; it gives -1 when there are no blocks.
  if (tag.empty()) return blocks.empty() ? -1 : 0;
  // A tag that is not a known code is read as a decimal id, so "1033" gives id 1033. Any
  // non-digit, or a value above 32 bits, gives -1.
  std::optional<std::uint32_t> id = PrimaryIdOfCode(tag);
  if (!id) {
    std::uint64_t number = 0;
    for (char c : tag) {
      if (c < '0' || c > '9') return -1;
      number = number * 10 + static_cast<std::uint64_t>(c - '0');
      if (number > 0xFFFFFFFF) return -1;
    }
    id = static_cast<std::uint32_t>(number);
  }
  for (std::size_t b = 0; b < blocks.size(); ++b)
    if (blocks[b].id == *id) return static_cast<int>(b);
  return -1;
}

bool Builder::DefineText(RecordUse& use, std::int64_t index) {
  // The first text in a source without language lines adds this one block. After that blocks_ no
  // longer changes, so every TextRecord has one entry per block, which Serialize relies on.
  if (blocks_.empty()) blocks_.push_back({9, 1252, use.at});  // a text needs a language
  std::vector<std::string> by_block(blocks_.size());
  for (const TextParts::Part& part : use.text.parts) {
    int block = BlockOfTag(blocks_, part.tag);
    if (block < 0) return Fail(part.at, "no language block '" + part.tag + "' (add a language line)");
    std::string bytes;
    for (const StringPiece& piece : part.pieces) {
      // Raw pieces are copied as bytes; the other pieces are UTF-8 and are converted to the
      // block's code page.
      if (piece.raw) {
        bytes += piece.bytes;
        continue;
      }
      std::string converted;
      if (!Utf8ToCodePage(piece.bytes, blocks_[block].code_page, converted))
        return Fail(part.at, "text has a character that code page " +
                                 std::to_string(blocks_[block].code_page) + " cannot hold");
      bytes += converted;
    }
    // A later part with the same tag replaces an earlier one.
    by_block[block] = std::move(bytes);
  }
  // Giving the same index again is accepted only when the text is byte-for-byte the same in every
  // block.
  auto [it, fresh] = texts_.emplace(index, TextRecord{true, by_block, use.at});
  if (!fresh && it->second.by_block != by_block)
    return Fail(use.at, "text record " + std::to_string(index) + " already has another text");
  return true;
}

// Depth-first and in tree order; for each node, its name use comes before its data use.
void CollectUses(std::vector<NodeAst>& nodes, std::vector<RecordUse*>& uses) {
  for (NodeAst& n : nodes) {
    if (n.name_spec == NameSpec::Record) uses.push_back(&n.name);
    if (n.data_spec == DataSpec::Record) uses.push_back(&n.data);
    CollectUses(n.children, uses);
  }
}

// Makes a value written as a number, a boolean or a text a record of the
// group that holds it: a boolean record is a byte, a number record takes
// true as 1.
bool CoerceToGroup(RecordUse& use, Group group, SourceError& error) {
  auto fail = [&](const char* message) {
    error = {use.at.line, use.at.column, message};
    return false;
  };
  // A use without content only takes the group. The value of the use is converted only when the
  // written kind differs from the group.
  if (use.has_content && group != use.group) {
    if (group == Group::Bool && use.group == Group::Real) {
      // Only whole numbers from 0 to 255 become a boolean byte: 3 becomes 3, while 2.5 and -1
      // fail.
      if (!(use.number >= 0 && use.number <= 255 && std::floor(use.number) == use.number))
        return fail("a boolean record holds a byte: true, false or 0 to 255");
      use.boolean = static_cast<std::uint8_t>(use.number);
    } else if (group == Group::Real && use.group == Group::Bool) {
      use.number = use.boolean;
    } else if (group == Group::Real || group == Group::Bool || group == Group::Text) {
      return fail("this value does not fit the record's kind");
    } else {
      return fail("media values are given by record index, as = [N]");
    }
  }
  use.group = group;
  return true;
}

// Fixes the group of every value use of a node from the declaration's kind.
bool AssignDataGroups(std::vector<NodeAst>& nodes, SourceError& error) {
  for (NodeAst& n : nodes) {
    if (n.data_spec == DataSpec::Record) {
      std::optional<Group> natural = NaturalGroup(n.element_id);
      // Without a natural group, a value with content keeps the group it was written with. A bare
      // reference cannot tell which group it means.
      if (!natural && !n.data.has_content) {
        error = {n.data.at.line, n.data.at.column, "this node has no value group of its own; write data GROUP:index"};
        return false;
      }
      if (natural && !CoerceToGroup(n.data, *natural, error)) return false;
    }
    if (!AssignDataGroups(n.children, error)) return false;
  }
  return true;
}

// Tree uses and loose records are numbered together, in the order they appear in the source text.
bool Builder::NumberRecords() {
  for (auto& tree : p_.trees)
    if (!AssignDataGroups(tree, error_)) return false;
  std::vector<RecordUse*> uses;
  for (auto& tree : p_.trees) CollectUses(tree, uses);
  for (auto& [group, use] : p_.loose_records) {
    if (!CoerceToGroup(use, group, error_)) return false;
    uses.push_back(&use);
  }
  // Sorting by line and column makes numbering follow the text order rather than the order of
  // trees. The stable sort keeps a node's name before its data when both are at the same place.
  std::stable_sort(uses.begin(), uses.end(), [](const RecordUse* a, const RecordUse* b) {
    return std::tie(a->at.line, a->at.column) < std::tie(b->at.line, b->at.column);
  });
  for (RecordUse* use : uses) {
    std::int64_t index = use->pin;
    // Uses in other groups keep their pin as the index.
    if (use->group == Group::Real || use->group == Group::Text || use->group == Group::Bool) {
      if (!Number(*use, index)) return false;
    }
    index_of_[use] = index;
  }
  // Every record index below the highest must have a value, unless the
  // group is given whole.
  auto check = [&](Group g, std::size_t count, auto&& has, const char* what) {
    // A group given as whole bytes may not also have records. Uses that only point into such a
    // group are not checked.
    if (p_.groups[static_cast<int>(g)].bytes) {
      if (count) return Fail(p_.groups[static_cast<int>(g)].at, std::string("group ") + GroupLabel(static_cast<int>(g)) + " is given whole and has records too");
      return true;
    }
    // Every index a use names must end up with a value, including the indices of bare references.
    for (auto& [use, index] : index_of_)
      if (use->group == g && !has(index))
        return Fail(use->at, std::string(what) + " record " + std::to_string(index) + " is never given a value");
    return true;
  };
  if (!check(Group::Real, numbers_.size(), [&](std::int64_t i) { return numbers_.count(i) > 0; }, "number")) return false;
  if (!check(Group::Bool, booleans_.size(), [&](std::int64_t i) { return booleans_.count(i) > 0; }, "boolean")) return false;
  if (!check(Group::Text, texts_.size(), [&](std::int64_t i) { return texts_.count(i) > 0; }, "text")) return false;
  // Pinned records may not leave holes below them.
  auto dense = [&](Group g, const auto& records, const char* what) {
    // The map keys ascend, so they must run 0, 1, 2, … For example, a lone pinned [2] fails at its
    // own position, reporting that record 0 is never given a value.
    std::int64_t expect = 0;
    for (const auto& [index, value] : records) {
      if (index != expect)
        return Fail(first_at_[static_cast<int>(g)][index],
                    std::string(what) + " record " + std::to_string(expect) + " is never given a value");
      ++expect;
    }
    return true;
  };
  return dense(Group::Real, numbers_, "number") && dense(Group::Bool, booleans_, "boolean") &&
         dense(Group::Text, texts_, "text");
}

// How the source names a record of a media group it builds.
const char* MediaWord(int group) {
  // Groups not listed here, such as Backgrnd, are called pictures.
  switch (static_cast<Group>(group)) {
    case Group::Picture: return "icon";
    case Group::Map: return "map";
    case Group::Sprite: return "sprite";
    case Group::Sound: return "sound";
    case Group::Music: return "music";
    default: return "picture";
  }
}

bool Builder::NumberMedia() {
  for (const MediaRecordAst& record : p_.media_records) {
    auto& records = media_[static_cast<int>(record.group)];
    const char* what = MediaWord(static_cast<int>(record.group));
    // Same numbering as for records: the pin, or the count so far in that group.
    std::int64_t index = record.pin >= 0 ? record.pin : static_cast<std::int64_t>(records.size());
    // Unlike number, boolean and text records, a media index may never be given twice, even with
    // identical content.
    if (records.count(index)) {
      if (record.pin < 0)
        return Fail(record.at, std::string("this ") + what + " would be number " + std::to_string(index) +
                                   ", which an earlier [" + std::to_string(index) + "] took; give it an index too");
      return Fail(record.at, std::string(what) + " " + std::to_string(index) + " is given twice");
    }
    records.emplace(index, &record);
  }
  for (const auto& [g, records] : media_) {
    const GroupAst& given = p_.groups[g];
    // Only groups that have media lines are checked here.
    if (given.bytes)
      return Fail(given.at, "group " + GroupLabel(g) + " is given whole here and by " + MediaWord(g) + " lines too");
    // Indices must be dense from 0, as for value records.
    std::int64_t expect = 0;
    for (const auto& [index, record] : records) {
      if (index != expect)
        return Fail(record->at, std::string(MediaWord(g)) + " " + std::to_string(expect) + " is never given");
      ++expect;
    }
  }
  return true;
}

// Map cells name icons by the names of the global icon declarations, which
// are known once names are resolved; an index must be one of the icons.
bool Builder::BuildMaps() {
  // Runs after Resolve because it needs the resolved names and data indices of the global icon
  // declarations.
  if (p_.maps.empty()) return true;
  std::map<std::string, std::set<std::int32_t>> icons_by_name;
  // Several icons may share a name; the set keeps all their indices, so the ambiguity can be
  // reported.
  for (const Flat& f : flat_[kGlobal])
    if (f.node.element_id == element::kIcon && f.node.data_group == static_cast<int>(Group::Picture) &&
        f.node.data_index >= 0 && f.node.name >= 0)
      icons_by_name[FirstBlockName(f.node.name)].insert(f.node.data_index);
  auto lines = media_.find(static_cast<int>(Group::Picture));
  const GroupAst& given = p_.groups[static_cast<int>(Group::Picture)];
  // The icon count comes from the icon lines when there are any. Otherwise it comes from the
  // group's given count, and is 0 when neither exists.
  const std::uint64_t icon_count = lines != media_.end() ? lines->second.size() : given.count.value_or(0);
  for (const MapAst& map : p_.maps) {
    // media_ points at these same records, so Serialize writes the bytes appended here. Each map
    // adds 8 header bytes plus 8 bytes per cell.
    std::vector<std::uint8_t>& bytes = p_.media_records[map.record].bytes;
    PutU32(bytes, map.width);
    PutU32(bytes, map.height);
    for (std::size_t c = 0; c < map.cells.size(); ++c) {
      const MapCellAst& cell = map.cells[c];
      std::int64_t index = cell.index;
      // A negative index marks a cell that names its icon instead of numbering it.
      if (index < 0) {
        std::string name = cell.name;
        // Names are compared in the first block's code page, as the declarations' names are
        // stored. A name that fails to convert is cleared.
        if (!blocks_.empty() && !Utf8ToCodePage(cell.name, blocks_[0].code_page, name)) name.clear();
        auto it = icons_by_name.find(name);
        if (it == icons_by_name.end()) return Fail(cell.at, "no global icon named '" + cell.name + "'");
        if (it->second.size() > 1)
          return Fail(cell.at, "'" + cell.name + "' names several icons; give the icon's index");
        index = *it->second.begin();
      }
      // With 3 icons, index 3 fails and 0 to 2 pass.
      if (static_cast<std::uint64_t>(index) >= icon_count)
        return Fail(cell.at, "there is no icon " + std::to_string(index) + "; the program has " +
                                 std::to_string(icon_count) + (icon_count == 1 ? " icon" : " icons"));
      PutU32(bytes, static_cast<std::uint32_t>(index));
      PutU32(bytes, map.values[c]);
    }
  }
  return true;
}

// Preorder: a node comes before its subtree. Its end is set only after the recursion has appended
// all descendants.
void FlattenTree(std::vector<NodeAst>& nodes, int tree, int parent, int root, std::vector<Flat>& out) {
  for (std::size_t k = 0; k < nodes.size(); ++k) {
    int index = static_cast<int>(out.size());
    // A root's root is its own index, and its children inherit that index as their root.
    out.push_back({&nodes[k], tree, index, parent, parent < 0 ? index : root, 0, k + 1 < nodes.size()});
    FlattenTree(nodes[k].children, tree, index, parent < 0 ? index : root, out);
    out[index].end = static_cast<int>(out.size());
  }
}

bool Builder::Flatten() {
  for (int t = 0; t < 3; ++t) {
    FlattenTree(p_.trees[t], t, -1, -1, flat_[t]);
    for (Flat& f : flat_[t]) {
      if (f.ast->label.empty()) continue;
      // Labels are checked after the whole tree is flat. Links therefore find roots that appear
      // later in the source.
      if (f.parent >= 0) return Fail(f.ast->at, "only a function's root has a label");
      if (!labels_[t].emplace(f.ast->label, f.index).second)
        return Fail(f.ast->at, "the label '" + f.ast->label + "' is used twice");
    }
  }
  return true;
}

bool Builder::ResolveData(Flat& f) {
  NodeAst& n = *f.ast;
  CodeNode& c = f.node;
  // With the default spec, both fields stay -1.
  c.data_group = c.data_index = -1;
  switch (n.data_spec) {
    case DataSpec::Default: break;
    case DataSpec::Explicit:
      c.data_group = n.data_group;
      c.data_index = n.data_index;
      break;
    case DataSpec::Record:
      c.data_group = static_cast<std::int32_t>(n.data.group);
      c.data_index = static_cast<std::int32_t>(index_of_.at(&n.data));
      break;
    case DataSpec::Link: {
      // A link points into the next tree in order (global to local, local to program), so a
      // program node has nothing to link to.
      if (f.tree == kProgram) return Fail(n.at, "'=>' links declarations to a function's root");
      auto it = labels_[f.tree + 1].find(n.link);
      if (it == labels_[f.tree + 1].end())
        return Fail(n.at, std::string("no ") + (f.tree == kGlobal ? "local" : "program") + " root labelled '" + n.link + "'");
      c.data_group = static_cast<std::int32_t>(kTreeGroups[f.tree + 1]);
      // The data index is the linked root's position in that tree's flattened order.
      c.data_index = it->second;
      break;
    }
  }
  return true;
}

std::string Builder::FirstBlockName(std::int32_t text) const {
  auto it = texts_.find(text);
  // No name, or a record with no blocks, gives an empty name.
  if (it == texts_.end() || it->second.by_block.empty()) return {};
  return it->second.by_block[0];
}

// A node in [from, to) of a tree whose name (in the first language) is
// `bytes`; -1 for none, -2 when several are.
bool Builder::LookupName(const Flat& f, std::string& key) const {
  // A named node is found by its name's first-block bytes; these are in code-page form, not UTF-8.
  if (f.node.name >= 0) {
    key = FirstBlockName(f.node.name);
    return true;
  }
  // Only an unnamed LOCAL root falls back to its label, which is used as written.
  if (f.tree == kLocal && f.parent < 0 && !f.ast->label.empty()) {
    key = f.ast->label;
    return true;
  }
  return false;
}

void Builder::IndexNames() {
  std::string key;
  // The trees are walked in index order, so each name's list is ascending. FindDeclaration's
  // binary search relies on this.
  for (int t = 0; t < 3; ++t)
    for (const Flat& f : flat_[t])
      if (LookupName(f, key)) by_name_[t][key].push_back(f.index);
  std::set<int> owned;
  // A global declaration with data group 3 owns the local root at its data index. Unowned local
  // roots are the local functions.
  for (const Flat& g : flat_[kGlobal])
    if (g.node.data_group == 3) owned.insert(g.node.data_index);
  for (const Flat& l : flat_[kLocal]) {
    if (l.parent >= 0) continue;
    if (!owned.count(l.index)) local_functions_.push_back(l.index);
    // Maps each program root to the local root that links to it. When two local roots link the
    // same program root, emplace keeps the first.
    if (l.node.data_group == static_cast<int>(Group::Program)) local_root_of_body_.emplace(l.node.data_index, l.index);
  }
}

// A node took its name from the node it refers to: it is found by that now.
void Builder::Renamed(Flat& f, std::int32_t old_name) {
  auto& index = by_name_[f.tree];
  std::string key;
  const std::int32_t new_name = f.node.name;
  // The old name is restored briefly, only to compute the key the node was filed under.
  f.node.name = old_name;
  if (LookupName(f, key)) std::erase(index[key], f.index);
  f.node.name = new_name;
  if (!LookupName(f, key)) return;
  std::vector<int>& nodes = index[key];
  // Inserting at the sorted position keeps the list ascending.
  nodes.insert(std::lower_bound(nodes.begin(), nodes.end(), f.index), f.index);
}

int Builder::FindDeclaration(int tree, int from, int to, const std::string& bytes) const {
  const auto found = by_name_[tree].find(bytes);
  if (found == by_name_[tree].end()) return -1;
  const std::vector<int>& nodes = found->second;
  // The first node at or after from. For the list [2, 5, 9] with the range [3, 9), it finds 5, and
  // 9 is outside the range, so 5 is returned.
  auto first = std::lower_bound(nodes.begin(), nodes.end(), from);
  if (first == nodes.end() || *first >= to) return -1;
  // A second node inside the range means the name is ambiguous there.
  if (first + 1 != nodes.end() && first[1] < to) return -2;
  return *first;
}

int Builder::LocalRootOfBody(int program_root) const {
  const auto found = local_root_of_body_.find(program_root);
  return found == local_root_of_body_.end() ? -1 : found->second;
}

bool Builder::ResolveReference(Flat& f) {
  NodeAst& n = *f.ast;
  CodeNode& c = f.node;
  if (n.ref_spec == RefSpec::Explicit) {
    c.ref_group = n.ref_group;
    c.ref_index = n.ref_index;
    return true;
  }
  // Any other spec leaves the reference fields as they are.
  if (n.ref_spec != RefSpec::Name) return true;
  std::string bytes = n.ref_name;
  if (!blocks_.empty()) {
    std::string converted;
    // When conversion fails, the UTF-8 spelling is looked up unchanged.
    if (Utf8ToCodePage(n.ref_name, blocks_[0].code_page, converted)) bytes = converted;
  }
  // Scopes, innermost first: a called function's declarations (for the
  // arguments of a call), the enclosing function's, local functions, globals.
  std::vector<std::pair<int, std::pair<int, int>>> scopes;
  // Parents come before children in the flat order, so the call's own reference is already
  // resolved here.
  if (f.tree == kProgram && f.parent >= 0) {
    const Flat& parent = flat_[kProgram][f.parent];
    if (parent.node.element_id == element::kFunction && parent.ast->ref_spec != RefSpec::None) {
      int callee = -1;
      // The code reads reference group 3 as a local root index. For group 2, it follows the global
      // declaration to the local root it owns.
      if (parent.node.ref_group == 3) callee = static_cast<int>(parent.node.ref_index);
      if (parent.node.ref_group == 2 && parent.node.ref_index < flat_[kGlobal].size()) {
        const CodeNode& decl = flat_[kGlobal][parent.node.ref_index].node;
        if (decl.data_group == 3) callee = decl.data_index;
      }
      // The range starts after the callee's root, so it covers only the declarations inside that
      // function.
      if (callee >= 0 && callee < static_cast<int>(flat_[kLocal].size()))
        scopes.push_back({kLocal, {callee + 1, flat_[kLocal][callee].end}});
    }
  }
  if (f.tree == kProgram) {
    int local_root = LocalRootOfBody(f.root);
    if (local_root >= 0) scopes.push_back({kLocal, {local_root + 1, flat_[kLocal][local_root].end}});
    // Each range covers only one root node. A local function is therefore reachable by its root's
    // name, not by the names inside it.
    for (int l : local_functions_) scopes.push_back({kLocal, {l, l + 1}});
  }
  // Globals are searched last, over the whole global tree.
  scopes.push_back({kGlobal, {0, static_cast<int>(flat_[kGlobal].size())}});
  // Local function roots are one scope together.
  for (std::size_t s = 0; s < scopes.size(); ++s) {
    auto [tree, range] = scopes[s];
    int found = FindDeclaration(tree, range.first, range.second, bytes);
    // The first scope with any match decides. An ambiguity there fails, even when an outer scope
    // would have a single match.
    if (found == -2) return Fail(n.at, "'" + n.ref_name + "' names several declarations; use @global:N or @local:N");
    if (found >= 0) {
      c.ref_group = static_cast<std::uint32_t>(kTreeGroups[tree]);
      c.ref_index = static_cast<std::uint32_t>(found);
      return true;
    }
  }
  // The names within reach, for a suggestion.
  std::vector<std::string> reachable;
  // Every name with at least one node inside some searched range is offered as a candidate,
  // converted back to UTF-8 where possible.
  for (const auto& [tree, range] : scopes)
    for (const auto& [key, nodes] : by_name_[tree]) {
      const auto first = std::lower_bound(nodes.begin(), nodes.end(), range.first);
      std::string utf8;
      if (first != nodes.end() && *first < range.second)
        reachable.push_back(!blocks_.empty() && CodePageToUtf8(key, blocks_[0].code_page, utf8) ? utf8 : key);
    }
  const std::vector<std::string_view> candidates(reachable.begin(), reachable.end());
  return Fail(n.at, "no declaration named '" + n.ref_name + "'" + DidYouMean(n.ref_name, candidates));
}

bool Builder::Resolve() {
  // Names and data first (references look names up), then references in
  // order, so that a call is resolved before its arguments.
  for (int t = 0; t < 3; ++t) {
    // This first pass must cover all three trees, because IndexNames needs every name and every
    // ownership link.
    for (Flat& f : flat_[t]) {
      NodeAst& n = *f.ast;
      f.node.element_id = n.element_id;
      f.node.editor = n.editor;
      f.node.name = n.name_spec == NameSpec::Record  ? static_cast<std::int32_t>(index_of_.at(&n.name))
                    : n.name_spec == NameSpec::Index ? n.name_index
                                                     : -1;
      if (!ResolveData(f)) return false;
    }
  }
  // Each name list is built once here. Renamed keeps the lists current during the reference pass.
  IndexNames();
  for (int t = 0; t < 3; ++t) {
    for (Flat& f : flat_[t]) {
      if (!ResolveReference(f)) return false;
      NodeAst& n = *f.ast;
      // A node with a default name that refers to a declaration takes that declaration's name.
      // References resolved later in this pass then find the node by its new name.
      if (n.name_spec == NameSpec::Default && n.ref_spec != RefSpec::None) {
        int tree = f.node.ref_group == 2 ? kGlobal : f.node.ref_group == 3 ? kLocal : -1;
        if (tree >= 0 && f.node.ref_index < flat_[tree].size()) {
          const std::int32_t old_name = f.node.name;
          f.node.name = flat_[tree][f.node.ref_index].node.name;
          if (f.node.name != old_name) Renamed(f, old_name);
        }
      }
      // Bit 4 marks a node switched off. Flags written explicitly in the source replace all of the
      // computed ones.
      std::uint32_t flags = (n.off ? 1u << 4 : 0u);
      if (!n.children.empty()) flags |= kNodeHasChildren;
      if (f.has_next) flags |= kNodeHasNext;
      f.node.flags = n.flags ? *n.flags : flags;
    }
  }
  return true;
}

// Spells a number literal with digit nodes.
void SpellLiterals(std::vector<NodeAst>& nodes) {
  for (NodeAst& n : nodes) {
    // Only a literal node without written children is spelled out. For example, "-1.5" becomes the
    // children minus, digit 1, decimal point, digit 5.
    if (!n.literal.empty() && n.children.empty()) {
      for (char ch : n.literal) {
        NodeAst digit;
        digit.at = n.at;
        // Any other character is read as a digit offset from kDigit0.
        digit.element_id = ch == '-' ? element::kMinus
                           : ch == '.' ? element::kDecimalPoint
                           : (ch == 'E' || ch == 'e') ? element::kExponent
                                                       : element::kDigit0 + static_cast<std::uint32_t>(ch - '0');
        n.children.push_back(std::move(digit));
      }
    }
    SpellLiterals(n.children);
  }
}

std::vector<std::uint8_t> Builder::Serialize() const {
  std::array<std::vector<std::uint8_t>, kGroupCount> data;
  std::array<std::uint32_t, kGroupCount> counts{};
  for (int t = 0; t < 3; ++t) {
    // Each node is eight 32-bit fields, 32 bytes, in the order listed below.
    auto& bytes = data[static_cast<int>(kTreeGroups[t])];
    for (const Flat& f : flat_[t]) {
      const CodeNode& c = f.node;
      for (std::uint32_t v : {c.flags, c.ref_group, c.ref_index, static_cast<std::uint32_t>(c.data_group),
                              static_cast<std::uint32_t>(c.data_index), c.editor,
                              static_cast<std::uint32_t>(c.name), c.element_id})
        PutU32(bytes, v);
    }
    counts[static_cast<int>(kTreeGroups[t])] = static_cast<std::uint32_t>(flat_[t].size());
  }
  // The value maps are dense and keyed in ascending order, so record i is written i-th.
  for (const auto& [index, value] : numbers_) PutF64(data[static_cast<int>(Group::Real)], value);
  counts[static_cast<int>(Group::Real)] = static_cast<std::uint32_t>(numbers_.size());
  for (const auto& [index, value] : booleans_) data[static_cast<int>(Group::Bool)].push_back(value);
  counts[static_cast<int>(Group::Bool)] = static_cast<std::uint32_t>(booleans_.size());
  auto& text = data[static_cast<int>(Group::Text)];
  // Text data is laid out block by block: the block's id and code page, then every text record as
  // a length-prefixed byte string.
  for (std::size_t b = 0; b < blocks_.size(); ++b) {
    PutU32(text, blocks_[b].id);
    PutU32(text, blocks_[b].code_page);
    for (const auto& [index, record] : texts_) {
      std::string s = record.by_block[b];
      // Each byte b becomes 0x7B - b modulo 256. Applying the same step twice gives back the
      // original byte.
      if (p_.scrambled)
        for (char& ch : s) ch = static_cast<char>(0x7B - static_cast<std::uint8_t>(ch));
      PutU32(text, static_cast<std::uint32_t>(s.size()));
      text.insert(text.end(), s.begin(), s.end());
    }
  }
  counts[static_cast<int>(Group::Text)] = static_cast<std::uint32_t>(texts_.size());
  for (const auto& [g, records] : media_) {
    for (const auto& [index, record] : records)
      data[g].insert(data[g].end(), record->bytes.begin(), record->bytes.end());
    counts[g] = static_cast<std::uint32_t>(records.size());
  }

  std::vector<std::uint8_t> out;
  // Header: 3 magic bytes, a format byte, then the tool value, the header size and the group
  // count, each as a 32-bit field.
  const char* magic = p_.scrambled ? "REL" : "ZID";
  for (int k = 0; k < 3; ++k) out.push_back(static_cast<std::uint8_t>(magic[k]));
  out.push_back(p_.format);
  PutU32(out, p_.tool_value);
  PutU32(out, kImageHeaderSize);
  PutU32(out, kGroupCount);
  // Each group entry is 28 bytes: the data size, the count, an 8-byte name, extra1, extra2 and two
  // reserved fields.
  for (int g = 0; g < kGroupCount; ++g) {
    const GroupAst& given = p_.groups[g];
    // Bytes given whole replace whatever was built, and a given count replaces the computed one.
    if (given.bytes) data[g] = *given.bytes;
    std::uint32_t count = given.count ? *given.count : counts[g];
    // For a text group that was built here, extra2 is the number of language blocks.
    std::uint32_t extra2 = g == static_cast<int>(Group::Text) && !given.bytes ? static_cast<std::uint32_t>(blocks_.size()) : 0;
    if (given.extra2) extra2 = *given.extra2;
    PutU32(out, static_cast<std::uint32_t>(data[g].size()));
    PutU32(out, count);
    out.insert(out.end(), kGroupNames[g], kGroupNames[g] + 8);
    PutU32(out, given.extra1.value_or(0));
    PutU32(out, extra2);
    PutU32(out, given.reserved[0]);
    PutU32(out, given.reserved[1]);
  }
  // The group data follow the table in group order, with no padding.
  for (const auto& bytes : data) out.insert(out.end(), bytes.begin(), bytes.end());
  return out;
}

bool Builder::Run(std::vector<std::uint8_t>& image) {
  // Literals are spelled out first, so their digit nodes are flattened and serialized like any
  // other node.
  for (auto& tree : p_.trees) SpellLiterals(tree);
  // The first stage that fails stops the build and leaves its message in the caller's error.
  if (!Languages() || !NumberRecords() || !NumberMedia() || !Flatten() || !Resolve() || !BuildMaps())
    return false;
  image = Serialize();
  return true;
}

}  // namespace
}  // namespace source

bool BuildProgramSource(std::string_view text, const SourceFileReader& read_file,
                        std::vector<std::uint8_t>& image, SourceError& error) {
  source::ProgramAst program;
  // A parse failure has already filled the error, and the builder does not run.
  if (!source::ParseSource(text, read_file, program, error)) return false;
  source::Builder builder(program, error);
  return builder.Run(image);
}

bool BuildProgramSource(std::string_view text, const SourceFileReader& read_file,
                        std::vector<std::uint8_t>& image, SourceError& error,
                        std::vector<SourcePlace>& program_places) {
  source::ProgramAst program;
  if (!source::ParseSource(text, read_file, program, error)) return false;
  source::Builder builder(program, error);
  if (!builder.Run(image)) return false;
  // The places are set only when the build succeeds.
  program_places = builder.ProgramPlaces();
  return true;
}

}  // namespace arbor
