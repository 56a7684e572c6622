// Image to source text. The text is checked by building it again: when the
// names it uses for references do not lead back to the same bytes, the
// references are written by index instead.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <sstream>

#include "compiler/element_names.h"
#include "graphics/map.h"
#include "tools/source/cell_fields.h"
#include "graphics/tile_packer.h"
#include "tools/media_files.h"
#include "tools/music_records.h"
#include "tools/sound_records.h"
#include "startup/image_container.h"
#include "startup/locale.h"
#include "startup/node_table.h"
#include "tools/source/lexer.h"
#include "tools/source/source.h"
#include "values/code_page.h"

namespace arbor {
namespace {

constexpr int kGlobal = 0, kLocal = 1, kProgram = 2;
constexpr Group kTreeGroups[3] = {Group::Global, Group::Local, Group::Program};
constexpr const char* kTreeNames[3] = {"global", "local", "program"};

// Upper-case hexadecimal with a 0x prefix. 24 bytes hold the 18 characters of the largest 64-bit
// value plus the terminator.
std::string Hex(std::uint64_t value) {
  char buffer[24];
  std::snprintf(buffer, sizeof buffer, "0x%llX", static_cast<unsigned long long>(value));
  return buffer;
}

// Spells a double so it reads back bit for bit. to_chars with no precision gives the shortest text
// that round-trips, so 0.1 comes out as "0.1". Infinities become the inf keyword with its sign.
std::string FormatNumber(double value) {
  if (std::isnan(value)) {
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    // The memcpy reads the double's bits without aliasing it. Only the single pattern
    // 0x7FF8000000000000 is written as bare nan; a NaN with any other sign or payload keeps its
    // exact bits after "nan:".
    return bits == 0x7FF8000000000000ull ? "nan" : "nan:" + Hex(bits);
  }
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, end);
}

// A word the source can carry unquoted. It must lex as one word and must not be one of the
// attribute keywords the dumper writes, so a text reading "off" or "name" comes out quoted.
bool IsPlainWord(std::string_view s) {
  if (s.empty() || !source::IsWordStart(s[0])) return false;
  for (char c : s)
    if (!source::IsWordChar(c)) return false;
  for (const char* keyword : {"off", "data", "name", "flags", "editor", "true", "false", "inf", "nan",
                              "do", "local", "id", "index", "none"})
    if (s == keyword) return false;
  return true;
}

// The record groups as the dumper sees them: parsed when their records fill
// them exactly, otherwise carried whole.
struct Records {
  // Each flag is set only when its group's bytes hold exactly its records. A group whose flag
  // stays false is written as raw group bytes by Groups.
  bool numbers_ok = false, booleans_ok = false, texts_ok = false;
  std::vector<double> numbers;
  std::vector<std::uint8_t> booleans;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> blocks;  // id, code page
  // Indexed by text and then by block. Every text has one entry per block, in block order.
  std::vector<std::vector<std::string>> texts;                   // [text][block] bytes
};

// Parses the Real, Bool and Text groups independently, so a failure in one leaves only that
// group's flag false. Numbers are 8-byte doubles and booleans are one byte each. Texts are laid
// out block by block: a block id and a code page, then count length-prefixed strings.
void ReadRecords(const ImageLayout& layout, Records& r) {
  Bytes real = layout.GroupData(Group::Real);
  std::uint32_t count = layout.Entry(Group::Real).count;
  // Widening before the multiply keeps a count near 2^32 from wrapping; for example, 3 numbers
  // need exactly 24 bytes.
  if (real.size() == static_cast<std::uint64_t>(count) * 8) {
    r.numbers_ok = true;
    for (std::uint32_t i = 0; i < count; ++i) r.numbers.push_back(ReadF64(real.data() + i * 8));
  }
  Bytes bools = layout.GroupData(Group::Bool);
  if (bools.size() == layout.Entry(Group::Bool).count) {
    r.booleans_ok = true;
    r.booleans.assign(bools.begin(), bools.end());
  }
  const GroupEntry& t = layout.Entry(Group::Text);
  ByteReader in(layout.GroupData(Group::Text));
  // Counts the data could never hold are refused before texts is sized below. Each block needs at
  // least 8 bytes and each string at least a 4-byte length, so these counts cannot force a huge
  // allocation.
  if (t.extra2 > in.Remaining() / 8 || t.count > in.Remaining() / 4 + 1) return;
  // Texts cannot exist without a block to hold them, so a nonzero text count with zero blocks
  // leaves the group unparsed.
  if (t.extra2 == 0 && t.count != 0) return;
  // Block ids must be distinct. A repeated id returns early, and the Text group then falls back to
  // raw bytes.
  std::set<std::uint32_t> ids;
  // Built locally and moved into r only after the whole group parses, so a failure partway leaves
  // r.texts empty and texts_ok false.
  std::vector<std::vector<std::string>> texts(t.count, std::vector<std::string>(t.extra2));
  for (std::uint32_t b = 0; b < t.extra2; ++b) {
    std::uint32_t id, code_page;
    if (!in.U32(id) || !in.U32(code_page) || !ids.insert(id).second) return;
    r.blocks.push_back({id, code_page});
    for (std::uint32_t i = 0; i < t.count; ++i) {
      std::uint32_t length;
      const std::uint8_t* at;
      // The comma operator records the position before Skip moves on. at is used only when the
      // whole length fits in what remains.
      if (!in.U32(length) || (at = in.Here(), !in.Skip(length))) return;
      std::string s(reinterpret_cast<const char*>(at), length);
      // The mapping c to 0x7B minus c, taken modulo 256, is its own inverse, so the same loop that
      // scrambles also unscrambles.
      if (layout.scrambled)
        for (char& c : s) c = static_cast<char>(0x7B - static_cast<std::uint8_t>(c));
      texts[i][b] = std::move(s);
    }
  }
  // Trailing bytes mean the group holds more than these texts, so it is not claimed as parsed.
  if (in.Remaining() != 0) return;
  r.texts = std::move(texts);
  r.texts_ok = true;
}

// Writes one source text for the layout in one fixed form, chosen by use_names_ and readable_. Run
// appends to out_ and defined_, so one Dumper serves one Run; DumpProgramImage makes a fresh one
// for each attempt.
class Dumper {
 public:
  // How much of the media is written in readable form (PNG files, map rows);
  // the rest stays group bytes.
  enum class Readable { None, NoSprites, All };
  Dumper(const ImageLayout& layout, const DumpFileWriter& write_file, const DumpPictureWriter& write_picture,
         bool names, Readable readable)
      : layout_(layout), write_file_(write_file), write_picture_(write_picture), use_names_(names),
        readable_(readable) {}
  // Fails, setting error, only when a code tree is damaged. Other oddities are written in a raw
  // form instead.
  bool Run(std::string& text, std::string& error);

 private:
  bool TreesOk(std::string& error);
  void Header();
  void Languages();
  void Trees();
  void Node(int tree, int i, int depth);
  std::string Head(int tree, int i, bool& name_done);
  void Attributes(int tree, int i, bool name_done, std::string& line);
  std::string Reference(int tree, int i);
  std::string Data(int tree, int i);
  std::string TextUse(std::int32_t index, bool as_word_ok);
  std::string NumberUse(std::int32_t index, bool as_boolean);
  std::string BooleanUse(std::int32_t index);
  std::string Pin(Group g, std::int32_t index);
  std::string Strings(std::int32_t index) const;
  std::string FirstBlockUtf8(std::int32_t index) const;
  void Labels();
  void LooseRecords();
  void Groups();
  bool MediaAsFiles(Group group, std::vector<std::string>& names);
  bool RecordsAsFiles(Group group, std::vector<std::string>& names);
  void MediaRecords();
  std::map<std::uint32_t, std::string> IconNames() const;
  bool MapsAsText(std::string& text) const;
  void MapRecord(std::uint32_t width, std::uint32_t height, const std::uint8_t* cells,
                 const std::map<std::uint32_t, std::string>& names, std::string& text) const;
  bool SpritesAsFiles(std::string& text);
  void MapsAndSprites();
  bool LiteralSugar(int tree, int i, std::string& spelled) const;
  bool IsDefault(const CodeNode& n) const;
  std::uint32_t DerivedFlags(int tree, int i) const;

  // The layout and both writers are held by reference, so they must outlive the Dumper.
  const ImageLayout& layout_;
  const DumpFileWriter& write_file_;
  const DumpPictureWriter& write_picture_;
  // When false, every reference is written as group:index rather than by its target's name.
  bool use_names_;
  Readable readable_;
  // Groups written record by record as maps and sprites.
  std::set<int> readable_groups_;
  // The PNG files of PICTURE and BACKGRND, the WAV files of SOUND and the
  // MIDI files of MUSIC, when those groups are written so.
  std::map<int, std::vector<std::string>> media_files_;
  Records records_;
  // Code trees in kGlobal, kLocal, kProgram order, filled by TreesOk.
  std::array<NodeTable, 3> trees_;
  // Root labels per tree, keyed by node index, filled by Labels. The global tree never gets any.
  std::array<std::map<int, std::string>, 3> labels_;
  // Record indexes already written, per group. Pin compares against the set's size to decide
  // whether order of appearance gives the index.
  std::array<std::set<std::int64_t>, kGroupCount> defined_;
  std::ostringstream out_;
};

// Copies each tree group into fixed-size nodes and builds parent and subtree info. A size mismatch
// or nesting deeper than kMaxNesting stops the dump before Node recurses through the tree.
bool Dumper::TreesOk(std::string& error) {
  for (int t = 0; t < 3; ++t) {
    Bytes bytes = layout_.GroupData(kTreeGroups[t]);
    std::uint32_t count = layout_.Entry(kTreeGroups[t]).count;
    if (bytes.size() != static_cast<std::uint64_t>(count) * kCodeNodeSize) {
      error = "damaged " + GroupLabel(static_cast<int>(kTreeGroups[t])) + " group: " +
              std::to_string(count) + " nodes do not fill its " + std::to_string(bytes.size()) + " bytes";
      return false;
    }
    trees_[t].nodes.resize(count);
    // The copy is skipped for an empty tree, whose data() may be null.
    if (count) std::memcpy(trees_[t].nodes.data(), bytes.data(), bytes.size());
    const int levels = BuildNodeInfo(trees_[t]);
    if (levels > kMaxNesting) {
      error = "damaged " + GroupLabel(static_cast<int>(kTreeGroups[t])) + " group: " + TooDeep(levels);
      return false;
    }
  }
  return true;
}

void Dumper::Header() {
  out_ << "# Program source written by arbor dump; arbor build turns it back into the image.\n";
  // The scrambled flag decides which image kind is written. The format is written only when it
  // differs from 1.
  out_ << "image " << (layout_.scrambled ? "REL" : "ZID") << " tool " << layout_.tool_value;
  if (layout_.format != 1) out_ << " format " << static_cast<int>(layout_.format);
  out_ << "\n";
}

// Writes one line per text block, in block order. Each line gives the language code when the id
// has one and the id's number otherwise. The code page is added only when it differs from the
// language's usual one; ids missing from the base table count 1252 as usual.
void Dumper::Languages() {
  if (!records_.texts_ok) return;
  for (auto [id, code_page] : records_.blocks) {
    std::string_view code = CodeOfPrimaryId(id);
    out_ << "language " << (code.empty() ? std::to_string(id) : std::string(code));
    int row = FindLanguageRow(id);
    std::uint32_t usual = row >= 0 ? BaseLanguageTable()[row].code_page : 1252;
    if (code_page != usual) out_ << " codepage " << code_page;
    out_ << "\n";
  }
}

// An index is left implicit only when it equals the number of indexes already written and was not
// written before. Trace: texts 0 and 1 written in order get no pin. Text 5 then gets " [5]". A
// later use of 0 gets " [0]" because 0 is already in the set, and index 2 now gets " [2]" because
// the set holds 3.
std::string Dumper::Pin(Group g, std::int32_t index) {
  auto& defined = defined_[static_cast<int>(g)];
  bool natural = !defined.count(index) && static_cast<std::size_t>(index) == defined.size();
  defined.insert(index);
  return natural ? "" : " [" + std::to_string(index) + "]";
}

// A text's bytes in a block as a string token.
std::string QuoteBlockText(const std::string& bytes, std::uint32_t code_page) {
  // Quoted as UTF-8 when the code page converts. Otherwise the raw bytes are quoted as they stand,
  // so no byte is lost.
  std::string utf8;
  if (CodePageToUtf8(bytes, code_page, utf8)) return source::QuoteString(utf8);
  return source::QuoteRawBytes(bytes);
}

// Joins all blocks of one text into tokens. The first block is written bare; each later non-empty
// block is prefixed with its language code and a colon, and empty later blocks are left out. With
// no blocks at all, s stays empty and the empty string token is returned.
std::string Dumper::Strings(std::int32_t index) const {
  const std::vector<std::string>& by_block = records_.texts[index];
  std::string s;
  for (std::size_t b = 0; b < by_block.size(); ++b) {
    if (b > 0 && by_block[b].empty()) continue;
    if (!s.empty()) s += ' ';
    if (b > 0) {
      std::string_view code = CodeOfPrimaryId(records_.blocks[b].first);
      s += (code.empty() ? std::to_string(records_.blocks[b].first) : std::string(code)) + ":";
    }
    s += QuoteBlockText(by_block[b], records_.blocks[b].second);
  }
  return s.empty() ? "\"\"" : s;
}

std::string Dumper::FirstBlockUtf8(std::int32_t index) const {
  // Returns empty for anything it cannot show: unparsed texts, a negative or out-of-range index,
  // no blocks, or bytes the first block's code page does not convert. Callers read empty as "no
  // usable name".
  if (!records_.texts_ok || index < 0 || static_cast<std::size_t>(index) >= records_.texts.size() ||
      records_.blocks.empty())
    return {};
  std::string utf8;
  if (!CodePageToUtf8(records_.texts[index][0], records_.blocks[0].second, utf8)) return {};
  return utf8;
}

// A text record used as a name or value: its content and, where the order
// of appearance would give another number, its index.
std::string Dumper::TextUse(std::int32_t index, bool as_word_ok) {
  // The pin is taken once, before choosing the spelling, and is appended to either form.
  std::string pin = Pin(Group::Text, index);
  const auto& by_block = records_.texts[index];
  bool only_first = true;
  for (std::size_t b = 1; b < by_block.size(); ++b) only_first &= by_block[b].empty();
  std::string word = FirstBlockUtf8(index);
  std::string back;
  // A bare word is used only when converting it back gives exactly the stored bytes and every
  // other block is empty. Otherwise the text is written in full, so it cannot build into different
  // bytes.
  bool plain = as_word_ok && only_first && IsPlainWord(word) &&
               Utf8ToCodePage(word, records_.blocks[0].second, back) && back == by_block[0];
  return (plain ? word : Strings(index)) + pin;
}

// Writes the number's token followed by any index pin.
std::string Dumper::NumberUse(std::int32_t index, bool as_boolean) {
  double v = records_.numbers[index];
  return FormatNumber(v) + Pin(Group::Real, index);
}

std::string Dumper::BooleanUse(std::int32_t index) {
  std::uint8_t v = records_.booleans[index];
  // Bytes 0 and 1 become words. Any other byte is written as its number, so it survives a rebuild.
  std::string s = v == 0 ? "false" : v == 1 ? "true" : std::to_string(v);
  return s + Pin(Group::Bool, index);
}

// The flags the text implies when no flags attribute is given. Bit 4 is kept from the node, since
// it is written as "off". Has-children is set when the subtree holds more than the node itself.
// Has-next is set when the node's subtree ends before its parent's, or before the tree's end for a
// root. Example: with roots at 0 (child 1) and 2, node 0 gets both flags.
std::uint32_t Dumper::DerivedFlags(int tree, int i) const {
  const NodeTable& t = trees_[tree];
  std::uint32_t flags = t.nodes[i].flags & (1u << 4);
  if (t.info[i].subtree_size > 1) flags |= kNodeHasChildren;
  int parent = t.info[i].parent;
  int end = parent < 0 ? t.Count() : t.SubtreeEnd(parent);
  if (t.SubtreeEnd(i) < end) flags |= kNodeHasNext;
  return flags;
}

bool Dumper::IsDefault(const CodeNode& n) const {
  // Checks that the node has no reference, no data, no editor value and no name.
  return n.ref_group == 0 && n.ref_index == 0 && n.data_group == -1 && n.data_index == -1 &&
         n.editor == 0 && n.name == -1;
}

// Detects a number literal whose children are all default digit, minus, point or exponent nodes,
// each directly under it with derived flags; it is then written as its spelling, so children 1,
// point, 5 give "1.5". The spelling must start with a digit, or with a minus followed by a digit
// or point, so it lexes as a number.
bool Dumper::LiteralSugar(int tree, int i, std::string& spelled) const {
  const NodeTable& t = trees_[tree];
  const CodeNode& n = t.nodes[i];
  if (n.element_id != element::kNumberLiteral || !IsDefault(n) || n.flags != DerivedFlags(tree, i)) return false;
  spelled.clear();
  // Every node in the subtree must have i as its parent, so any grandchild rules the short form
  // out.
  for (int k = i + 1; k < t.SubtreeEnd(i); ++k) {
    const CodeNode& d = t.nodes[k];
    if (!IsDefault(d) || d.flags != DerivedFlags(tree, k) || t.info[k].parent != i) return false;
    std::uint32_t id = d.element_id;
    if (id >= element::kDigit0 && id <= element::kDigit9) spelled += static_cast<char>('0' + id - element::kDigit0);
    else if (id == element::kMinus) spelled += '-';
    else if (id == element::kDecimalPoint) spelled += '.';
    else if (id == element::kExponent) spelled += 'E';
    else return false;
  }
  if (spelled.empty()) return false;
  bool digit_first = spelled[0] >= '0' && spelled[0] <= '9';
  bool minus_first = spelled[0] == '-' && spelled.size() > 1 &&
                     ((spelled[1] >= '0' && spelled[1] <= '9') || spelled[1] == '.');
  return digit_first || minus_first;
}

// Gives each local and program root a label unique within its tree. Data writes links to roots
// with these labels and Attributes writes each root's own label, so both sides come from this one
// table.
void Dumper::Labels() {
  std::set<std::string> used[3];
  // Appends _2, _3 and so on until the label is unused, so two roots named draw become draw and
  // draw_2.
  auto unique = [&](int tree, std::string base) {
    std::string label = base;
    for (int n = 2; used[tree].count(label); ++n) label = base + "_" + std::to_string(n);
    used[tree].insert(label);
    return label;
  };
  // Turns non-word characters into underscores. If the result is still not a plain word (empty, a
  // bad first character or a keyword), the fallback is used.
  auto clean = [](std::string s, const std::string& fallback) {
    for (char& c : s)
      if (!source::IsWordChar(c)) c = '_';
    return IsPlainWord(s) ? s : fallback;
  };
  // A LOCAL root takes the name of the global function declared with it.
  for (int i = 0; i < trees_[kLocal].Count(); i = trees_[kLocal].SubtreeEnd(i)) {
    std::string base;
    // Every matching global is checked, so the last one in node order gives the base.
    for (const CodeNode& g : trees_[kGlobal].nodes)
      if (g.data_group == 3 && g.data_index == i && g.name >= 0) base = FirstBlockUtf8(g.name);
    // With no global declaring it, the local root's own first-block name is tried.
    if (base.empty()) base = FirstBlockUtf8(trees_[kLocal].nodes[i].name);
    std::string fallback = "f";
    fallback += std::to_string(i);
    labels_[kLocal][i] = unique(kLocal, clean(base, fallback));
  }
  // A program root takes the label of the local root whose data has group 4 and index i; otherwise
  // it is labelled body plus its index.
  for (int i = 0; i < trees_[kProgram].Count(); i = trees_[kProgram].SubtreeEnd(i)) {
    std::string base = "body" + std::to_string(i);
    for (auto& [root, label] : labels_[kLocal])
      if (trees_[kLocal].nodes[root].data_group == 4 && trees_[kLocal].nodes[root].data_index == i) base = label;
    labels_[kProgram][i] = unique(kProgram, base);
  }
}

// Gives the line's first word: a number literal's spelling, or a text literal's quoted blocks,
// which serve as its name so Attributes skips the name. Otherwise it is the element's name, or id:
// and the number for an unknown id.
std::string Dumper::Head(int tree, int i, bool& name_done) {
  const CodeNode& n = trees_[tree].nodes[i];
  name_done = false;
  std::string spelled;
  if (LiteralSugar(tree, i, spelled)) {
    name_done = true;
    return spelled;
  }
  if (n.element_id == element::kTextLiteral && records_.texts_ok && n.name >= 0 &&
      static_cast<std::size_t>(n.name) < records_.texts.size()) {
    name_done = true;
    return Strings(n.name) + Pin(Group::Text, n.name);
  }
  const ElementName* e = FindElementById(n.element_id);
  return e ? e->name : "id:" + std::to_string(n.element_id);
}

// Empty when there is no reference. With names on, an in-range reference into global or local is
// written by its target's name, or by the label for a local root. Program-tree references drop the
// @. Anything else is written as group:index.
std::string Dumper::Reference(int tree, int i) {
  const CodeNode& n = trees_[tree].nodes[i];
  if (n.ref_group == 0 && n.ref_index == 0) return {};
  int target_tree = n.ref_group == 2 ? kGlobal : n.ref_group == 3 ? kLocal : -1;
  if (use_names_ && target_tree >= 0 && n.ref_index < static_cast<std::uint32_t>(trees_[target_tree].Count())) {
    std::string name = FirstBlockUtf8(trees_[target_tree].nodes[n.ref_index].name);
    if (name.empty() && target_tree == kLocal && labels_[kLocal].count(static_cast<int>(n.ref_index)))
      name = labels_[kLocal][static_cast<int>(n.ref_index)];
    if (IsPlainWord(name)) return (tree == kProgram ? "" : "@") + name;
  }
  std::string group = n.ref_group == 2 ? "global" : n.ref_group == 3 ? "local" : std::to_string(n.ref_group);
  return "@" + group + ":" + std::to_string(n.ref_index);
}

// Picks the shortest form that still names the same data. It tries a link to the next tree's
// labelled root, then a typed value for numbers, texts and booleans, then a bare index for media,
// and falls back to raw group:index. Each typed form needs its record group parsed and the index
// in range.
std::string Dumper::Data(int tree, int i) {
  const CodeNode& n = trees_[tree].nodes[i];
  if (n.data_group == -1 && n.data_index == -1) return {};
  // Links to the root of the next tree.
  if (tree < kProgram && n.data_group == static_cast<int>(kTreeGroups[tree + 1])) {
    auto it = labels_[tree + 1].find(n.data_index);
    if (it != labels_[tree + 1].end()) return "=> :" + it->second;
  }
  bool in_range = n.data_index >= 0;
  switch (n.element_id) {
    case element::kNumber:
    case element::kListIndex:
    case element::kListStep:
      if (n.data_group == 6 && records_.numbers_ok && in_range && static_cast<std::size_t>(n.data_index) < records_.numbers.size())
        return "= " + NumberUse(n.data_index, false);
      break;
    case element::kText:
      if (n.data_group == 7 && records_.texts_ok && in_range && static_cast<std::size_t>(n.data_index) < records_.texts.size())
        return "= " + TextUse(n.data_index, false);
      break;
    case element::kBoolean:
      if (n.data_group == 8 && records_.booleans_ok && in_range && static_cast<std::size_t>(n.data_index) < records_.booleans.size())
        return "= " + BooleanUse(n.data_index);
      break;
    case element::kIcon:
    case element::kMap:
    case element::kPicture:
    case element::kSprite:
    case element::kSound:
    case element::kMusic: {
      // Only the six media ids reach this case, so at always finds its key.
      static const std::map<std::uint32_t, Group> kMedia = {
          {element::kIcon, Group::Picture},  {element::kMap, Group::Map},
          {element::kPicture, Group::Backgrnd}, {element::kSprite, Group::Sprite},
          {element::kSound, Group::Sound},   {element::kMusic, Group::Music}};
      if (n.data_group == static_cast<int>(kMedia.at(n.element_id)) && in_range)
        return "= [" + std::to_string(n.data_index) + "]";
      break;
    }
    default: break;
  }
  // The raw form uses the group's label when the number is a valid group and the bare number
  // otherwise.
  return "data " + (n.data_group >= 0 && n.data_group < kGroupCount ? GroupLabel(n.data_group) : std::to_string(n.data_group)) +
         ":" + std::to_string(n.data_index);
}

// Appends the rest of the line in a fixed order: program-tree name references, the name, the
// reference, the root label, data, off, flags and editor.
void Dumper::Attributes(int tree, int i, bool name_done, std::string& line) {
  const NodeTable& t = trees_[tree];
  const CodeNode& n = t.nodes[i];
  auto add = [&](const std::string& s) {
    if (!s.empty()) line += " " + s;
  };
  bool text_ok = records_.texts_ok && n.name >= 0 && static_cast<std::size_t>(n.name) < records_.texts.size();
  std::string reference = Reference(tree, i);
  // In the program tree a reference written by name has no @ and goes directly after the head.
  if (tree == kProgram && !reference.empty() && reference[0] != '@') {
    add(reference);
    reference.clear();
  }
  if (!name_done) {
    // Declarations carry their own name; references default to their
    // target's.
    // The builder takes the name when it reaches the node, trees in order
    // and nodes in order: a target not reached before (the node itself, or
    // one after it) may not have its name yet, so the name is written out.
    constexpr std::int32_t kNoDefault = -2;
    // -1 means a node without a reference has no assumed name. kNoDefault can never equal a stored
    // name, so when the target is not reached yet, the name is written even if it is none.
    std::int32_t default_name = -1;
    if (n.ref_group == 2 || n.ref_group == 3) {
      const int target_tree = n.ref_group == 2 ? kGlobal : kLocal;
      const NodeTable& target = trees_[target_tree];
      const bool reached = target_tree < tree || (target_tree == tree && n.ref_index < static_cast<std::uint32_t>(i));
      if (n.ref_index < static_cast<std::uint32_t>(target.Count()))
        default_name = reached ? target.nodes[n.ref_index].name : kNoDefault;
    }
    // The name is written only when it differs from the assumed one. It appears as "name none", as
    // a bare index when the text is unusable, as a bare word right after the head for global and
    // local nodes without a default, or as "name" and the text otherwise.
    if (n.name != default_name) {
      if (n.name < 0) add("name none");
      else if (!text_ok) add("name index " + std::to_string(n.name));
      else if (tree != kProgram && line.find(' ') == std::string::npos && default_name == -1)
        add(TextUse(n.name, true));
      else add("name " + TextUse(n.name, false));
    }
  }
  add(reference);
  // Local and program roots carry their label so links from the previous tree can find them.
  if (tree != kGlobal && t.info[i].parent < 0) add(":" + labels_[tree][i]);
  add(Data(tree, i));
  std::uint32_t derived = DerivedFlags(tree, i);
  if (n.flags & (1u << 4)) add("off");
  // derived already carries bit 4, so "off" alone never forces a flags attribute; any other
  // difference writes all bits.
  if (n.flags != derived) add("flags " + Hex(n.flags));
  if (n.editor != 0) add("editor " + std::to_string(n.editor));
}

// Writes the node indented two spaces per depth, then its children depth-first. A sugared
// literal's children are skipped because its spelling stands for them.
void Dumper::Node(int tree, int i, int depth) {
  bool name_done = false;
  std::string line = Head(tree, i, name_done);
  Attributes(tree, i, name_done, line);
  out_ << std::string(static_cast<std::size_t>(depth) * 2, ' ') << line << "\n";
  const NodeTable& t = trees_[tree];
  std::string spelled;
  if (LiteralSugar(tree, i, spelled)) return;  // the digits are in the spelling
  // Stepping c by SubtreeEnd(c) visits only direct children; deeper nodes come through the
  // recursion.
  for (int c = i + 1; c < t.SubtreeEnd(i); c = t.SubtreeEnd(c)) Node(tree, c, depth + 1);
}

// Empty trees are left out. Roots start at depth 1 under their tree's heading.
void Dumper::Trees() {
  for (int tree = 0; tree < 3; ++tree) {
    if (trees_[tree].Count() == 0) continue;
    out_ << "\n" << kTreeNames[tree] << "\n";
    for (int i : trees_[tree].Roots()) Node(tree, i, 1);
  }
}

// Runs after Trees, so defined_ holds every index the nodes wrote. Records no node used are
// written here with pins where order would not give the index, which keeps each record at its
// place.
void Dumper::LooseRecords() {
  bool any = false;
  auto header = [&] {
    if (!any) out_ << "\n# Records that no node names.\n";
    any = true;
  };
  if (records_.texts_ok)
    for (std::size_t i = 0; i < records_.texts.size(); ++i)
      if (!defined_[static_cast<int>(Group::Text)].count(static_cast<std::int64_t>(i))) {
        header();
        std::string s = Strings(static_cast<std::int32_t>(i));
        out_ << "text" << Pin(Group::Text, static_cast<std::int32_t>(i)) << " " << s << "\n";
      }
  if (records_.numbers_ok)
    for (std::size_t i = 0; i < records_.numbers.size(); ++i)
      if (!defined_[static_cast<int>(Group::Real)].count(static_cast<std::int64_t>(i))) {
        header();
        out_ << "number" << Pin(Group::Real, static_cast<std::int32_t>(i)) << " " << FormatNumber(records_.numbers[i]) << "\n";
      }
  if (records_.booleans_ok)
    for (std::size_t i = 0; i < records_.booleans.size(); ++i)
      if (!defined_[static_cast<int>(Group::Bool)].count(static_cast<std::int64_t>(i))) {
        header();
        out_ << "boolean" << Pin(Group::Bool, static_cast<std::int32_t>(i)) << " "
             << static_cast<int>(records_.booleans[i]) << "\n";
      }
}

// Packing is not unique, so a record becomes a PNG file only when the file
// imports to the same pixels and those pack to exactly the record's bytes;
// otherwise the whole group stays one file.
bool Dumper::MediaAsFiles(Group group, std::vector<std::string>& names) {
  if (!write_picture_) return false;
  // Icons are always 32 by 32 and carry no size fields. Backgrnd records give their width and
  // height first.
  const bool icon = group == Group::Picture;
  ByteReader in(layout_.GroupData(group));
  const std::uint32_t count = layout_.Entry(group).count;
  if (count == 0) return false;
  for (std::uint32_t i = 0; i < count; ++i) {
    std::uint32_t width = 32, height = 32, size = 0;
    if (!icon && (!in.U32(width) || !in.U32(height))) return false;
    if (!in.U32(size) || size > in.Remaining()) return false;
    const std::uint8_t* packed = in.Here();
    in.Skip(size);
    // Sides and pixel count are bounded before the image is allocated.
    if (width < 1 || height < 1 || width > kMaxPictureSide || height > kMaxPictureSide ||
        std::uint64_t{width} * height > kMaxSourcePixels)
      return false;
    IndexedImage image;
    image.width = static_cast<std::int32_t>(width);
    image.height = static_cast<std::int32_t>(height);
    image.pixels.resize(std::size_t{width} * height);
    std::span<const std::uint8_t> record(packed, size);
    TileUnpackResult unpacked = TileUnpack(image.pixels, record, image.pixels.size(), width);
    // consumed must equal size, so a record with trailing bytes keeps the whole group as bytes.
    if (!unpacked.ok || unpacked.consumed != size) return false;
    std::vector<std::uint8_t> repacked = TilePack(image.pixels, width);
    if (!std::equal(repacked.begin(), repacked.end(), record.begin(), record.end())) return false;
    std::vector<std::uint8_t> png;
    if (!WritePngImage(image, png)) return false;
    IndexedImage back;
    std::string error;
    // The PNG must read back to the same pixels, so importing the file gives these pixels again.
    if (!ReadPngImage(png, back, error) || back.pixels != image.pixels) return false;
    std::string name = write_picture_(group, i, png);
    // An empty name means the writer did not write the file, so the group stays bytes.
    if (name.empty()) return false;
    names.push_back(std::move(name));
  }
  // Bytes left after the last record mean the group is more than its records.
  return in.Remaining() == 0;
}

// Sounds as WAV files and music as MIDI files, each only when its file
// reads back into the very record bytes; otherwise the whole group stays
// one file.
bool Dumper::RecordsAsFiles(Group group, std::vector<std::string>& names) {
  if (!write_picture_) return false;
  ByteReader in(layout_.GroupData(group));
  const std::uint32_t count = layout_.Entry(group).count;
  if (count == 0) return false;
  const bool sound = group == Group::Sound;
  const std::uint64_t head = sound ? 12 : 4;  // the size field and the format
  const std::vector<std::uint8_t> empty = sound ? EmptySoundRecord() : EmptyMusicRecord();
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint8_t* record = in.Here();
    std::uint32_t size = 0;
    // The 4-byte size field is already read, so size + head - 4 bytes remain. Example: a sound
    // whose field says 100 spans 112 bytes, 108 of them after the field.
    if (!in.U32(size) || !in.Has(size + head - 4)) return false;
    in.Skip(size + head - 4);
    const std::span<const std::uint8_t> bytes(record, static_cast<std::size_t>(size + head));
    // A record equal to the empty one gets an empty name and no file.
    if (std::equal(bytes.begin(), bytes.end(), empty.begin(), empty.end())) {
      names.emplace_back();  // written as a plain `sound` or `music`
      continue;
    }
    std::vector<std::uint8_t> file;
    if (!(sound ? SoundRecordAsWav(bytes, file) : MusicRecordAsFile(bytes, file))) return false;
    std::string name = write_picture_(group, i, file);
    if (name.empty()) return false;
    names.push_back(std::move(name));
  }
  return in.Remaining() == 0;
}

// Lists a group only when every record went out as a file. media_files_ then tells Groups not to
// write those bytes again.
void Dumper::MediaRecords() {
  bool any = false;
  for (Group group : {Group::Picture, Group::Backgrnd}) {
    std::vector<std::string> names;
    if (!MediaAsFiles(group, names)) continue;
    if (!any) out_ << "\n# Icons and pictures.\n";
    any = true;
    for (const std::string& name : names)
      out_ << (group == Group::Picture ? "icon" : "picture") << " file " << source::QuoteString(name) << "\n";
    media_files_[static_cast<int>(group)] = std::move(names);
  }
  for (Group group : {Group::Sound, Group::Music}) {
    std::vector<std::string> names;
    if (!RecordsAsFiles(group, names)) continue;
    const char* word = group == Group::Sound ? "sound" : "music";
    // Sound and music each get their own heading, written once per group.
    out_ << (group == Group::Sound ? "\n# Sounds.\n" : "\n# Music.\n");
    for (const std::string& name : names)
      out_ << word << (name.empty() ? "" : " file " + source::QuoteString(name)) << "\n";
    media_files_[static_cast<int>(group)] = std::move(names);
  }
}

// The names map cells can give icons by: names of global icon declarations
// that name one icon only and that the source can write as a word.
std::map<std::uint32_t, std::string> Dumper::IconNames() const {
  std::map<std::uint32_t, std::string> names;
  if (!records_.texts_ok || records_.blocks.empty()) return names;
  // Keyed by first-block bytes. A name declared for two different icons collects two indexes and
  // is dropped, so every map key leads back to one icon.
  std::map<std::string, std::set<std::int32_t>> icons_by_bytes;
  std::vector<std::pair<std::int32_t, std::int32_t>> declared;  // icon, name
  for (const CodeNode& n : trees_[kGlobal].nodes)
    if (n.element_id == element::kIcon && n.data_group == static_cast<int>(Group::Picture) && n.data_index >= 0 &&
        n.name >= 0 && static_cast<std::size_t>(n.name) < records_.texts.size()) {
      icons_by_bytes[records_.texts[n.name][0]].insert(n.data_index);
      declared.push_back({n.data_index, n.name});
    }
  for (auto [icon, name] : declared) {
    const std::string& bytes = records_.texts[name][0];
    std::string word = FirstBlockUtf8(name), back;
    // The name must also be a plain word that converts back to exactly its stored bytes.
    if (icons_by_bytes[bytes].size() == 1 && IsPlainWord(word) &&
        Utf8ToCodePage(word, records_.blocks[0].second, back) && back == bytes)
      names.emplace(static_cast<std::uint32_t>(icon), word);
  }
  return names;
}

// Characters in a UTF-8 text, for lining up columns.
std::size_t Glyphs(std::string_view utf8) {
  return static_cast<std::size_t>(
      std::count_if(utf8.begin(), utf8.end(), [](char c) { return (static_cast<std::uint8_t>(c) & 0xC0) != 0x80; }));
}

// Writes one map: a heading, a key=icon table eight entries per line, the rows, then cell lines
// for nonzero values. Each cell is 8 bytes, with the icon index in the first four and the value in
// the next four.
void Dumper::MapRecord(std::uint32_t width, std::uint32_t height, const std::uint8_t* cells,
                       const std::map<std::uint32_t, std::string>& names, std::string& text) const {
  // Short keys for the icons the map uses: a prefix of the icon's name, or
  // i and the index for icons without one.
  std::map<std::uint32_t, std::string> keys;
  std::set<std::string> used;
  const std::size_t count = std::size_t{width} * height;
  std::size_t key_width = 1;
  // Keys are chosen in order of first appearance in the cells, but the table is written sorted by
  // icon index.
  for (std::size_t c = 0; c < count; ++c) {
    const std::uint32_t icon = ReadU32(cells + c * 8);
    if (keys.count(icon)) continue;
    auto named = names.find(icon);
    const std::string base = named != names.end() ? named->second : "i" + std::to_string(icon);
    std::string key;
    // A named icon gets its shortest unused prefix that does not end inside a UTF-8 character:
    // grass then gravel become g and gr. Unnamed icons start at full length, as in i7.
    for (std::size_t length = named != names.end() ? 1 : base.size(); length <= base.size() && key.empty(); ++length) {
      const bool inside_character = length < base.size() && (static_cast<std::uint8_t>(base[length]) & 0xC0) == 0x80;
      if (!inside_character && !used.count(base.substr(0, length))) key = base.substr(0, length);
    }
    // When every prefix is taken, _2, _3 and so on are appended to the whole base.
    for (int n = 2; key.empty(); ++n)
      if (!used.count(base + "_" + std::to_string(n))) key = base + "_" + std::to_string(n);
    used.insert(key);
    key_width = std::max(key_width, Glyphs(key));
    keys.emplace(icon, std::move(key));
  }
  text += "map width " + std::to_string(width) + " height " + std::to_string(height) + "\n";
  int in_line = 0;
  for (const auto& [icon, key] : keys) {
    if (in_line == 0) text += "  icons";
    auto named = names.find(icon);
    text += " " + key + "=" + (named != names.end() ? named->second : std::to_string(icon));
    if (++in_line == 8) text += "\n", in_line = 0;
  }
  if (in_line != 0) text += "\n";
  // y counts down, so the top row (the highest y) is written first, while cell coordinates count
  // from the bottom left.
  for (std::uint32_t y = height; y-- > 0;) {
    text += "  row";
    for (std::uint32_t x = 0; x < width; ++x) {
      const std::string& key = keys.at(ReadU32(cells + (std::size_t{y} * width + x) * 8));
      // Padding uses glyph counts, so columns line up even for names with multibyte characters.
      text += " " + key + std::string(key_width - Glyphs(key), ' ');
    }
    while (text.back() == ' ') text.pop_back();
    text += "\n";
  }
  for (std::size_t c = 0; c < count; ++c) {
    const std::uint32_t value = ReadU32(cells + c * 8 + 4);
    if (value == 0) continue;
    // c % width and c / width give x and y in the stored cell order, counted from the bottom left.
    text += "  cell " + std::to_string(c % width) + " " + std::to_string(c / width);
    for (const source::NamedCellField& field : source::kNamedCellFields) {
      // Only nonzero fields are written; a flag is written by its name alone, other fields by name
      // and value.
      const std::uint32_t v = GetCellField(value, field.field);
      if (v == 0) continue;
      text += " " + std::string(field.name);
      if (!field.IsFlag()) text += " " + std::to_string(v);
    }
    text += "\n";
  }
}

// Maps as rows of icons, when every record fits its group exactly and names
// icons that exist (a cell past the icons would not build back).
bool Dumper::MapsAsText(std::string& text) const {
  ByteReader in(layout_.GroupData(Group::Map));
  const std::uint32_t count = layout_.Entry(Group::Map).count;
  const std::uint32_t icon_count = layout_.Entry(Group::Picture).count;
  if (count == 0) return false;
  const std::map<std::uint32_t, std::string> names = IconNames();
  for (std::uint32_t i = 0; i < count; ++i) {
    std::uint32_t width = 0, height = 0;
    // A map with a zero side is refused rather than written.
    if (!in.U32(width) || !in.U32(height) || width == 0 || height == 0) return false;
    const std::uint64_t cells = std::uint64_t{width} * height;
    // Cells are capped by kMaxMapCells and must fit in the remaining bytes before any cell is
    // read.
    if (cells > static_cast<std::uint64_t>(kMaxMapCells) || !in.Has(cells * 8)) return false;
    const std::uint8_t* first = in.Here();
    for (std::uint64_t c = 0; c < cells; ++c)
      if (ReadU32(first + c * 8) >= icon_count) return false;
    in.Skip(cells * 8);
    // Each map is appended as soon as it passes. The caller uses text only when the whole group
    // passes.
    MapRecord(width, height, first, names, text);
  }
  return in.Remaining() == 0;
}

// Sprites as PNG sheets, on the same terms as icons: every picture must
// repack to its very bytes, and the sheet must read back to its pixels.
bool Dumper::SpritesAsFiles(std::string& text) {
  if (!write_picture_) return false;
  ByteReader in(layout_.GroupData(Group::Sprite));
  const std::uint32_t count = layout_.Entry(Group::Sprite).count;
  if (count == 0) return false;
  for (std::uint32_t i = 0; i < count; ++i) {
    SpriteRecordHeader header;
    // A non-finite steps value keeps the sprites as bytes.
    if (!header.Read(in) || !std::isfinite(header.steps_per_tile)) return false;
    const auto [phases, directions, standing, width, height, delay, level, steps] = header;
    // The sheet is phases wide and directions tall, with one width by height cell each: 4 phases
    // of 16 by 16 in 2 directions make a 64 by 32 sheet.
    const std::uint64_t sheet_width = std::uint64_t{phases} * width, sheet_height = std::uint64_t{directions} * height;
    // The last test requires room for at least a 4-byte size field per picture.
    if (phases == 0 || directions == 0 || width == 0 || height == 0 || sheet_width > kMaxPictureSide ||
        sheet_height > kMaxPictureSide || sheet_width * sheet_height > kMaxSourcePixels ||
        std::uint64_t{phases} * directions > in.Remaining() / 4)
      return false;
    IndexedImage sheet;
    sheet.width = static_cast<std::int32_t>(sheet_width);
    sheet.height = static_cast<std::int32_t>(sheet_height);
    sheet.pixels.resize(sheet_width * sheet_height);
    std::vector<std::uint8_t> pixels(std::size_t{width} * height);
    // Pictures are stored direction by direction with phases inside, and each goes to column p,
    // row d of the sheet.
    for (std::uint32_t d = 0; d < directions; ++d)
      for (std::uint32_t p = 0; p < phases; ++p) {
        std::uint32_t size = 0;
        if (!in.U32(size) || !in.Has(size)) return false;
        std::span<const std::uint8_t> record(in.Here(), size);
        in.Skip(size);
        TileUnpackResult unpacked = TileUnpack(pixels, record, pixels.size(), width);
        if (!unpacked.ok || unpacked.consumed != size) return false;
        std::vector<std::uint8_t> repacked = TilePack(pixels, width);
        if (!std::equal(repacked.begin(), repacked.end(), record.begin(), record.end())) return false;
        PutSheetCell(sheet, static_cast<int>(phases), static_cast<int>(directions), static_cast<int>(p),
                     static_cast<int>(d), pixels);
      }
    std::vector<std::uint8_t> png;
    IndexedImage back;
    std::string error;
    if (!WritePngImage(sheet, png) || !ReadPngImage(png, back, error) || back.pixels != sheet.pixels) return false;
    std::string name = write_picture_(Group::Sprite, i, png);
    if (name.empty()) return false;
    text += "sprite file " + source::QuoteString(name) + " phases " + std::to_string(phases) + " directions " +
            std::to_string(directions);
    // Standing, delay, level and steps are omitted when equal to 1, 55, 1000 and 8 respectively.
    if (standing != 1) text += " standing " + std::to_string(standing);
    if (delay != 55) text += " delay " + std::to_string(delay);
    if (level != 1000) text += " level " + std::to_string(static_cast<std::int32_t>(level));
    if (steps != 8) text += " steps " + FormatNumber(steps);
    text += "\n";
  }
  return in.Remaining() == 0;
}

// Maps are written as text in both NoSprites and All, sprites only in All. readable_groups_
// records which groups Groups must not write again as bytes.
void Dumper::MapsAndSprites() {
  std::string maps, sprites;
  if (MapsAsText(maps)) {
    out_ << "\n# Maps: rows top first; cell X Y counts from the bottom left.\n" << maps;
    readable_groups_.insert(static_cast<int>(Group::Map));
  }
  if (readable_ == Readable::All && SpritesAsFiles(sprites)) {
    out_ << "\n# Sprites: phases left to right, directions top to bottom.\n" << sprites;
    readable_groups_.insert(static_cast<int>(Group::Sprite));
  }
}

// Writes one line per group that has anything to add. Groups not written in structured form get
// their count and their bytes, as a file from write_file_ or as hex. Any group gets extra1, extra2
// and reserved values that differ from the usual ones.
void Dumper::Groups() {
  bool any = false;
  for (int g = 0; g < kGroupCount; ++g) {
    const GroupEntry& e = layout_.entries[g];
    Group group = static_cast<Group>(g);
    bool structured = group == Group::Global || group == Group::Local || group == Group::Program ||
                      (group == Group::Real && records_.numbers_ok) ||
                      (group == Group::Bool && records_.booleans_ok) ||
                      (group == Group::Text && records_.texts_ok) || media_files_.count(g) > 0 ||
                      readable_groups_.count(g) > 0;
    std::string line;
    if (!structured && !layout_.groups[g].empty()) {
      std::vector<std::uint8_t> bytes(layout_.groups[g].begin(), layout_.groups[g].end());
      std::string file = write_file_ ? write_file_(group, bytes) : std::string();
      if (!file.empty()) {
        line += " file " + source::QuoteString(file);
      } else {
        static const char kHex[] = "0123456789ABCDEF";
        std::string hex;
        // Two upper-case hex digits per byte, high nibble first.
        for (std::uint8_t b : bytes) hex += {kHex[b >> 4], kHex[b & 15]};
        line += " hex \"" + hex + "\"";
      }
    }
    // The count goes before the file or hex, and it is written even for an empty group with a
    // nonzero count.
    if (!structured && (e.count != 0 || !line.empty())) line = " count " + std::to_string(e.count) + line;
    if (e.extra1 != 0) line += " extra1 " + std::to_string(e.extra1);
    // For parsed texts, extra2 is usually the block count, which the language lines already give,
    // so it is written only when it differs.
    std::uint32_t usual_extra2 = group == Group::Text && structured ? static_cast<std::uint32_t>(records_.blocks.size()) : 0;
    if (e.extra2 != usual_extra2) line += " extra2 " + std::to_string(e.extra2);
    if (e.reserved[0] != 0 || e.reserved[1] != 0)
      line += " reserved " + std::to_string(e.reserved[0]) + " " + std::to_string(e.reserved[1]);
    if (line.empty()) continue;
    if (!any) out_ << "\n# Group settings, media and the groups the player carries without reading.\n";
    any = true;
    out_ << "group " << GroupLabel(g) << line << "\n";
  }
}

// The order matters. Trees are checked before anything reads them, and records and labels are
// ready before Trees uses them. Trees runs before LooseRecords so defined_ is complete, and media
// runs before Groups so the sets say which bytes were already written.
bool Dumper::Run(std::string& text, std::string& error) {
  if (!TreesOk(error)) return false;
  ReadRecords(layout_, records_);
  Labels();
  Header();
  Languages();
  Trees();
  LooseRecords();
  if (readable_ != Readable::None) {
    MediaRecords();
    MapsAndSprites();
  }
  Groups();
  text = out_.str();
  return true;
}

}  // namespace

// Runs the same dump with no picture writer, so every medium stays group bytes.
bool DumpProgramImage(Bytes image, const DumpFileWriter& write_file, std::string& text,
                      std::string& error) {
  return DumpProgramImage(image, write_file, nullptr, text, error);
}

// Tries forms of text from most readable to least. Each candidate is built back with
// BuildProgramSource, which reads the written files from memory, and the first that reproduces the
// image bytes exactly is returned.
bool DumpProgramImage(Bytes image, const DumpFileWriter& write_file, const DumpPictureWriter& write_picture,
                      std::string& text, std::string& error) {
  ImageLayout layout;
  if (!ParseImageLayout(image, layout, error)) return false;
  // What follows the last group (padding of a section) is not part of the
  // program.
  std::size_t used = ReadU32(image.data() + 8);
  for (const GroupEntry& e : layout.entries) used += e.size;
  image = image.first(used);
  std::map<std::string, std::vector<std::uint8_t>> files;
  // Wraps the caller's writer and remembers every file it accepted, so the reader below can hand
  // them to the builder.
  DumpFileWriter keep = [&](Group group, const std::vector<std::uint8_t>& bytes) {
    std::string name = write_file ? write_file(group, bytes) : std::string();
    if (!name.empty()) files[name] = bytes;
    return name;
  };
  DumpPictureWriter keep_picture;
  // Stays empty without a picture writer, and the Dumper then writes no PNG, WAV or MIDI files.
  if (write_picture)
    keep_picture = [&](Group group, std::uint32_t index, const std::vector<std::uint8_t>& png) {
      std::string name = write_picture(group, index, png);
      if (!name.empty()) files[name] = png;
      return name;
    };
  // Only files written during this dump can be read; any other path fails with "not written".
  SourceFileReader read = [&](const std::string& path, std::vector<std::uint8_t>& bytes, std::string& message) {
    auto it = files.find(path);
    if (it == files.end()) {
      message = "not written";
      return false;
    }
    bytes = it->second;
    return true;
  };
  std::vector<std::uint8_t> expected(image.begin(), image.end());
  std::string last_problem;
  // The plainest text first; a form that does not build back gives way to
  // the next, down to every medium as group bytes and references by index.
  // (A writer that gives a sprite sheet the file name of a picture spoils
  // that picture; the form without sheets writes the pictures again.)
  using Readable = Dumper::Readable;
  // Six attempts: each readable level with names first, then by index.
  for (Readable readable : {Readable::All, Readable::NoSprites, Readable::None})
    for (bool names : {true, false}) {
      Dumper dumper(layout, keep, keep_picture, names, readable);
      // Run fails only for a damaged tree, which no other form would get past.
      if (!dumper.Run(text, error)) return false;
      std::vector<std::uint8_t> rebuilt;
      SourceError build_error;
      if (!BuildProgramSource(text, read, rebuilt, build_error)) {
        last_problem = "line " + std::to_string(build_error.line) + ": " + build_error.message;
        continue;
      }
      // Success needs a byte-for-byte match with the trimmed image.
      if (rebuilt == expected) return true;
      last_problem = "the rebuilt image differs";
    }
  error = "cannot write this image as source (" + last_problem + ")";
  return false;
}

// Refuses files that start with an image tag or with MZ, and any file with a zero byte in its
// first 4096 bytes. Everything else counts as source text.
bool LooksLikeSource(Bytes file) {
  if (file.size() >= 3 && (std::memcmp(file.data(), "ZID", 3) == 0 || std::memcmp(file.data(), "REL", 3) == 0))
    return false;
  if (file.size() >= 2 && file[0] == 'M' && file[1] == 'Z') return false;
  for (std::uint8_t b : file.first(std::min<std::size_t>(file.size(), 4096)))
    if (b == 0) return false;
  return true;
}

}  // namespace arbor
