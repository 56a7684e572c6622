// Finding the program image in a file (a Windows executable with a program
// section, or a raw image) and checking its header and group table.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "startup/image.h"

namespace arbor {

inline constexpr char kProgramSectionName[] = ".lmbprg";

struct ImageLocation {
  std::size_t offset = 0;
  std::size_t size = 0;
};

// Locates the image inside a file's bytes. On failure returns false and sets
// `reason` (without the file name).
bool LocateImage(Bytes file, ImageLocation& where, std::string& reason);

// The checked header: group entries and the bytes of each group, all inside
// the image.
struct ImageLayout {
  std::array<GroupEntry, kGroupCount> entries{};
  std::array<Bytes, kGroupCount> groups{};
  std::uint32_t tool_value = 0;
  std::uint8_t format = 1;
  bool scrambled = false;  // "REL": texts are stored transformed

  Bytes GroupData(Group group) const { return groups[static_cast<int>(group)]; }
  const GroupEntry& Entry(Group group) const { return entries[static_cast<int>(group)]; }
};

// Checks the magic, the header and that every group lies inside the image.
bool ParseImageLayout(Bytes image, ImageLayout& layout, std::string& reason);

}  // namespace arbor
