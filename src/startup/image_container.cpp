/*
 * Finds where a program image lies in a file's bytes and checks its header. LocateImage takes
 * either the whole file or, for a Windows PE executable, the .lmbprg section clamped to the raw
 * bytes present. It then requires a minimum size and a known magic. ParseImageLayout reads the 16
 * group entries and cuts the bytes after the declared header size into consecutive group spans,
 * rejecting any group that would run past the image's end.
 */
#include "startup/image_container.h"

#include <algorithm>
#include <cstring>

namespace arbor {

const std::array<const char*, kGroupCount> kGroupNames = {
    "IMPORT  ", "CLASS   ", "GLOBAL  ", "LOCAL   ", "PROGRAM ", "STRUC   ",
    "REAL    ", "TEXT    ", "BOOL    ", "PICTURE ", "MAP     ", "BACKGRND",
    "SPRITE  ", "SOUND   ", "MUSIC   ", "PALETTE "};

std::string GroupLabel(int group) {
  std::string name = kGroupNames[group];
  // Cuts at the first space: "TEXT    " gives "TEXT", while "BACKGRND" has no space and is
  // returned whole.
  return name.substr(0, name.find(' '));
}

namespace {

bool HasMagic(Bytes bytes) {
  // Four bytes are required: the three-letter magic and the format byte.
  return bytes.size() >= 4 &&
         (std::memcmp(bytes.data(), "ZID", 3) == 0 || std::memcmp(bytes.data(), "REL", 3) == 0);
}

// At least 0x40 bytes are needed so that the PE header offset at 0x3C can be read.
bool IsPe(Bytes file) { return file.size() >= 0x40 && file[0] == 'M' && file[1] == 'Z'; }

// Reads the section table of a PE file and returns the program section,
// bounded by the raw data the file really holds.
bool FindProgramSection(Bytes file, ImageLocation& where, std::string& reason) {
  std::size_t pe = ReadU32(file.data() + 0x3C);
  // Comparing the remaining size instead of adding avoids overflow. The 24 bytes cover the
  // four-byte signature and the 20-byte COFF header, whose section count is at +2 and
  // optional-header size at +16.
  if (pe > file.size() || file.size() - pe < 24 || std::memcmp(file.data() + pe, "PE\0\0", 4) != 0) {
    reason = "not a valid Windows executable (no PE header)";
    return false;
  }
  const std::uint8_t* coff = file.data() + pe + 4;
  std::size_t sections = ReadU16(coff + 2);
  std::size_t optional_size = ReadU16(coff + 16);
  std::size_t table = pe + 24 + optional_size;
  for (std::size_t i = 0; i < sections; ++i) {
    std::size_t at = table + i * 40;
    if (at > file.size() || file.size() - at < 40) break;
    const std::uint8_t* s = file.data() + at;
    // sizeof includes the terminating zero, so all eight name bytes must match exactly.
    if (std::memcmp(s, kProgramSectionName, sizeof kProgramSectionName) != 0) continue;
    std::size_t virtual_size = ReadU32(s + 8);
    std::size_t raw_size = ReadU32(s + 16);
    std::size_t raw_offset = ReadU32(s + 20);
    std::size_t present = raw_offset < file.size() ? file.size() - raw_offset : 0;
    // Uses the virtual size when set, else the raw size, then bounds it by the raw size and the
    // bytes left in the file. For example, virtual 0x1200, raw 0x1000 and 0x800 bytes present give
    // 0x800.
    std::size_t size = virtual_size != 0 ? virtual_size : raw_size;
    where.offset = std::min(raw_offset, file.size());
    where.size = std::min({size, raw_size, present});
    return true;
  }
  reason = "Windows executable without a program section (.lmbprg)";
  return false;
}

}  // namespace

bool LocateImage(Bytes file, ImageLocation& where, std::string& reason) {
  if (IsPe(file)) {
    if (!FindProgramSection(file, where, reason)) return false;
  } else {
    where = {0, file.size()};
  }
  Bytes image = file.subspan(where.offset, where.size);
  // Only the minimum size is checked here; ParseImageLayout separately requires the full 528-byte
  // header.
  if (image.size() < kMinimumImageSize) {
    reason = "program image too small (" + std::to_string(image.size()) + " bytes, at least " +
             std::to_string(kMinimumImageSize) + " needed)";
    return false;
  }
  if (!HasMagic(image)) {
    reason = "not a program: unknown magic";
    return false;
  }
  return true;
}

bool ParseImageLayout(Bytes image, ImageLayout& layout, std::string& reason) {
  if (image.size() < kImageHeaderSize || !HasMagic(image)) {
    reason = image.size() < kImageHeaderSize ? "program image shorter than its header"
                                             : "not a program: unknown magic";
    return false;
  }
  // HasMagic has passed, so a leading R means the REL magic.
  layout.scrambled = image[0] == 'R';
  layout.format = image[3];
  layout.tool_value = ReadU32(image.data() + 4);
  // Held in 64 bits so that adding each group's size cannot wrap. Groups begin at the declared
  // header size, which may exceed 528.
  std::uint64_t offset = ReadU32(image.data() + 8);
  std::uint32_t group_count = ReadU32(image.data() + 12);
  if (offset < kImageHeaderSize || offset > image.size()) {
    reason = "damaged header: header size " + std::to_string(offset);
    return false;
  }
  if (group_count != kGroupCount) {
    reason = "damaged header: " + std::to_string(group_count) + " groups instead of 16";
    return false;
  }
  for (int g = 0; g < kGroupCount; ++g) {
    GroupEntry& e = layout.entries[g];
    std::memcpy(&e, image.data() + 16 + g * kGroupEntrySize, kGroupEntrySize);
    // offset stays within the image because each accepted group fits, so this subtraction cannot
    // wrap. For example, a 1000-byte image with header size 528 admits a first group of at most
    // 472 bytes.
    if (e.size > image.size() - offset) {
      reason = "damaged " + GroupLabel(g) + " group: " + std::to_string(e.size) +
               " bytes run past the end of the image";
      return false;
    }
    layout.groups[g] = image.subspan(offset, e.size);
    offset += e.size;
  }
  return true;
}

}  // namespace arbor
