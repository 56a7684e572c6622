/*
 * Collects values, texts, node trees and raw records into per-group byte buffers, serializes them
 * as one program image, and can wrap an image in a minimal 32-bit PE executable. Each Add call
 * appends to one group's buffer. It returns the new record's index, which is that group's record
 * count before the append. Languages and texts are kept aside and become the Text group's bytes
 * only inside Build, unless SetGroup has replaced that group.
 */
#include "tools/image_writer.h"

#include "startup/image_container.h"

#include <cstring>

namespace arbor {

ImageWriter::ImageWriter() = default;

std::int32_t ImageWriter::AddNumber(double value) {
  GroupBuffer& g = groups_[static_cast<int>(Group::Real)];
  PutF64(g.bytes, value);
  return static_cast<std::int32_t>(g.count++);
}

std::int32_t ImageWriter::AddBoolean(bool value) {
  GroupBuffer& g = groups_[static_cast<int>(Group::Bool)];
  g.bytes.push_back(value ? 1 : 0);
  return static_cast<std::int32_t>(g.count++);
}

void ImageWriter::AddLanguage(std::uint32_t primary_id, std::uint32_t code_page) {
  languages_.push_back({primary_id, code_page});
}

std::int32_t ImageWriter::AddTextInLanguages(const std::vector<std::string>& by_language) {
  texts_.push_back(by_language);
  return static_cast<std::int32_t>(texts_.size() - 1);
}

// Writes one block per language: its id and code page, then a length-prefixed wording of every
// text. With two languages and texts {"a","bc"} and {"x"}, the first block holds "a" and "x". The
// second holds "bc" and an empty string, since the second text has no second wording.
std::vector<std::uint8_t> ImageWriter::TextGroup() const {
  std::vector<std::uint8_t> out;
  for (std::size_t l = 0; l < languages_.size(); ++l) {
    PutU32(out, languages_[l].id);
    PutU32(out, languages_[l].code_page);
    for (const auto& text : texts_) {
      std::string s = l < text.size() ? text[l] : std::string();
      // Each byte becomes the constant minus itself modulo 256, a map that undoes itself when
      // applied twice.
      if (scrambled_)
        for (char& c : s) c = static_cast<char>(0x7B - static_cast<std::uint8_t>(c));
      PutU32(out, static_cast<std::uint32_t>(s.size()));
      out.insert(out.end(), s.begin(), s.end());
    }
  }
  return out;
}

// Emits eight 32-bit fields per node, then its children depth first, so a node's first child is
// always the next record. Child and sibling bits given in extra_flags are discarded and recomputed
// from the shape; only the last child lacks the next bit.
void ImageWriter::Flatten(GroupBuffer& group, const NodeSpec& node, bool has_next) {
  std::uint32_t flags = node.extra_flags & ~(kNodeHasChildren | kNodeHasNext);
  if (!node.children.empty()) flags |= kNodeHasChildren;
  if (has_next) flags |= kNodeHasNext;
  if (node.off) flags |= 1u << 4;
  PutU32(group.bytes, flags);
  PutU32(group.bytes, node.ref_group);
  PutU32(group.bytes, node.ref_index);
  PutU32(group.bytes, static_cast<std::uint32_t>(node.data_group));
  PutU32(group.bytes, static_cast<std::uint32_t>(node.data_index));
  PutU32(group.bytes, node.editor);
  PutU32(group.bytes, static_cast<std::uint32_t>(node.name));
  PutU32(group.bytes, node.element_id);
  ++group.count;
  for (std::size_t i = 0; i < node.children.size(); ++i)
    Flatten(group, node.children[i], i + 1 < node.children.size());
}

// Roots of one tree are chained as siblings by patching the previous root. A root with two leaf
// children fills indices 0 to 2. The next root then lands at 3, and the first byte of record 0,
// where its flags start, gains kNodeHasNext. Groups set raw by SetGroup are not patched.
std::int32_t ImageWriter::AddTree(Group tree, const NodeSpec& root) {
  GroupBuffer& g = groups_[static_cast<int>(tree)];
  auto index = static_cast<std::int32_t>(g.count);
  // The previous root now has a next sibling.
  auto& last = last_root_[static_cast<int>(tree)];
  if (last >= 0 && !g.raw) g.bytes[static_cast<std::size_t>(last) * kCodeNodeSize] |= kNodeHasNext;
  last = index;
  Flatten(g, root, false);
  return index;
}

std::int32_t ImageWriter::NodeCount(Group tree) const {
  return static_cast<std::int32_t>(groups_[static_cast<int>(tree)].count);
}

std::int32_t ImageWriter::AddRecord(Group group, const std::vector<std::uint8_t>& record) {
  GroupBuffer& g = groups_[static_cast<int>(group)];
  g.bytes.insert(g.bytes.end(), record.begin(), record.end());
  return static_cast<std::int32_t>(g.count++);
}

// Marking the group raw stops Build from regenerating the Text group out of languages and texts.
void ImageWriter::SetGroup(Group group, std::vector<std::uint8_t> bytes, std::uint32_t count,
                           std::uint32_t extra1, std::uint32_t extra2) {
  groups_[static_cast<int>(group)] = {std::move(bytes), count, extra1, extra2, true};
}

std::vector<std::uint8_t> ImageWriter::Build() const {
  std::array<GroupBuffer, kGroupCount> groups = groups_;
  GroupBuffer& text = groups[static_cast<int>(Group::Text)];
  if (!text.raw) {
    text.bytes = TextGroup();
    text.count = static_cast<std::uint32_t>(texts_.size());
    text.extra2 = static_cast<std::uint32_t>(languages_.size());
  }
  std::vector<std::uint8_t> out;
  // The first three bytes differ between scrambled and plain images; the fourth is the format byte
  // 1.
  out.insert(out.end(), {static_cast<std::uint8_t>(scrambled_ ? 'R' : 'Z'),
                         static_cast<std::uint8_t>(scrambled_ ? 'E' : 'I'),
                         static_cast<std::uint8_t>(scrambled_ ? 'L' : 'D'), 1});
  PutU32(out, tool_value_);
  PutU32(out, kImageHeaderSize);
  PutU32(out, kGroupCount);
  // Each group entry holds the byte size, the record count, the 8-byte name, both extra fields and
  // two zero words. All group bytes then follow in the same group order.
  for (int g = 0; g < kGroupCount; ++g) {
    PutU32(out, static_cast<std::uint32_t>(groups[g].bytes.size()));
    PutU32(out, groups[g].count);
    out.insert(out.end(), kGroupNames[g], kGroupNames[g] + 8);
    PutU32(out, groups[g].extra1);
    PutU32(out, groups[g].extra2);
    PutU32(out, 0);
    PutU32(out, 0);
  }
  for (const GroupBuffer& g : groups) out.insert(out.end(), g.bytes.begin(), g.bytes.end());
  return out;
}

namespace {

constexpr std::uint32_t kFileAlignment = 512;
constexpr std::uint32_t kSectionAlignment = 4096;

// Rounds up to a multiple: 600 with alignment 512 gives (600 + 511) / 512 * 512 = 1024.
std::uint32_t AlignUp(std::uint32_t value, std::uint32_t alignment) {
  return (value + alignment - 1) / alignment * alignment;
}

void PutSection(std::vector<std::uint8_t>& out, const char* name, std::uint32_t virtual_size,
                std::uint32_t virtual_address, std::uint32_t raw_size, std::uint32_t raw_offset,
                std::uint32_t characteristics) {
  // Names shorter than eight bytes are zero-padded to the fixed eight-byte field.
  char padded[8] = {};
  std::memcpy(padded, name, std::strlen(name));
  out.insert(out.end(), padded, padded + 8);
  PutU32(out, virtual_size);
  PutU32(out, virtual_address);
  PutU32(out, raw_size);
  PutU32(out, raw_offset);
  PutU32(out, 0);  // relocations
  PutU32(out, 0);  // line numbers
  PutU32(out, 0);  // counts of both
  PutU32(out, characteristics);
}

}  // namespace

// Builds the DOS stub with the PE header offset at 0x3C, then the COFF header and an optional
// header that is all zero except its magic. One 40-byte header per section follows, then the
// section data.
std::vector<std::uint8_t> WrapInExecutable(const std::vector<std::uint8_t>& image,
                                           bool with_code_section) {
  constexpr std::uint32_t kPeOffset = 0x40;
  constexpr std::uint16_t kOptionalHeaderSize = 224;
  const std::uint16_t sections = with_code_section ? 2 : 1;
  std::vector<std::uint8_t> out(kPeOffset, 0);
  out[0] = 'M';
  out[1] = 'Z';
  out[0x3C] = kPeOffset;
  out.insert(out.end(), {'P', 'E', 0, 0});
  PutU16(out, 0x014C);  // i386
  PutU16(out, sections);
  PutU32(out, 0);
  PutU32(out, 0);
  PutU32(out, 0);
  PutU16(out, kOptionalHeaderSize);
  PutU16(out, 0x010F);  // executable, 32-bit
  std::vector<std::uint8_t> optional(kOptionalHeaderSize, 0);
  optional[0] = 0x0B;  // PE32
  optional[1] = 0x01;
  out.insert(out.end(), optional.begin(), optional.end());

  // Headers end at 0x40 + 4 + 20 + 224 = 312 bytes. With two sections, 312 + 80 = 392 rounds up to
  // 512, so the code bytes sit at 512 and the image at 1024, with virtual addresses 4096 and 8192.
  std::uint32_t raw_offset = AlignUp(static_cast<std::uint32_t>(out.size()) + sections * 40, kFileAlignment);
  std::uint32_t address = kSectionAlignment;
  const std::uint32_t code_size = with_code_section ? kFileAlignment : 0;
  if (with_code_section) {
    PutSection(out, ".text", 1, address, code_size, raw_offset, 0x60000020);
    address += kSectionAlignment;
  }
  auto image_size = static_cast<std::uint32_t>(image.size());
  PutSection(out, kProgramSectionName, image_size, address, AlignUp(image_size, kFileAlignment),
             raw_offset + code_size, 0x40000040);
  out.resize(raw_offset + code_size, 0);
  if (with_code_section) out[raw_offset] = 0xC3;  // ret
  out.insert(out.end(), image.begin(), image.end());
  // Padding makes the image section fill its aligned raw size.
  out.resize(AlignUp(static_cast<std::uint32_t>(out.size()), kFileAlignment), 0);
  return out;
}

}  // namespace arbor
