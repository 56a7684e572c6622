// File aliases: the names users see instead of file names, kept per
// language in an "ALIASES.INI" beside the files, and the small INI reader
// and writer they need.
#include <string>
#include <string_view>
#include <vector>

#include "compiler/recipes.h"
#include "interp/run.h"
#include "startup/locale.h"
#include "system/files.h"
#include "system/files_internal.h"
#include "system/host_files.h"

namespace arbor::files {
namespace {

constexpr std::size_t kIniSizeLimit = std::size_t{16} << 20;
constexpr int kValueLimit = 1023;
constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// An INI file's lines, each with its own line end, so a rewrite changes
// nothing but the line it means to.
struct IniFile {
  bool utf8 = false;  // the file starts with the UTF-8 mark: its texts are UTF-8
  struct Line {
    std::string text;
    std::string end;
  };
  std::vector<Line> lines;

  void Parse(std::string_view bytes) {
    lines.clear();
    utf8 = bytes.starts_with(kUtf8Mark);
    if (utf8) bytes.remove_prefix(kUtf8Mark.size());
    while (!bytes.empty()) {
      const std::size_t lf = bytes.find('\n');
      Line line;
      std::string_view text = bytes.substr(0, lf);
      std::size_t next = lf == std::string_view::npos ? bytes.size() : lf + 1;
      if (lf != std::string_view::npos) line.end = "\n";
      if (!text.empty() && text.back() == '\r') {
        text.remove_suffix(1);
        line.end = "\r" + line.end;
      }
      line.text = std::string(text);
      lines.push_back(std::move(line));
      bytes.remove_prefix(next);
    }
  }

  std::string Bytes() const {
    std::string out = utf8 ? std::string(kUtf8Mark) : std::string();
    for (const Line& line : lines) out += line.text + line.end;
    return out;
  }

  std::string LineEnd() const {
    for (const Line& line : lines)
      if (!line.end.empty()) return line.end;
    return "\r\n";
  }

  Text Decode(std::string_view s) const {
    return utf8 ? Text::FromUtf8(s) : Text(s.data(), static_cast<int>(s.size()));
  }
  std::string Encode(const Text& t) const { return utf8 ? t.ToUtf8() : std::string(t.View()); }

  bool SameName(std::string_view a, const Text& b) const {
    Text x = Decode(a), y = b;
    x.UpperCase();
    y.UpperCase();
    return x == y;
  }

  // The section's name when the line starts one.
  static bool SectionOf(std::string_view line, std::string_view& name) {
    line = Trim(line);
    if (line.empty() || line.front() != '[') return false;
    line.remove_prefix(1);
    name = Trim(line.substr(0, line.find(']')));
    return true;
  }

  static bool KeyOf(std::string_view line, std::string_view& key, std::string_view& value) {
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) return false;
    key = Trim(line.substr(0, equals));
    value = Trim(line.substr(equals + 1));
    return !key.empty() && key.front() != ';';
  }

  // Index of the section's line, or -1.
  long FindSection(const Text& section) const {
    std::string_view name;
    for (std::size_t i = 0; i < lines.size(); ++i)
      if (SectionOf(lines[i].text, name) && SameName(name, section)) return static_cast<long>(i);
    return -1;
  }

  // The line of the key in the section starting at `section`, or -1; `end`
  // is the line after the section's last.
  long FindKey(long section, const Text& key, std::size_t& end) const {
    std::string_view name, k, v;
    long found = -1;
    for (end = static_cast<std::size_t>(section) + 1; end < lines.size(); ++end) {
      if (SectionOf(lines[end].text, name)) break;
      if (found < 0 && KeyOf(lines[end].text, k, v) && SameName(k, key)) found = static_cast<long>(end);
    }
    return found;
  }

  // The first value of the key in the section: trimmed, without the quotes
  // around it, at most 1023 characters. Empty when there is none.
  Text Value(const Text& section, const Text& key) const {
    const long s = FindSection(section);
    if (s < 0) return Text();
    std::size_t end = 0;
    const long k = FindKey(s, key, end);
    if (k < 0) return Text();
    std::string_view name, value;
    KeyOf(lines[static_cast<std::size_t>(k)].text, name, value);
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
      value.remove_prefix(1);
      value.remove_suffix(1);
    }
    return Decode(value).Left(kValueLimit);
  }

  // Sets the key (an empty value removes it); false when nothing changed.
  bool Set(const Text& section, const Text& key, const Text& value) {
    const std::string eol = LineEnd();
    const std::string line = Encode(key) + "=" + Encode(value);
    const long s = FindSection(section);
    if (s < 0) {
      if (value.IsEmpty()) return false;
      if (!lines.empty()) {
        if (lines.back().end.empty()) lines.back().end = eol;
        if (!Trim(lines.back().text).empty()) lines.push_back({"", eol});
      }
      std::string header(1, '[');
      header += Encode(section);
      header += ']';
      lines.push_back({header, eol});
      lines.push_back({line, eol});
      return true;
    }
    std::size_t end = 0;
    const long k = FindKey(s, key, end);
    if (k >= 0) {
      auto at = lines.begin() + k;
      if (value.IsEmpty()) lines.erase(at);
      else at->text = line;
      return true;
    }
    if (value.IsEmpty()) return false;
    // After the section's last line that is not blank.
    std::size_t insert = end;
    while (insert > static_cast<std::size_t>(s) + 1 && Trim(lines[insert - 1].text).empty()) --insert;
    if (lines[insert - 1].end.empty()) lines[insert - 1].end = eol;
    lines.insert(lines.begin() + static_cast<long>(insert), {line, eol});
    return true;
  }
};

Text SectionOfRow(int row) {
  Text section("LANGID ");
  section.Append(Text::FromInt(static_cast<std::int32_t>(g_locale.rows[static_cast<std::size_t>(row)].primary_id)));
  return section;
}

// The alias file beside the read file and the read file's own name.
struct AliasPlace {
  Text alias_file;  // the directory part and "ALIASES.INI"
  Text name;        // with its extension
};

AliasPlace PlaceOf(const Text& read_name) {
  std::string_view path = read_name.View();
  if (!path.empty() && (path.back() == '\\' || path.back() == '/')) path.remove_suffix(1);
  std::size_t cut = path.find_last_of("\\/");
  if (cut == std::string_view::npos) cut = path.find_last_of(':');
  const std::size_t name_start = cut == std::string_view::npos ? 0 : cut + 1;
  AliasPlace place;
  place.alias_file = Text(path.data(), static_cast<int>(name_start));
  place.alias_file.Append("ALIASES.INI");
  place.name = Text(path.data() + name_start, static_cast<int>(path.size() - name_start));
  return place;
}

bool LoadIni(const Text& file, IniFile& ini, std::string& host, bool& exists) {
  if (!HostPathOf(file, host, exists)) return false;
  if (!exists) return true;
  std::string bytes;
  if (!hostfs::ReadWholeFile(host, bytes, kIniSizeLimit)) return false;
  ini.Parse(bytes);
  return true;
}

void FileAlias(Text& out) {
  const Text& read_name = g_files.ReadName;
  if (read_name.IsEmpty()) {
    g_files.ErrorFlag = true;
    out = Text();
    return;
  }
  const AliasPlace place = PlaceOf(read_name);
  const int dot = place.name.FindLast('.');
  out = dot < 0 ? place.name : place.name.Left(dot);
  IniFile ini;
  std::string host;
  bool exists = false;
  if (!LoadIni(place.alias_file, ini, host, exists) || !exists) return;
  int order[3 + kLanguageRows] = {g_locale.LanguageIndex, g_locale.FallbackLanguageIndex, kEnglishRow};
  for (int row = 0; row < kLanguageRows; ++row) order[3 + row] = row;
  for (int row : order) {
    if (row < 0 || row >= kLanguageRows) continue;
    Text value = ini.Value(SectionOfRow(row), place.name);
    if (!value.IsEmpty()) {
      out = value;
      return;
    }
  }
}

void SetFileAlias() {
  Text alias = TrimmedTextOperand();
  const Text& read_name = g_files.ReadName;
  if (read_name.IsEmpty()) {
    g_files.ErrorFlag = true;
    return;
  }
  // A line end inside the alias would start lines of its own in the file.
  for (int i = 0; i < alias.Length(); ++i)
    if (static_cast<unsigned char>(alias.At(i)) < 32) alias.SetChar(i, ' ');
  const AliasPlace place = PlaceOf(read_name);
  IniFile ini;
  std::string host;
  bool exists = false;
  if (!LoadIni(place.alias_file, ini, host, exists)) {
    g_files.ErrorFlag = true;
    return;
  }
  if (!ini.Set(SectionOfRow(g_locale.LanguageIndex), place.name, alias)) return;
  if (!hostfs::WriteFileAtomically(host, ini.Bytes())) g_files.ErrorFlag = true;
}

}  // namespace

void RegisterAliasRecipes(RecipeBook& book) {
  book.Command(751) = {RecipeType::OneOperand, SetFileAlias, {}, Kind::Text};
  book.Function(Kind::Text, 751) = {RecipeType::Plain, FileAlias};
}

}  // namespace arbor::files
