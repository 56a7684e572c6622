// What the parser makes of a source file, before records are numbered and
// names resolved.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "startup/image.h"
#include "tools/source/lexer.h"

namespace arbor::source {

struct Position {
  int line = 0;
  int column = 0;
};

// A text in several languages: each part belongs to the language block that
// its tag names ("" for the first block).
struct TextParts {
  struct Part {
    std::string tag;
    std::vector<StringPiece> pieces;
    Position at;
  };
  std::vector<Part> parts;
};

// A use of a record of REAL, TEXT, BOOL or a media group: its content (when
// given) and its pinned index (when given).
struct RecordUse {
  Group group = Group::Real;
  bool has_content = false;
  double number = 0;
  std::uint8_t boolean = 0;
  TextParts text;
  std::int64_t pin = -1;
  Position at;
};

enum class DataSpec {
  Default,   // none given: -1 / -1
  Record,    // = VALUE [N]: a record of a value group
  Link,      // => :label: a LOCAL or PROGRAM root
  Explicit,  // data G:N
};

enum class RefSpec {
  None,
  Name,      // @name, or the bare name of a node in the program tree
  Explicit,  // @global:N, @local:N, @G:N
};

enum class NameSpec {
  Default,  // declarations: none; references: the target's name
  None,     // name none
  Record,   // a text record (content and/or pin)
  Index,    // name index N: a bare number, no record behind it
};

struct NodeAst {
  Position at;
  std::uint32_t element_id = 0;
  std::string literal;  // number literal sugar: its spelling

  NameSpec name_spec = NameSpec::Default;
  RecordUse name;
  std::int32_t name_index = -1;  // NameSpec::Index

  RefSpec ref_spec = RefSpec::None;
  std::string ref_name;
  std::uint32_t ref_group = 0;
  std::uint32_t ref_index = 0;

  DataSpec data_spec = DataSpec::Default;
  RecordUse data;
  std::string link;  // DataSpec::Link
  std::int32_t data_group = -1;
  std::int32_t data_index = -1;

  std::string label;  // roots of LOCAL and PROGRAM
  bool off = false;
  std::optional<std::uint32_t> flags;
  std::uint32_t editor = 0;

  std::vector<NodeAst> children;
};

struct LanguageAst {
  std::uint32_t id = 9;
  std::uint32_t code_page = 1252;
  Position at;
};

struct GroupAst {
  bool given = false;
  std::optional<std::uint32_t> count, extra1, extra2;
  std::uint32_t reserved[2] = {0, 0};
  std::optional<std::vector<std::uint8_t>> bytes;  // raw content
  Position at;
};

// A media record that the parser or builder packs: `icon` and `picture`
// lines (PICTURE, BACKGRND), `sprite` (SPRITE) and `map` (MAP, bytes filled
// by the builder). `bytes` is the whole record, header included.
struct MediaRecordAst {
  Group group = Group::Picture;
  std::int64_t pin = -1;
  std::vector<std::uint8_t> bytes;
  Position at;
};

// One cell of a `map` record as written: an icon by name (resolved by the
// builder against the global icon declarations) or by index.
struct MapCellAst {
  std::string name;        // empty when given by index
  std::int64_t index = -1;
  Position at;
};

// A `map` record. Its bytes are made by the builder once the icon names
// are known; `record` is its entry in media_records.
struct MapAst {
  std::size_t record = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<MapCellAst> cells;      // row 0 (bottom) first
  std::vector<std::uint32_t> values;  // CellValue of each cell, same order
};

// Everything that numbers records follows the order of the file, so
// records are kept in one list in the order they appear.
struct ProgramAst {
  bool scrambled = false;
  std::uint8_t format = 1;
  std::uint32_t tool_value = 2220;
  std::vector<LanguageAst> languages;
  std::array<GroupAst, kGroupCount> groups;
  std::array<std::vector<NodeAst>, 3> trees;  // GLOBAL, LOCAL, PROGRAM roots
  // Top-level text, number and boolean lines: the group the line names and
  // the value as written.
  std::vector<std::pair<Group, RecordUse>> loose_records;
  std::vector<MediaRecordAst> media_records;
  std::vector<MapAst> maps;
  // Order of appearance of every record use (indices into a flat walk) is
  // rebuilt by the builder from file positions.
};

}  // namespace arbor::source
