/*
 * Parses a whole source text into a ProgramAst. Run lexes every line, keeps only lines that have
 * tokens, and hands each unindented line to TopLevel, which picks a handler by its first word.
 * Handlers for sections, maps and functions also consume the indented lines after them by
 * advancing a shared index into lines_. Every check reports through Fail, which stores line,
 * column and message in the caller's SourceError and returns false so that each caller stops at
 * once. Image, sound and music files are read through the given reader and packed into record
 * bytes during parsing.
 */
#include "tools/source/parser.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>

#include "compiler/element_names.h"
#include "graphics/tile_packer.h"
#include "graphics/map.h"
#include "tools/source/cell_fields.h"
#include "tools/source/suggest.h"
#include "tools/image_writer.h"
#include "tools/media_files.h"
#include "tools/music_records.h"
#include "tools/sound_records.h"
#include "startup/image_container.h"
#include "startup/locale.h"
#include "startup/node_table.h"
#include "startup/stack.h"

namespace arbor::source {

// Compares the word exactly against each group's label; on a miss `group` is left unchanged.
bool ParseGroupName(std::string_view word, int& group) {
  for (int g = 0; g < kGroupCount; ++g)
    if (GroupLabel(g) == word) {
      group = g;
      return true;
    }
  return false;
}

namespace {

// Every instruction name, for suggestions.
std::span<const std::string_view> InstructionNames() {
  // Built once on first use and reused for every later suggestion.
  static const std::vector<std::string_view> names = [] {
    std::vector<std::string_view> all;
    for (const ElementName& e : ElementNames()) all.emplace_back(e.name);
    return all;
  }();
  return names;
}

// Room a parse keeps below its deepest line, for the walks that follow.
constexpr std::size_t kSourceStackMargin = 1 << 20;

// Indices into program_.trees, also passed as the `tree` argument of Nodes, Node and Head.
constexpr int kGlobal = 0, kLocal = 1, kProgram = 2;

// Words that start an attribute; Head does not take them as the bare name after an instruction, so
// an attribute written right after an instruction is still read as an attribute.
bool IsKeyword(std::string_view w) {
  return w == "off" || w == "data" || w == "name" || w == "flags" || w == "editor";
}

// Accepts decimal or 0x/0X hexadecimal without a sign, and fails on trailing characters, overflow
// past 64 bits or empty text: "0x1F" gives 31 and "12ab" fails, while "0x" alone is read in base
// 10 and fails on the x.
bool ParseUnsigned(std::string_view text, std::uint64_t& out) {
  int base = 10;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), out, base);
  return ec == std::errc() && ptr == text.data() + text.size() && !text.empty();
}

// The magnitude is capped at 0xFFFFFFFF, so results run from -4294967295 to 4294967295; "-0x10"
// gives -16.
bool ParseSigned(std::string_view text, std::int64_t& out) {
  bool negative = !text.empty() && text[0] == '-';
  std::uint64_t magnitude;
  if (!ParseUnsigned(negative ? text.substr(1) : text, magnitude) || magnitude > 0xFFFFFFFFull)
    return false;
  out = negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
  return true;
}

// "inf" and "-inf" are matched by name; any other text must parse completely.
bool ParseDouble(std::string_view text, double& out) {
  if (text == "inf") return out = INFINITY, true;
  if (text == "-inf") return out = -INFINITY, true;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && ptr == text.data() + text.size();
}

// Whether a spelling can be written with the literal's digit nodes.
bool Spellable(std::string_view text) {
  for (char c : text)
    if (!std::isdigit(static_cast<unsigned char>(c)) && c != '-' && c != '.' && c != 'E' && c != 'e')
      return false;
  return !text.empty();
}

// One logical line: its tokens and where it is.
struct Line {
  // 1-based position in the whole text, still counting the blank and comment lines that Run drops.
  int number;
  LexedLine lexed;
};

class Parser {
 public:
  Parser(const SourceFileReader& read_file, ProgramAst& program, SourceError& error)
      : read_file_(read_file), program_(program), error_(error) {}

  bool Run(std::string_view text);

 private:
  // Cursor over one line's tokens.
  struct Cursor {
    const Line* line;
    // Moves forward only through Take; the pointed-to line must outlive the cursor.
    std::size_t i = 0;
    bool AtEnd() const { return i >= line->lexed.tokens.size(); }
    const Token* Peek(std::size_t ahead = 0) const {
      return i + ahead < line->lexed.tokens.size() ? &line->lexed.tokens[i + ahead] : nullptr;
    }
    bool IsSymbol(const char* s, std::size_t ahead = 0) const {
      const Token* t = Peek(ahead);
      return t && t->kind == TokenKind::Symbol && t->text == s;
    }
    bool IsWord(const char* s) const {
      const Token* t = Peek();
      return t && t->kind == TokenKind::Word && t->text == s;
    }
    // No bounds check; callers Peek or test AtEnd first.
    const Token& Take() { return line->lexed.tokens[i++]; }
    // Where the next token is, or just past the last one.
    int Column() const {
      const Token* t = Peek();
      if (t) return t->column;
      const auto& tokens = line->lexed.tokens;
      // Run keeps only lines with tokens, but the fallback still gives the column just past the
      // indent.
      return tokens.empty() ? line->lexed.indent + 1 : tokens.back().end_column;
    }
  };

  // Overwrites any earlier error and returns false so that callers can write return Fail(...).
  bool Fail(int line, int column, std::string message) {
    error_ = {line, column, std::move(message)};
    return false;
  }
  bool Fail(const Cursor& c, std::string message) { return Fail(c.line->number, c.Column(), std::move(message)); }
  // Succeeds only when the line is used up; otherwise it names the first leftover token, such as
  // "unexpected 'x' after the value".
  bool Expect(Cursor& c, const char* what) {
    return c.AtEnd() ? true : Fail(c, std::string("unexpected '") + c.Peek()->text + "' " + what);
  }

  bool TopLevel(std::size_t& i);
  bool Header(Cursor& c);
  bool Language(Cursor& c);
  bool GroupLine(Cursor& c);
  bool LooseRecord(Cursor& c, Group group);
  bool MediaRecord(Cursor& c, Group group);
  bool FileRecord(Cursor& c, Group group);
  bool FileOperand(Cursor& c, const Token*& path, std::vector<std::uint8_t>& file);
  bool MapRecord(Cursor& c, std::size_t& i);
  bool MapRow(Cursor& c, std::uint32_t width, std::vector<MapCellAst>& row);
  bool MapLegend(Cursor& c, std::map<std::string, MapCellAst>& legend);
  bool MapCellValue(Cursor& c, const MapAst& map, std::uint32_t& cell, std::uint32_t& value);
  bool MapIcon(Cursor& c, MapCellAst& cell);
  bool SpriteRecord(Cursor& c);
  bool Function(Cursor& c, std::size_t& i);
  bool Nodes(std::size_t& i, int parent_indent, int tree, std::vector<NodeAst>& out, int level = 1);
  bool Node(Cursor& c, int tree, NodeAst& node);
  bool Head(Cursor& c, int tree, NodeAst& node);
  bool Attribute(Cursor& c, NodeAst& node);
  bool Strings(Cursor& c, TextParts& text);
  bool Pin(Cursor& c, std::int64_t& pin);
  bool Value(Cursor& c, RecordUse& use);
  bool Integer(Cursor& c, std::uint64_t& out, const char* what);
  bool SignedInteger(Cursor& c, std::int64_t& out, const char* what);

  const SourceFileReader& read_file_;
  ProgramAst& program_;
  SourceError& error_;
  std::vector<Line> lines_;
};

bool Parser::Run(std::string_view text) {
  int number = 0;
  while (!text.empty() || number == 0) {
    std::size_t end = text.find('\n');
    std::string_view raw = text.substr(0, end);
    // With no newline left the rest is the final line; after a trailing newline the break below
    // ends the loop without adding an empty line.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    ++number;
    Line line{number, {}};
    std::string message;
    int column = 1;
    if (!LexLine(raw, line.lexed, message, column)) return Fail(number, column, message);
    // Blank and comment-only lines are dropped here, but numbering still counts them so messages
    // point at the real line.
    if (!line.lexed.tokens.empty()) lines_.push_back(std::move(line));
    if (text.empty()) break;
  }
  // TopLevel advances i past its own line and past every indented line it consumes, so the loop
  // has no increment of its own.
  for (std::size_t i = 0; i < lines_.size();)
    if (!TopLevel(i)) return false;
  return true;
}

bool Parser::TopLevel(std::size_t& i) {
  const Line& line = lines_[i];
  Cursor c{&line};
  // A section's indented lines are consumed by its handler, so an indented line reaching here
  // follows a statement that owns none, such as language.
  if (line.lexed.indent != 0) return Fail(c, "indented line outside a section");
  const Token& head = c.Take();
  // i moves past the head line before dispatch so that handlers reading indented lines start at
  // the next line.
  ++i;
  if (head.kind != TokenKind::Word) return Fail(line.number, head.column, "expected a section or declaration");
  const std::string& w = head.text;
  if (w == "image") return Header(c);
  if (w == "language") return Language(c);
  if (w == "group") return GroupLine(c);
  if (w == "text") return LooseRecord(c, Group::Text);
  if (w == "number") return LooseRecord(c, Group::Real);
  if (w == "boolean") return LooseRecord(c, Group::Bool);
  if (w == "icon") return MediaRecord(c, Group::Picture);
  if (w == "picture") return MediaRecord(c, Group::Backgrnd);
  if (w == "sound") return FileRecord(c, Group::Sound);
  if (w == "music") return FileRecord(c, Group::Music);
  if (w == "map") return MapRecord(c, i);
  if (w == "sprite") return SpriteRecord(c);
  if (w == "function") return Function(c, i);
  // global, local and program open the three trees; any other word is unknown and gets a spelling
  // suggestion from the statement list.
  int tree = w == "global" ? kGlobal : w == "local" ? kLocal : w == "program" ? kProgram : -1;
  if (tree < 0) {
    static constexpr std::string_view kStatements[] = {"language", "image", "group",   "text",     "number",
                                                       "boolean",  "icon",  "picture", "map",      "sprite",
                                                       "sound",    "music",    "function", "global", "local", "program"};
    return Fail(line.number, head.column, "unknown statement '" + w + "'" + DidYouMean(w, kStatements));
  }
  // A section name stands alone on its line; its nodes are the indented lines that follow.
  if (!Expect(c, "after the section name")) return false;
  return Nodes(i, 0, tree, program_.trees[tree]);
}

bool Parser::Header(Cursor& c) {
  // The ZID or REL word is optional and comes first; REL sets scrambled and ZID clears it.
  if (c.IsWord("ZID") || c.IsWord("REL")) program_.scrambled = c.Take().text == "REL";
  // tool and format may come in any order and may repeat, the last value winning.
  while (!c.AtEnd()) {
    std::uint64_t value;
    if (c.IsWord("tool")) {
      c.Take();
      if (!Integer(c, value, "tool value") || value > 0xFFFFFFFF) return Fail(c, "tool value out of range");
      program_.tool_value = static_cast<std::uint32_t>(value);
    } else if (c.IsWord("format")) {
      c.Take();
      if (!Integer(c, value, "format byte") || value > 255) return Fail(c, "format byte out of range");
      program_.format = static_cast<std::uint8_t>(value);
    } else {
      return Fail(c, "expected ZID, REL, tool or format");
    }
  }
  return true;
}

bool Parser::Language(Cursor& c) {
  LanguageAst language;
  language.at = {c.line->number, c.Column()};
  const Token* t = c.Peek();
  if (!t) return Fail(c, "language needs a code (en, cs) or a primary language id");
  // A word is looked up as a language code and a number is taken as the id itself; any other
  // token, or an unknown code, ends as "unknown language".
  std::optional<std::uint32_t> id = t->kind == TokenKind::Word ? PrimaryIdOfCode(t->text) : std::nullopt;
  if (t->kind == TokenKind::Number) {
    std::uint64_t value;
    if (!ParseUnsigned(t->text, value) || value > 0xFFFFFFFF) return Fail(c, "language id out of range");
    id = static_cast<std::uint32_t>(value);
  }
  if (!id) return Fail(c, "unknown language '" + t->text + "'");
  c.Take();
  language.id = *id;
  int row = FindLanguageRow(*id);
  // Unless codepage follows, the code page comes from the base language table row for the id, or
  // is 1252 when the id has no row.
  language.code_page = row >= 0 ? BaseLanguageTable()[row].code_page : 1252;
  if (c.IsWord("codepage")) {
    c.Take();
    std::uint64_t cp;
    if (!Integer(c, cp, "code page") || cp > 0xFFFFFFFF) return Fail(c, "code page out of range");
    language.code_page = static_cast<std::uint32_t>(cp);
  }
  program_.languages.push_back(language);
  return Expect(c, "after the language");
}

bool Parser::GroupLine(Cursor& c) {
  int g = -1;
  const Token* t = c.Peek();
  if (!t || t->kind != TokenKind::Word || !ParseGroupName(t->text, g)) return Fail(c, "expected a group name such as REAL or PICTURE");
  c.Take();
  // Groups are indexed by number, so a second group line for the same group updates the same
  // entry.
  GroupAst& group = program_.groups[g];
  group.given = true;
  // Taken after the name is consumed, so it points at the first setting or just past the name.
  group.at = {c.line->number, c.Column()};
  while (!c.AtEnd()) {
    const Token& key = c.Take();
    std::uint64_t value = 0;
    // Each setting is a key followed by its operands; settings may repeat, later values
    // overwriting earlier ones.
    if (key.text == "count" || key.text == "extra1" || key.text == "extra2" || key.text == "reserved") {
      if (!Integer(c, value, key.text.c_str()) || value > 0xFFFFFFFF) return Fail(c, key.text + " out of range");
      auto v = static_cast<std::uint32_t>(value);
      if (key.text == "count") group.count = v;
      else if (key.text == "extra1") group.extra1 = v;
      else if (key.text == "extra2") group.extra2 = v;
      else {
        // reserved takes two numbers in a row, one for each reserved word.
        group.reserved[0] = v;
        if (!Integer(c, value, "second reserved word") || value > 0xFFFFFFFF) return Fail(c, "reserved word out of range");
        group.reserved[1] = static_cast<std::uint32_t>(value);
      }
    } else if (key.text == "file") {
      const Token* path = c.Peek();
      if (!path || path->kind != TokenKind::String) return Fail(c, "file needs a quoted path");
      std::vector<std::uint8_t> bytes;
      std::string message;
      // A reader that tests false fails the same way as an unreadable file.
      if (!read_file_ || !read_file_(path->text, bytes, message)) return Fail(c, "cannot read '" + path->text + "': " + message);
      c.Take();
      // file and hex both replace the group's bytes, so whichever comes last wins.
      group.bytes = std::move(bytes);
    } else if (key.text == "hex") {
      const Token* data = c.Peek();
      if (!data || data->kind != TokenKind::String) return Fail(c, "hex needs a quoted string of hexadecimal digits");
      std::vector<std::uint8_t> bytes;
      const std::string& h = data->text;
      // Reads two digits per step while k < size; an odd count fails on the last lone digit.
      // "0AFF" gives bytes 0A FF, and an empty string gives no bytes.
      for (std::size_t k = 0; k + 1 < h.size() + 1; k += 2) {
        if (k + 1 >= h.size()) return Fail(c, "hex data has an odd number of digits");
        std::uint64_t byte;
        // Each pair gets a 0x prefix so that ParseUnsigned reads it in base 16.
        if (!ParseUnsigned("0x" + h.substr(k, 2), byte)) return Fail(c, "hex data holds a character that is not a hexadecimal digit");
        bytes.push_back(static_cast<std::uint8_t>(byte));
      }
      c.Take();
      group.bytes = std::move(bytes);
    } else {
      static constexpr std::string_view kSettings[] = {"count", "extra1", "extra2", "reserved", "file", "hex"};
      return Fail(c.line->number, key.column,
                  "unknown group setting '" + key.text + "'" + DidYouMean(key.text, kSettings));
    }
  }
  return true;
}

bool Parser::LooseRecord(Cursor& c, Group group) {
  RecordUse use;
  use.group = group;
  use.at = {c.line->number, c.Column()};
  if (c.IsSymbol("[") && !Pin(c, use.pin)) return false;
  if (c.AtEnd()) return Fail(c, "expected the record's value");
  // Value sets use.group from the value's own kind, while the stored entry keeps the statement's
  // group.
  if (!Value(c, use)) return false;
  // The pin may come before or after the value; the second [ is read as a pin only while pin is
  // still negative, so after an earlier pin the [ is left for Expect to reject.
  if (c.IsSymbol("[") && use.pin < 0 && !Pin(c, use.pin)) return false;
  program_.loose_records.push_back({group, std::move(use)});
  return Expect(c, "after the value");
}

// `file "PATH"` of a media record: the file's bytes, read beside the
// source; `path` is left on the path's token (the caller takes it).
bool Parser::FileOperand(Cursor& c, const Token*& path, std::vector<std::uint8_t>& file) {
  // Called only when the cursor is on the word file.
  c.Take();  // file
  path = c.Peek();
  if (!path || path->kind != TokenKind::String) return Fail(c, "file needs a quoted path");
  std::string message;
  if (!read_file_ || !read_file_(path->text, file, message))
    return Fail(c.line->number, path->column, "cannot read '" + path->text + "': " + message);
  return true;
}

// An icon or picture from a PNG or BMP file, packed into its record here
// so that the builder only numbers it.
bool Parser::MediaRecord(Cursor& c, Group group) {
  MediaRecordAst record;
  record.group = group;
  record.at = {c.line->number, c.Column()};
  if (c.IsSymbol("[") && !Pin(c, record.pin)) return false;
  if (!c.IsWord("file")) return Fail(c, "expected file \"PATH\"");
  const Token* path = nullptr;
  std::vector<std::uint8_t> file;
  if (!FileOperand(c, path, file)) return false;
  // Saved so that later errors point at the path rather than at the end of the line.
  Position path_at{c.line->number, path->column};
  std::string message;
  IndexedImage image;
  if (!ReadImageFileForSource(file, image, message))
    return Fail(path_at.line, path_at.column, "'" + path->text + "': " + message);
  // The Picture group, written as icon, must be exactly 32 x 32; the Backgrnd group, written as
  // picture, takes any size.
  const bool icon = group == Group::Picture;
  if (icon && (image.width != 32 || image.height != 32))
    return Fail(path_at.line, path_at.column, "'" + path->text + "' is " + std::to_string(image.width) + " x " +
                                                  std::to_string(image.height) + " pixels; an icon is 32 x 32");
  c.Take();
  // The pixels are tile-packed with the image width as the row length.
  std::vector<std::uint8_t> packed = TilePack(image.pixels, static_cast<std::size_t>(image.width));
  // Pictures start with width and height, icons do not; both then hold the packed size followed by
  // the packed bytes.
  if (!icon) {
    PutU32(record.bytes, static_cast<std::uint32_t>(image.width));
    PutU32(record.bytes, static_cast<std::uint32_t>(image.height));
  }
  PutU32(record.bytes, static_cast<std::uint32_t>(packed.size()));
  record.bytes.insert(record.bytes.end(), packed.begin(), packed.end());
  program_.media_records.push_back(std::move(record));
  return Expect(c, "after the file");
}

// A sound from a WAV file, or music from a MIDI file, read as the player
// reads one; without a file, the empty value (for one the program makes).
bool Parser::FileRecord(Cursor& c, Group group) {
  MediaRecordAst record;
  record.group = group;
  record.at = {c.line->number, c.Column()};
  const bool sound = group == Group::Sound;
  if (c.IsSymbol("[") && !Pin(c, record.pin)) return false;
  // With nothing after the optional pin, the record holds the empty sound or music value.
  if (c.AtEnd()) {
    record.bytes = sound ? EmptySoundRecord() : EmptyMusicRecord();
    program_.media_records.push_back(std::move(record));
    return true;
  }
  if (!c.IsWord("file"))
    return Fail(c, std::string("expected file \"PATH\" or nothing (the empty ") + (sound ? "sound)" : "music)"));
  const Token* path = nullptr;
  std::vector<std::uint8_t> file;
  if (!FileOperand(c, path, file)) return false;
  Position path_at{c.line->number, path->column};
  std::string message;
  // Only the converter for the statement's own kind is tried, and its message is reported at the
  // path.
  if (!(sound ? SoundRecordFromWav(file, record.bytes, message) : MusicRecordFromFile(file, record.bytes, message)))
    return Fail(path_at.line, path_at.column, "'" + path->text + "': " + message);
  // The path is taken only after conversion succeeds, so Expect then checks what follows it.
  c.Take();
  program_.media_records.push_back(std::move(record));
  return Expect(c, "after the file");
}

// A map: its size, then indented lines: `row`s of icons top row first,
// `icons` legends of short keys, and `cell X Y` for the cells whose value
// is not 0. Icon names are resolved by the builder.
bool Parser::MapRecord(Cursor& c, std::size_t& i) {
  MediaRecordAst record;
  record.group = Group::Map;
  record.at = {c.line->number, c.Column()};
  if (c.IsSymbol("[") && !Pin(c, record.pin)) return false;
  MapAst map;
  // width and height may come in either order, each from 1 to kMaxMapCells; a repeated key
  // overwrites its earlier value.
  while (!c.AtEnd()) {
    const Token* key = c.Peek();
    if (!c.IsWord("width") && !c.IsWord("height")) return Fail(c, "expected width N or height N");
    c.Take();
    std::uint64_t value;
    if (!Integer(c, value, key->text.c_str())) return false;
    if (value < 1 || value > static_cast<std::uint64_t>(kMaxMapCells))
      return Fail(c.line->number, key->column, "a map's " + key->text + " is 1 to " + std::to_string(kMaxMapCells));
    (key->text == "width" ? map.width : map.height) = static_cast<std::uint32_t>(value);
  }
  if (map.width == 0 || map.height == 0) return Fail(c, "a map needs its width N and height N");
  // Multiplied in 64 bits so that large sizes cannot wrap: width 1000 and height 1000 give 1000000
  // before the comparison.
  if (std::uint64_t{map.width} * map.height > static_cast<std::uint64_t>(kMaxMapCells))
    return Fail(record.at.line, record.at.column, "a map holds at most " + std::to_string(kMaxMapCells) + " cells");

  std::map<std::string, MapCellAst> legend;
  std::vector<std::vector<MapCellAst>> rows;  // top row first, as written
  std::map<std::uint32_t, std::uint32_t> values;  // by cell, for the cells given
  // Each following indented line belongs to the map, in any mix of row, icons and cell lines; the
  // first unindented line ends the map and i stays on it for TopLevel.
  for (; i < lines_.size() && lines_[i].lexed.indent > 0; ++i) {
    Cursor line{&lines_[i]};
    const Token& head = line.Take();
    if (head.kind == TokenKind::Word && head.text == "row") {
      // Checked before a row is added, so the error points at the first extra row.
      if (rows.size() == map.height)
        return Fail(line.line->number, head.column, "the map is " + std::to_string(map.height) + " rows high; this row is one too many");
      rows.emplace_back();
      if (!MapRow(line, map.width, rows.back())) return false;
    } else if (head.kind == TokenKind::Word && head.text == "icons") {
      if (!MapLegend(line, legend)) return false;
    } else if (head.kind == TokenKind::Word && head.text == "cell") {
      std::uint32_t cell = 0, value = 0;
      if (!MapCellValue(line, map, cell, value)) return false;
      // A cell given twice is rejected even when both values are equal.
      if (!values.emplace(cell, value).second)
        return Fail(line.line->number, head.column, "this cell is given twice");
    } else {
      return Fail(line.line->number, head.column, "expected row, icons or cell in a map");
    }
  }
  // Rows are counted only at the end because icons and cell lines may sit between them.
  if (rows.size() != map.height)
    return Fail(record.at.line, record.at.column, "the map is " + std::to_string(map.height) + " rows high but has " +
                                                      std::to_string(rows.size()) + (rows.size() == 1 ? " row" : " rows"));
  // Legend keys are known only now: a row may come before its legend.
  map.cells.reserve(std::size_t{map.width} * map.height);
  // Rows are walked bottom first, so the cell index y*width+x counts y from the bottom as cell X Y
  // does: with three rows of width 2, the bottom row fills cells 0 and 1 and the top row cells 4
  // and 5.
  for (std::size_t r = rows.size(); r-- > 0;)
    for (MapCellAst& cell : rows[r]) {
      // Only cells written by name (index still negative) are looked up; a name with no legend
      // entry is kept as written for the builder to resolve.
      auto key = cell.index < 0 ? legend.find(cell.name) : legend.end();
      map.cells.push_back(key != legend.end() ? key->second : std::move(cell));
    }
  // Cells not named by a cell line get value 0.
  map.values.assign(map.cells.size(), 0);
  for (auto [cell, value] : values) map.values[cell] = value;
  // The index is taken before the push, so map.record names this record's slot in media_records.
  map.record = program_.media_records.size();
  program_.media_records.push_back(std::move(record));
  program_.maps.push_back(std::move(map));
  return true;
}

// One icon of a row or legend: a name (word or string) or an index.
bool Parser::MapIcon(Cursor& c, MapCellAst& cell) {
  const Token* t = c.Peek();
  // Words and strings are names; a Number is an index from 0 to 4294967295.
  if (!t || t->kind == TokenKind::Symbol) return Fail(c, "expected an icon's name or index");
  cell.at = {c.line->number, t->column};
  if (t->kind == TokenKind::Number) {
    std::uint64_t index;
    if (!ParseUnsigned(t->text, index) || index > 0xFFFFFFFF) return Fail(c, "an icon index is 0 to 4294967295");
    cell.index = static_cast<std::int64_t>(index);
  } else {
    cell.name = t->text;
  }
  c.Take();
  return true;
}

bool Parser::MapRow(Cursor& c, std::uint32_t width, std::vector<MapCellAst>& row) {
  while (!c.AtEnd()) {
    // Checked before an icon is added, so a long row fails at its first extra icon and a short row
    // fails after the loop; each row holds exactly width icons.
    if (row.size() == width)
      return Fail(c, "this row has more than " + std::to_string(width) + " cells; the map is " +
                         std::to_string(width) + " wide");
    row.emplace_back();
    if (!MapIcon(c, row.back())) return false;
  }
  if (row.size() < width)
    return Fail(c, "this row has " + std::to_string(row.size()) + " cells; the map is " + std::to_string(width) +
                       " wide");
  return true;
}

bool Parser::MapLegend(Cursor& c, std::map<std::string, MapCellAst>& legend) {
  if (c.AtEnd()) return Fail(c, "icons needs KEY=ICON entries");
  while (!c.AtEnd()) {
    const Token* key = c.Peek();
    // A key must be a word followed directly by '='; keys are shared by all icons lines of the
    // map.
    if (key->kind != TokenKind::Word || !c.IsSymbol("=", 1)) return Fail(c, "expected KEY=ICON");
    c.Take();
    c.Take();
    MapCellAst icon;
    if (!MapIcon(c, icon)) return false;
    if (!legend.emplace(key->text, std::move(icon)).second)
      return Fail(c.line->number, key->column, "the key '" + key->text + "' is given twice");
  }
  return true;
}

// `cell X Y [n1 N] [n2 N] [n3 N] [f1] ... [f5]`: x from the left, y from the
// bottom, as programs count cells.
bool Parser::MapCellValue(Cursor& c, const MapAst& map, std::uint32_t& cell, std::uint32_t& value) {
  std::uint64_t x, y;
  // Kept so that a range error points at x.
  const int at = c.Column();
  if (!Integer(c, x, "cell's x") || !Integer(c, y, "cell's y")) return false;
  if (x >= map.width || y >= map.height)
    return Fail(c.line->number, at, "cell " + std::to_string(x) + " " + std::to_string(y) + " is outside the " +
                                        std::to_string(map.width) + " x " + std::to_string(map.height) + " map");
  // For example cell 2 1 on a 5-wide map is cell 1*5+2 = 7.
  cell = static_cast<std::uint32_t>(y * map.width + x);
  std::uint32_t given = 0;
  while (!c.AtEnd()) {
    const Token& key = c.Take();
    const source::NamedCellField* field = nullptr;
    for (const source::NamedCellField& f : source::kNamedCellFields)
      if (key.kind == TokenKind::Word && key.text == f.name) field = &f;
    if (!field) return Fail(c.line->number, key.column, "expected n1, n2, n3 or f1 to f5");
    // One bit per field, by its position in kNamedCellFields, so each field may appear once per
    // cell line.
    const std::uint32_t bit = 1u << (field - source::kNamedCellFields.data());
    if (given & bit) return Fail(c.line->number, key.column, key.text + " is given twice");
    given |= bit;
    // A flag sets its field to 1; a numbered field reads N and checks it against the field's
    // largest value.
    std::uint64_t number = 1;
    if (!field->IsFlag()) {
      const int number_at = c.Column();
      if (!Integer(c, number, "cell number")) return false;
      if (number > field->Largest())
        return Fail(c.line->number, number_at,
                    "cell number " + key.text.substr(1) + " is 0 to " + std::to_string(field->Largest()));
    }
    // Fields are merged into one value that starts at 0.
    value = WithCellField(value, field->field, static_cast<std::uint32_t>(number));
  }
  return true;
}

// A sprite from one PNG or BMP sheet: phases left to right, directions top
// to bottom, every picture the same size.
bool Parser::SpriteRecord(Cursor& c) {
  MediaRecordAst record;
  record.group = Group::Sprite;
  record.at = {c.line->number, c.Column()};
  if (c.IsSymbol("[") && !Pin(c, record.pin)) return false;
  // Values used for settings that are not given.
  std::uint64_t phases = 1, directions = 1, standing = 1, delay = 55;
  std::int64_t level = 1000;
  double steps = 8;
  const Token* path = nullptr;
  while (!c.AtEnd()) {
    const Token& key = c.Take();
    const std::string& k = key.text;
    // Reads a number for the current setting and checks it against low..high, reporting at the
    // setting's word.
    auto count = [&](std::uint64_t& out, std::uint64_t low, std::uint64_t high) {
      if (!Integer(c, out, k.c_str())) return false;
      return out >= low && out <= high ? true
                                       : Fail(c.line->number, key.column, k + " is " + std::to_string(low) + " to " +
                                                                              std::to_string(high));
    };
    if (key.kind != TokenKind::Word) return Fail(c.line->number, key.column, "unexpected '" + k + "'");
    if (k == "phases" || k == "directions") {
      if (!count(k == "phases" ? phases : directions, 1, 0x7FFFFFFF)) return false;
    } else if (k == "standing") {
      if (!count(standing, 0, 0xFFFFFFFF)) return false;
    } else if (k == "delay") {
      if (!count(delay, 0, 0xFFFFFFFF)) return false;
    } else if (k == "level") {
      if (!SignedInteger(c, level, "level")) return false;
      // level is read signed and must fit in 32 signed bits.
      if (level < INT32_MIN || level > INT32_MAX) return Fail(c.line->number, key.column, "level is a 32-bit signed number");
    } else if (k == "steps") {
      const Token* t = c.Peek();
      // steps needs a Number token; inf and nan lex as words, and -inf parses but fails the
      // isfinite test.
      if (!t || t->kind != TokenKind::Number || !ParseDouble(t->text, steps) || !std::isfinite(steps))
        return Fail(c, "expected a number of steps per tile");
      c.Take();
    } else if (k == "file") {
      path = c.Peek();
      if (!path || path->kind != TokenKind::String) return Fail(c, "file needs a quoted path");
      c.Take();
    } else {
      static constexpr std::string_view kSettings[] = {"file",  "phases", "directions", "standing",
                                                       "delay", "level",  "steps"};
      return Fail(c.line->number, key.column, "unknown sprite setting '" + k + "'" + DidYouMean(k, kSettings));
    }
  }
  // The file is read only after every setting, since splitting the sheet needs phases and
  // directions.
  if (!path) return Fail(c, "a sprite needs file \"PATH\"");
  const int line = c.line->number, column = path->column;
  std::vector<std::uint8_t> file;
  std::string message;
  if (!read_file_ || !read_file_(path->text, file, message))
    return Fail(line, column, "cannot read '" + path->text + "': " + message);
  IndexedImage sheet;
  if (!ReadImageFileForSource(file, sheet, message)) return Fail(line, column, "'" + path->text + "': " + message);
  const std::string size = std::to_string(sheet.width) + " x " + std::to_string(sheet.height);
  // For example, a 96 x 64 sheet with phases 3 and directions 2 splits into 32 x 32 pictures,
  // while a sheet 100 pixels wide with phases 3 fails.
  if (sheet.width % static_cast<std::int64_t>(phases) != 0 || sheet.height % static_cast<std::int64_t>(directions) != 0)
    return Fail(line, column, "'" + path->text + "' is " + size + " pixels, which does not split into " +
                                  std::to_string(phases) + " phases across and " + std::to_string(directions) +
                                  " directions down");
  const auto width = static_cast<std::uint32_t>(sheet.width / static_cast<std::int64_t>(phases));
  const auto height = static_cast<std::uint32_t>(sheet.height / static_cast<std::int64_t>(directions));
  if (width > 0xFFFF || height > 0xFFFF)
    return Fail(line, column, "a sprite's pictures are at most 65535 pixels wide and high");
  SpriteRecordHeader header;
  header.phases = static_cast<std::uint32_t>(phases);
  header.directions = static_cast<std::uint32_t>(directions);
  header.standing = static_cast<std::uint32_t>(standing);
  header.width = static_cast<std::uint16_t>(width);
  header.height = static_cast<std::uint16_t>(height);
  header.delay = static_cast<std::uint32_t>(delay);
  // A negative level keeps its bit pattern: -1 becomes 0xFFFFFFFF.
  header.level = static_cast<std::uint32_t>(level);
  header.steps_per_tile = steps;
  header.Write(record.bytes);
  const int across = static_cast<int>(phases), down = static_cast<int>(directions);
  // After the header, pictures follow direction by direction and, within each, phase by phase,
  // each as its packed size and then its packed bytes.
  for (int d = 0; d < down; ++d)
    for (int p = 0; p < across; ++p) {
      std::vector<std::uint8_t> packed = TilePack(SheetCell(sheet, across, down, p, d), width);
      PutU32(record.bytes, static_cast<std::uint32_t>(packed.size()));
      record.bytes.insert(record.bytes.end(), packed.begin(), packed.end());
    }
  program_.media_records.push_back(std::move(record));
  return true;
}

// Makes three function-element nodes that share the function's label: a global declaration
// carrying the name and linking to the label, a local declaration that links to the label and
// holds the declarations, and a program-tree body that holds the statements after do.
bool Parser::Function(Cursor& c, std::size_t& i) {
  const Token* name = c.Peek();
  if (!name || (name->kind != TokenKind::Word && name->kind != TokenKind::String)) return Fail(c, "function needs a name");
  Position at{c.line->number, name->column};
  NodeAst global, local, body;
  global.at = local.at = body.at = at;
  global.element_id = local.element_id = body.element_id = element::kFunction;
  global.name_spec = NameSpec::Record;
  global.name.group = Group::Text;
  global.name.at = at;
  // The name may be a bare word or one or more tagged strings; the label is the first name token's
  // text.
  if (!Strings(c, global.name.text)) return false;
  global.name.has_content = true;
  std::string label = name->text;
  // A trailing local keeps the function out of the global tree.
  bool is_local = c.IsWord("local");
  if (is_local) c.Take();
  if (!Expect(c, "after the function's name")) return false;
  global.data_spec = DataSpec::Link;
  global.link = local.label = body.label = label;
  local.data_spec = DataSpec::Link;
  local.link = label;

  // Declarations up to `do`, then the body.
  int indent = i < lines_.size() ? lines_[i].lexed.indent : 0;
  // The first indented line sets the declaration indent; with no indented line the function has
  // neither declarations nor a body.
  if (indent > 0) {
    std::vector<NodeAst> declarations;
    std::size_t start = i;
    // Stops at a line at exactly that indent holding only do, or at the first shallower line;
    // deeper lines are children of declarations.
    while (i < lines_.size() && lines_[i].lexed.indent >= indent) {
      const Line& l = lines_[i];
      if (l.lexed.indent == indent && l.lexed.tokens.size() == 1 && l.lexed.tokens[0].kind == TokenKind::Word &&
          l.lexed.tokens[0].text == "do")
        break;
      ++i;
    }
    std::size_t end = i;
    // Parse the declarations with the lines before `do` only.
    std::vector<Line> saved(lines_.begin() + static_cast<std::ptrdiff_t>(end), lines_.end());
    lines_.resize(end);
    std::size_t k = start;
    // A parent indent one less than the declaration indent makes the lines at that indent roots;
    // level 2 because the function node is level 1.
    bool ok = Nodes(k, indent - 1, kLocal, local.children, 2);
    lines_.insert(lines_.end(), saved.begin(), saved.end());
    if (!ok) return false;
    // Without a do line the scan stopped on a shallower line and there is no body.
    if (i < lines_.size() && lines_[i].lexed.indent == indent) {
      ++i;  // do
      if (!Nodes(i, indent, kProgram, body.children, 2)) return false;
      // Nodes stops at a line no deeper than do; such a line that is still indented, like a second
      // line at do's indent, cannot belong to the function.
      if (i < lines_.size() && lines_[i].lexed.indent > 0) {
        Cursor bad{&lines_[i]};
        return Fail(bad, "nothing may follow a function's body");
      }
    }
  }
  // A local function's local root takes the name record, and the global declaration is dropped.
  if (is_local) {
    // Without a global declaration, the local root carries the name.
    local.name_spec = NameSpec::Record;
    local.name = global.name;
  } else {
    program_.trees[kGlobal].push_back(std::move(global));
  }
  program_.trees[kLocal].push_back(std::move(local));
  program_.trees[kProgram].push_back(std::move(body));
  return true;
}

// The lines indented deeper than `parent_indent`, as a forest of nodes at
// `level` of their tree.
bool Parser::Nodes(std::size_t& i, int parent_indent, int tree, std::vector<NodeAst>& out, int level) {
  // No line deeper than the parent means no children, which is not an error.
  if (i >= lines_.size() || lines_[i].lexed.indent <= parent_indent) return true;
  // The first child's indent fixes the sibling indent: with the parent at 0 and children at 4, a
  // later line at 2 matches neither and fails.
  const int indent = lines_[i].lexed.indent;
  while (i < lines_.size() && lines_[i].lexed.indent > parent_indent) {
    const Line& line = lines_[i];
    Cursor c{&line};
    if (line.lexed.indent != indent) return Fail(c, "this line's indent matches no enclosing line");
    // level is 1 for a section's roots and 2 inside functions, and may not pass kMaxNesting.
    if (level > kMaxNesting) return Fail(c, TooDeep(level));
    // The builder and the dumper walk the same depth again later.
    if (StackRoom() < kSourceStackMargin) return Fail(c, "nesting too deep for the stack");
    NodeAst node;
    if (!Node(c, tree, node)) return false;
    // i moves past this line before its children are read, which are the following deeper lines.
    ++i;
    if (!Nodes(i, indent, tree, node.children, level + 1)) return false;
    // A number literal's digits become nodes one level further down.
    if (level == kMaxNesting && !node.literal.empty() && node.children.empty())
      return Fail(node.at.line, node.at.column, TooDeep(level + 1));
    out.push_back(std::move(node));
  }
  return true;
}

bool Parser::Node(Cursor& c, int tree, NodeAst& node) {
  // Set to the column of the head token.
  node.at = {c.line->number, c.Column()};
  if (!Head(c, tree, node)) return false;
  while (!c.AtEnd())
    if (!Attribute(c, node)) return false;
  return true;
}

bool Parser::Head(Cursor& c, int tree, NodeAst& node) {
  // Node is only called on a line whose tokens start here, so Peek is not null.
  const Token& head = *c.Peek();
  if (head.kind == TokenKind::Number) {
    // Hexadecimal, -inf and other spellings the lexer accepts as numbers are rejected here.
    if (!Spellable(head.text)) return Fail(c, "a number literal is written with digits, '-', '.' and 'E'");
    node.element_id = element::kNumberLiteral;
    node.literal = head.text;
    c.Take();
    return true;
  }
  if (head.kind == TokenKind::String) {
    node.element_id = element::kTextLiteral;
    node.name_spec = NameSpec::Record;
    node.name.group = Group::Text;
    node.name.at = {c.line->number, head.column};
    node.name.has_content = true;
    if (!Strings(c, node.name.text)) return false;
    // A text literal may carry a pin right after its strings.
    return !c.IsSymbol("[") || Pin(c, node.name.pin);
  }
  if (head.kind != TokenKind::Word) return Fail(c, "expected an instruction name");
  c.Take();
  // id:N names an element by number instead of by name.
  if (head.text == "id" && c.IsSymbol(":")) {
    c.Take();
    std::uint64_t id;
    if (!Integer(c, id, "element id") || id > 0xFFFFFFFF) return Fail(c, "element id out of range");
    node.element_id = static_cast<std::uint32_t>(id);
  } else {
    const ElementName* element = FindElementByName(head.text);
    if (!element)
      return Fail(c.line->number, head.column,
                  "unknown instruction '" + head.text + "'" + DidYouMean(head.text, InstructionNames()));
    node.element_id = element->id;
  }
  // The bare name after the instruction: the node's own name in the
  // declaration trees, the declaration it refers to in the program tree.
  const Token* next = c.Peek();
  if (next && next->kind == TokenKind::Word && !IsKeyword(next->text)) {
    if (tree == kProgram) {
      node.ref_spec = RefSpec::Name;
      node.ref_name = c.Take().text;
    } else {
      node.name_spec = NameSpec::Record;
      node.name.group = Group::Text;
      node.name.at = {c.line->number, next->column};
      node.name.has_content = true;
      // A bare word name becomes one untagged text part holding just the word.
      node.name.text.parts.push_back({"", {{false, c.Take().text}}, node.name.at});
      if (c.IsSymbol("[") && !Pin(c, node.name.pin)) return false;
    }
  } else if (next && next->kind == TokenKind::String && tree != kProgram) {
    // Only the declaration trees take a string name, possibly tagged translations, with an
    // optional pin; in the program tree the string is left for Attribute, which rejects it.
    node.name_spec = NameSpec::Record;
    node.name.group = Group::Text;
    node.name.at = {c.line->number, next->column};
    node.name.has_content = true;
    if (!Strings(c, node.name.text)) return false;
    if (c.IsSymbol("[") && !Pin(c, node.name.pin)) return false;
  }
  return true;
}

bool Parser::Attribute(Cursor& c, NodeAst& node) {
  const Token& t = c.Take();
  auto at = [&] { return Position{c.line->number, t.column}; };
  if (t.kind == TokenKind::Symbol && t.text == "=") {
    node.data_spec = DataSpec::Record;
    node.data.at = {c.line->number, c.Column()};
    // A pin right after = gives the data record no content.
    if (c.IsSymbol("[")) return Pin(c, node.data.pin);
    if (c.AtEnd()) return Fail(c, "expected a value after '='");
    if (!Value(c, node.data)) return false;
    return !c.IsSymbol("[") || Pin(c, node.data.pin);
  }
  if (t.kind == TokenKind::Symbol && t.text == "=>") {
    // => must be followed by ':' and a word, the label being linked to.
    if (!c.IsSymbol(":") || !c.Peek(1) || c.Peek(1)->kind != TokenKind::Word) return Fail(c, "'=>' needs a :label");
    c.Take();
    node.data_spec = DataSpec::Link;
    node.link = c.Take().text;
    return true;
  }
  if (t.kind == TokenKind::Symbol && t.text == ":") {
    const Token* label = c.Peek();
    // A label may be a word or a number token.
    if (!label || (label->kind != TokenKind::Word && label->kind != TokenKind::Number)) return Fail(c, "':' needs a label");
    node.label = c.Take().text;
    return true;
  }
  if (t.kind == TokenKind::Symbol && t.text == "@") {
    const Token* target = c.Peek();
    if (!target) return Fail(c, "'@' needs a name or group:index");
    // In group:index form, global and local stand for groups 2 and 3, a number is the group
    // itself, and anything else must be a group name; otherwise @ takes a bare word as a name
    // reference.
    if (c.IsSymbol(":", 1)) {
      int group = -1;
      std::uint64_t number;
      if (target->text == "global") group = 2;
      else if (target->text == "local") group = 3;
      else if (ParseUnsigned(target->text, number) && number <= 0xFFFFFFFF) group = static_cast<int>(number);
      else if (!ParseGroupName(target->text, group)) return Fail(c, "unknown reference group '" + target->text + "'");
      c.Take();
      c.Take();
      std::uint64_t index;
      if (!Integer(c, index, "reference index") || index > 0xFFFFFFFF) return Fail(c, "reference index out of range");
      node.ref_spec = RefSpec::Explicit;
      node.ref_group = static_cast<std::uint32_t>(group);
      node.ref_index = static_cast<std::uint32_t>(index);
      return true;
    }
    if (target->kind != TokenKind::Word) return Fail(c, "'@' needs a name or group:index");
    node.ref_spec = RefSpec::Name;
    node.ref_name = c.Take().text;
    return true;
  }
  if (t.kind != TokenKind::Word) return Fail(c.line->number, t.column, "unexpected '" + t.text + "'");
  if (t.text == "off") {
    node.off = true;
  } else if (t.text == "editor") {
    std::uint64_t v;
    if (!Integer(c, v, "editor value") || v > 0xFFFFFFFF) return Fail(c, "editor value out of range");
    node.editor = static_cast<std::uint32_t>(v);
  } else if (t.text == "flags") {
    std::uint64_t v;
    if (!Integer(c, v, "flags") || v > 0xFFFFFFFF) return Fail(c, "flags out of range");
    node.flags = static_cast<std::uint32_t>(v);
  } else if (t.text == "data") {
    node.data_spec = DataSpec::Explicit;
    if (c.IsWord("none")) {
      c.Take();
      node.data_group = node.data_index = -1;
      return true;
    }
    const Token* g = c.Peek();
    int group = -1;
    std::int64_t number;
    if (!g) return Fail(c, "data needs group:index or none");
    if (g->kind == TokenKind::Number && ParseSigned(g->text, number)) group = static_cast<int>(number);
    else if (!ParseGroupName(g->text, group)) return Fail(c, "unknown data group '" + g->text + "'");
    c.Take();
    if (!c.IsSymbol(":")) return Fail(c, "data needs group:index");
    c.Take();
    std::int64_t index;
    if (!SignedInteger(c, index, "data index")) return false;
    node.data_group = group;
    node.data_index = static_cast<std::int32_t>(index);
  } else if (t.text == "name") {
    // Clears any name set by the head or by an earlier name attribute before the new one is read.
    node.name = RecordUse{};
    node.name.group = Group::Text;
    node.name.at = {c.line->number, c.Column()};
    if (c.IsWord("none")) {
      c.Take();
      node.name_spec = NameSpec::None;
      return true;
    }
    // The accepted forms are name none, name index N, name [N], and name followed by strings with
    // an optional pin.
    if (c.IsWord("index")) {
      c.Take();
      std::int64_t index;
      if (!SignedInteger(c, index, "name index")) return false;
      node.name_spec = NameSpec::Index;
      node.name_index = static_cast<std::int32_t>(index);
      return true;
    }
    node.name_spec = NameSpec::Record;
    if (c.IsSymbol("[")) return Pin(c, node.name.pin);
    if (!c.Peek() || c.Peek()->kind != TokenKind::String) return Fail(c, "name needs a string, [index] or none");
    node.name.has_content = true;
    if (!Strings(c, node.name.text)) return false;
    return !c.IsSymbol("[") || Pin(c, node.name.pin);
  } else {
    static constexpr std::string_view kAttributes[] = {"off", "data", "name", "flags", "editor"};
    return Fail(c.line->number, t.column, "unknown attribute '" + t.text + "'" + DidYouMean(t.text, kAttributes));
  }
  (void)at;
  return true;
}

bool Parser::Strings(Cursor& c, TextParts& text) {
  const Token* t = c.Peek();
  if (t && t->kind == TokenKind::Word) {  // a bare word stands for itself
    text.parts.push_back({"", {{false, t->text}}, {c.line->number, t->column}});
    c.Take();
    return true;
  }
  if (!t || t->kind != TokenKind::String) return Fail(c, "expected a string");
  // Each consecutive string becomes one part with its tag and pieces, so en:"Hi" cs:"Ahoj" gives
  // two parts.
  while ((t = c.Peek()) && t->kind == TokenKind::String) {
    text.parts.push_back({t->tag, t->pieces, {c.line->number, t->column}});
    c.Take();
  }
  return true;
}

bool Parser::Pin(Cursor& c, std::int64_t& pin) {
  c.Take();  // [
  std::uint64_t value;
  // Capped at 0x7FFFFFFF, so a valid pin is never negative; LooseRecord relies on this to tell
  // whether a pin has been read.
  if (!Integer(c, value, "record index") || value > 0x7FFFFFFF) return Fail(c, "record index out of range");
  if (!c.IsSymbol("]")) return Fail(c, "expected ']'");
  c.Take();
  pin = static_cast<std::int64_t>(value);
  return true;
}

bool Parser::Value(Cursor& c, RecordUse& use) {
  // Callers check that a token is present before calling.
  const Token& t = *c.Peek();
  use.has_content = true;
  if (t.kind == TokenKind::String) {
    use.group = Group::Text;
    return Strings(c, use.text);
  }
  if (t.kind == TokenKind::Word && (t.text == "true" || t.text == "false")) {
    use.group = Group::Bool;
    use.boolean = t.text == "true";
    // true and false also store 1 and 0 as the number.
    use.number = use.boolean;
    c.Take();
    return true;
  }
  if (t.kind == TokenKind::Word && t.text == "nan") {
    c.Take();
    use.group = Group::Real;
    // The default is the usual quiet NaN pattern of an IEEE double; nan:BITS gives any 64-bit
    // pattern, copied into the double bit for bit.
    std::uint64_t bits = 0x7FF8000000000000ull;
    if (c.IsSymbol(":")) {
      c.Take();
      if (!Integer(c, bits, "NaN bits")) return false;
    }
    std::memcpy(&use.number, &bits, sizeof bits);
    return true;
  }
  // inf lexes as a word and -inf as a number; ParseDouble handles both.
  if (t.kind == TokenKind::Number || (t.kind == TokenKind::Word && t.text == "inf")) {
    use.group = Group::Real;
    if (!ParseDouble(t.text, use.number)) return Fail(c, "'" + t.text + "' is not a number");
    c.Take();
    return true;
  }
  return Fail(c, "expected a value: a number, true, false or a string");
}

bool Parser::Integer(Cursor& c, std::uint64_t& out, const char* what) {
  const Token* t = c.Peek();
  // Only a Number token is accepted; the message names what was expected.
  if (!t || t->kind != TokenKind::Number || !ParseUnsigned(t->text, out))
    return Fail(c, std::string("expected a number for the ") + what);
  c.Take();
  return true;
}

bool Parser::SignedInteger(Cursor& c, std::int64_t& out, const char* what) {
  const Token* t = c.Peek();
  if (!t || t->kind != TokenKind::Number || !ParseSigned(t->text, out))
    return Fail(c, std::string("expected a number for the ") + what);
  c.Take();
  return true;
}

}  // namespace

bool ParseSource(std::string_view text, const SourceFileReader& read_file, ProgramAst& program,
                 SourceError& error) {
  // A fresh parser is used for each call; program is added to as lines are parsed, so after a
  // failure it can hold what was read before the error.
  Parser parser(read_file, program, error);
  return parser.Run(text);
}

}  // namespace arbor::source
