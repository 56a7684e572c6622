// An INI file's text: "[section]" lines, "key=value" lines below them, and
// anything else (comments, blank lines, stray bytes) kept as it is. Names
// are found whatever their case (ASCII and the active code page's letters);
// every line keeps its own bytes and line end, so a change rewrites only
// the lines it means to. Texts are code-page bytes, as programs hold them.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace arbor {

class IniText {
 public:
  explicit IniText(std::string_view bytes);

  std::string Bytes() const;

  // The first value of the key in the first section of that name: trimmed,
  // without one pair of surrounding double or single quotes. Nothing when
  // the section or the key is missing.
  std::optional<std::string> Value(std::string_view section, std::string_view key) const;

  // Names, each followed by CR LF. Only whole names are listed: those whose
  // zero-terminated sizes together fit in `budget` bytes.
  std::string SectionNames(std::size_t budget) const;
  std::string KeyNames(std::string_view section, std::size_t budget) const;

  // Each is false when the text did not change. Set refuses names and values
  // that would not read back as themselves (see ini_file.cpp).
  bool Set(std::string_view section, std::string_view key, std::string_view value);
  bool DeleteKey(std::string_view section, std::string_view key);
  bool DeleteSection(std::string_view section);

 private:
  struct Line {
    std::string text;
    std::string end;  // "\r\n", "\n" or "" (the last line without one)
  };
  std::vector<Line> lines_;

  std::size_t FindSection(std::string_view section) const;  // npos: none
  std::size_t SectionEnd(std::size_t header) const;         // the next header or the end
  std::size_t FindKey(std::size_t header, std::string_view key) const;
  void InsertLine(std::size_t at, std::string text);
};

}  // namespace arbor
