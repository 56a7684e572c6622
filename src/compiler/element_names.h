// Names of the element ids that say what a program node is. One table serves
// the source builder, the dumper (these are its instruction names) and the
// compiler's diagnostics, so a name means the same thing everywhere.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace arbor {

// What a node with this id is. Mixed: one id that is both a command and a
// function (typically a property that a command sets and a function reads),
// or that serves several kinds.
enum class ElementRole : std::uint8_t {
  Command,
  Number,
  Text,
  Boolean,
  Icon,
  Map,
  Picture,
  Sprite,
  Sound,
  Music,
  Declaration,
  Parameter,
  Literal,
  Structure,
  Mixed,
};

struct ElementName {
  std::uint32_t id;
  const char* name;  // an identifier, unique in the table (also ignoring case)
  ElementRole role;
  const char* note;  // a few words on what it does
};

// Every named element id, sorted by id.
std::span<const ElementName> ElementNames();

// nullptr when the id has no name.
const ElementName* FindElementById(std::uint32_t id);

// Exact, case-sensitive match first; otherwise a case-insensitive match when
// exactly one name fits. nullptr when nothing fits.
const ElementName* FindElementByName(std::string_view name);

}  // namespace arbor
