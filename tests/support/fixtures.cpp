/*
 * Builds test inputs: a minimal program held in an image writer, node specs for variables,
 * literals and lists, raw node bytes for a deep chain, program source for nested recursion, byte
 * records for icons, maps, sprites and sounds, a hex spelling of bytes, and a temporary directory
 * that files are written into. The byte builders append fields in order with PutU32, PutU16 and
 * PutF64, so each record's layout is the order of its calls. No function shares state with
 * another; TempDir alone owns a resource, its directory, for its lifetime.
 */
#include "support/fixtures.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "graphics/tile_packer.h"
#include "values/byte_order.h"

namespace arbor::test {

ImageWriter MinimalProgram() {
  ImageWriter w;
  w.AddLanguage(9, 1252);
  w.AddText("Main");
  // Name 0 is the text index of "Main", the only text added, so the AddText call has to stay
  // before this declaration.
  NodeSpec main_decl{.element_id = element::kFunction, .data_group = 3, .data_index = 0, .name = 0};
  w.AddTree(Group::Global, main_decl);
  w.AddTree(Group::Local, NodeSpec{.element_id = element::kFunction, .data_group = 4, .data_index = 0});
  w.AddTree(Group::Program, NodeSpec{.element_id = element::kFunction});
  return w;
}

// Every node but the last carries kNodeHasChildren, so each node becomes the only child of the one
// before it. For ids {a, b, c} the flags are HasChildren, HasChildren, 0. An empty `ids` gives an
// empty vector.
std::vector<std::uint8_t> ChainTree(const std::vector<std::uint32_t>& ids) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(ids.size() * kCodeNodeSize);
  for (std::size_t i = 0; i < ids.size(); ++i) {
    // Written as i + 1 < size rather than i < size - 1, so an empty vector cannot make the
    // subtraction wrap.
    PutU32(bytes, i + 1 < ids.size() ? kNodeHasChildren : 0);
    for (int field = 0; field < 2; ++field) PutU32(bytes, 0);       // reference
    for (int field = 0; field < 2; ++field) PutU32(bytes, 0xFFFFFFFF);  // no data
    PutU32(bytes, 0);                                              // editor
    PutU32(bytes, 0xFFFFFFFF);                                     // no name
    PutU32(bytes, ids[i]);
  }
  return bytes;
}

// With levels 0 the call to dive sits directly under the assignment to result. Each level adds one
// Abs line and one more space of indent, so each Abs nests inside the one before. With levels 2
// the tail is "      Abs", "       Abs", "        Function dive".
std::string RecursionInsideAbs(int levels) {
  std::string source =
      "global\n  NumberVariable depth = 0\n\nfunction main\n  do\n    Function dive\n"
      "    ExitCode\n      NumberVariable depth\n\n"
      "function dive\n  FunctionResult\n    NumberVariable result = 7\n  do\n"
      "    NumberVariable depth\n      Add\n        NumberVariable depth\n        1\n"
      "    NumberVariable result\n";
  std::string indent = "      ";
  for (int k = 0; k < levels; ++k) {
    source += indent + "Abs\n";
    indent += ' ';
  }
  return source + indent + "Function dive\n";
}

NodeSpec Variable(std::uint32_t element_id, std::int32_t value_index) {
  // Any element id not named in the switch, such as a number variable, keeps group 6.
  int group = 6;
  switch (element_id) {
    case element::kText: group = 7; break;
    case element::kBoolean: group = 8; break;
    case element::kIcon: group = 9; break;
    case element::kMap: group = 10; break;
    case element::kPicture: group = 11; break;
    case element::kSprite: group = 12; break;
    case element::kSound: group = 13; break;
    case element::kMusic: group = 14; break;
  }
  return NodeSpec{.element_id = element_id, .data_group = group, .data_index = value_index};
}

NodeSpec Literal(const std::string& spelling) {
  NodeSpec literal{.element_id = element::kNumberLiteral};
  for (char c : spelling) {
    // Any character other than '-', '.' and 'E' is taken as a digit offset from kDigit0. "-1.5E3"
    // gives six children: kMinus, kDigit0+1, kDecimalPoint, kDigit0+5, kExponent, kDigit0+3.
    std::uint32_t id = c == '-' ? element::kMinus
                       : c == '.' ? element::kDecimalPoint
                       : c == 'E' ? element::kExponent
                                  : element::kDigit0 + static_cast<std::uint32_t>(c - '0');
    literal.children.push_back(NodeSpec{.element_id = id});
  }
  return literal;
}

NodeSpec List(const std::string& size, NodeSpec variable, std::int32_t index_value,
              std::int32_t step_value) {
  NodeSpec list{.element_id = element::kList};
  list.children.push_back(variable);
  // Children go in a fixed order: the variable, the size literal, then index and step when given.
  // A negative value leaves that node out, so List("10", v, 2) has three children.
  list.children.push_back(NodeSpec{.element_id = element::kListSize, .children = {Literal(size)}});
  if (index_value >= 0)
    list.children.push_back(
        NodeSpec{.element_id = element::kListIndex, .data_group = 6, .data_index = index_value});
  if (step_value >= 0)
    list.children.push_back(
        NodeSpec{.element_id = element::kListStep, .data_group = 6, .data_index = step_value});
  return list;
}

std::vector<std::uint8_t> IconRecord(std::uint32_t packed_size) {
  std::vector<std::uint8_t> r;
  PutU32(r, packed_size);
  // The record is a 4-byte size followed by that many zero bytes. The default of 4 gives 8 bytes.
  r.resize(4 + packed_size, 0);
  return r;
}

std::vector<std::uint8_t> MapRecord(std::uint32_t width, std::uint32_t height, std::uint32_t icon,
                                    std::uint32_t value) {
  std::vector<std::uint8_t> r;
  PutU32(r, width);
  PutU32(r, height);
  // The cell count is computed in 64 bits, so a large width times height does not wrap. A 3 by 2
  // map is 8 header bytes plus 6 cells of 8 bytes, 56 in all.
  for (std::uint64_t c = 0; c < static_cast<std::uint64_t>(width) * height; ++c) {
    PutU32(r, icon);
    PutU32(r, value);
  }
  return r;
}

std::vector<std::uint8_t> SpriteRecord(std::uint32_t phases, std::uint32_t directions,
                                       std::uint32_t standing, int colour) {
  std::vector<std::uint8_t> r;
  PutU32(r, phases);
  PutU32(r, directions);
  PutU32(r, standing);
  PutU16(r, 32);
  PutU16(r, 32);
  PutU32(r, 55);
  PutU32(r, 1000);
  PutF64(r, 8.0);
  std::vector<std::uint8_t> picture = {0, 0};
  // A negative colour keeps the two zero bytes as every picture. Otherwise each picture is a
  // tile-packed 32 by 32 block of that one value.
  if (colour >= 0) picture = TilePack(std::vector<std::uint8_t>(32 * 32, static_cast<std::uint8_t>(colour)), 32);
  // One size-prefixed picture goes in for each phase and direction pair, so 2 phases by 4
  // directions write 8 copies.
  for (std::uint32_t p = 0; p < phases * directions; ++p) {
    PutU32(r, static_cast<std::uint32_t>(picture.size()));
    r.insert(r.end(), picture.begin(), picture.end());
  }
  return r;
}

std::string Hex(const std::vector<std::uint8_t>& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (std::uint8_t b : bytes) {
    // High nibble first, in lower case, so {0x0A, 0xFF} becomes "0aff".
    hex += kDigits[b >> 4];
    hex += kDigits[b & 15];
  }
  return hex;
}

std::vector<std::uint8_t> SoundRecord(std::uint16_t format_tag, std::uint32_t data_size,
                                      std::uint16_t extra_size) {
  std::vector<std::uint8_t> r;
  PutU32(r, data_size);
  PutU32(r, 22050);
  PutU16(r, format_tag);
  r.push_back(1);
  r.push_back(16);
  std::vector<std::uint8_t> data(data_size, 0);
  // When the format tag is not 1 and the data holds at least 18 bytes, data bytes 16 and 17 hold
  // extra_size little-endian. For 0x0102 they are 0x02, then 0x01.
  if (format_tag != 1 && data_size >= 18) {
    data[16] = static_cast<std::uint8_t>(extra_size);
    data[17] = static_cast<std::uint8_t>(extra_size >> 8);
  }
  r.insert(r.end(), data.begin(), data.end());
  return r;
}

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "arbor-test-XXXXXX").string();
  char* made = mkdtemp(pattern.data());
  // mkdtemp fills in the Xs in place. On failure path_ keeps the pattern string, and no directory
  // was made for it.
  path_ = made ? made : pattern;
}

TempDir::~TempDir() {
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::Write(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
  std::string file = path_ + "/" + name;
  // Binary mode, truncating any file of the same name. The full path is returned, and a failed
  // open or write is not reported.
  std::ofstream out(file, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return file;
}

}  // namespace arbor::test
