#include "system/ini_file.h"

#include <algorithm>
#include <array>

#include "values/text.h"

namespace arbor {
namespace {

constexpr std::size_t kNone = std::string_view::npos;
constexpr std::string_view kLineEnd = "\r\n";

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// The active code page's upper case of every byte, so names compare without
// case one byte at a time.
class CaseFold {
 public:
  CaseFold() {
    table_[0] = 0;
    for (int c = 1; c < 256; ++c) {
      Text t(static_cast<char>(c));
      t.UpperCase();
      table_[static_cast<std::size_t>(c)] = static_cast<unsigned char>(t.At(0));
    }
  }
  bool Same(std::string_view a, std::string_view b) const {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
      if (table_[static_cast<unsigned char>(a[i])] != table_[static_cast<unsigned char>(b[i])]) return false;
    return true;
  }

 private:
  std::array<unsigned char, 256> table_{};
};

// The name of the section a line starts: the text between '[' and ']' (or
// the line's end), trimmed.
bool SectionOf(std::string_view line, std::string_view& name) {
  line = Trim(line);
  if (line.empty() || line.front() != '[') return false;
  line.remove_prefix(1);
  name = Trim(line.substr(0, line.find(']')));
  return true;
}

// A "key=value" line; comments (';') and lines without '=' are none.
bool KeyOf(std::string_view line, std::string_view& key, std::string_view& value) {
  const std::size_t equals = line.find('=');
  if (equals == kNone) return false;
  key = Trim(line.substr(0, equals));
  value = Trim(line.substr(equals + 1));
  return !key.empty() && key.front() != ';' && key.front() != '[';
}

std::string_view UpToZero(std::string_view s) { return s.substr(0, s.find('\0')); }

void AppendListed(std::string& list, std::size_t& used, std::string_view name, std::size_t budget, bool& full) {
  name = UpToZero(name);
  if (full || name.empty()) return;
  if (used + name.size() + 1 > budget) {
    full = true;
    return;
  }
  used += name.size() + 1;
  list.append(name);
  list.append(kLineEnd);
}

bool HasControl(std::string_view s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) < 32 && c != '\t') return true;
  return false;
}

}  // namespace

IniText::IniText(std::string_view bytes) {
  while (!bytes.empty()) {
    const std::size_t lf = bytes.find('\n');
    std::string_view text = bytes.substr(0, lf);
    std::string_view end;
    if (lf != kNone) {
      const bool cr = !text.empty() && text.back() == '\r';
      if (cr) text.remove_suffix(1);
      end = bytes.substr(text.size(), cr ? 2 : 1);
    }
    lines_.push_back(Line{std::string(text), std::string(end)});
    bytes.remove_prefix(lf == kNone ? bytes.size() : lf + 1);
  }
}

std::string IniText::Bytes() const {
  std::size_t size = 0;
  for (const Line& line : lines_) size += line.text.size() + line.end.size();
  std::string out;
  out.reserve(size);
  for (const Line& line : lines_) out.append(line.text).append(line.end);
  return out;
}

std::size_t IniText::FindSection(std::string_view section) const {
  const CaseFold fold;
  std::string_view name;
  for (std::size_t i = 0; i < lines_.size(); ++i)
    if (SectionOf(lines_[i].text, name) && fold.Same(name, section)) return i;
  return kNone;
}

std::size_t IniText::SectionEnd(std::size_t header) const {
  std::string_view name;
  std::size_t i = header + 1;
  while (i < lines_.size() && !SectionOf(lines_[i].text, name)) ++i;
  return i;
}

std::size_t IniText::FindKey(std::size_t header, std::string_view key) const {
  const CaseFold fold;
  std::string_view k, v;
  const std::size_t end = SectionEnd(header);
  for (std::size_t i = header + 1; i < end; ++i)
    if (KeyOf(lines_[i].text, k, v) && fold.Same(k, key)) return i;
  return kNone;
}

std::optional<std::string> IniText::Value(std::string_view section, std::string_view key) const {
  const std::size_t header = FindSection(Trim(section));
  if (header == kNone) return std::nullopt;
  const std::size_t at = FindKey(header, Trim(key));
  if (at == kNone) return std::nullopt;
  std::string_view k, value;
  KeyOf(lines_[at].text, k, value);
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
    value.remove_prefix(1);
    value.remove_suffix(1);
  }
  return std::string(value);
}

std::string IniText::SectionNames(std::size_t budget) const {
  std::string list;
  std::size_t used = 0;
  bool full = false;
  std::string_view name;
  for (const Line& line : lines_)
    if (SectionOf(line.text, name)) AppendListed(list, used, name, budget, full);
  return list;
}

std::string IniText::KeyNames(std::string_view section, std::size_t budget) const {
  std::string list;
  const std::size_t header = FindSection(Trim(section));
  if (header == kNone) return list;
  std::size_t used = 0;
  bool full = false;
  std::string_view key, value;
  const std::size_t end = SectionEnd(header);
  for (std::size_t i = header + 1; i < end; ++i)
    if (KeyOf(lines_[i].text, key, value)) AppendListed(list, used, key, budget, full);
  return list;
}

// The line before gets a line end first, so the new line stays a line.
void IniText::InsertLine(std::size_t at, std::string text) {
  if (at > 0 && lines_[at - 1].end.empty()) lines_[at - 1].end = kLineEnd;
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), Line{std::move(text), std::string(kLineEnd)});
}

// A section name with ']' or a key with '=' (or either with a line end)
// would be read back as something else, so such writes are refused; line
// ends and other control bytes in a value become spaces, as they would
// otherwise start lines of their own.
bool IniText::Set(std::string_view section, std::string_view key, std::string_view value) {
  section = Trim(section);
  key = Trim(key);
  if (section.empty() || section.find(']') != kNone || HasControl(section)) return false;
  if (key.empty() || key.find('=') != kNone || key.front() == ';' || key.front() == '[' || HasControl(key))
    return false;
  std::string text(key);
  text += '=';
  for (char c : value) text += static_cast<unsigned char>(c) < 32 && c != '\t' ? ' ' : c;

  const std::size_t header = FindSection(section);
  if (header == kNone) {
    std::string header_line;
    header_line.reserve(section.size() + 2);
    header_line.append("[").append(section).append("]");
    InsertLine(lines_.size(), std::move(header_line));
    InsertLine(lines_.size(), std::move(text));
    return true;
  }
  const std::size_t at = FindKey(header, key);
  if (at != kNone) {
    Line& line = lines_[at];
    if (line.text == text && line.end == kLineEnd) return false;
    line.text = std::move(text);
    line.end = kLineEnd;
    return true;
  }
  // After the section's last line that is not blank, so the blank lines
  // before the next section stay there.
  std::size_t insert = SectionEnd(header);
  while (insert > header + 1 && Trim(lines_[insert - 1].text).empty()) --insert;
  InsertLine(insert, std::move(text));
  return true;
}

bool IniText::DeleteKey(std::string_view section, std::string_view key) {
  const std::size_t header = FindSection(Trim(section));
  if (header == kNone) return false;
  key = Trim(key);
  const CaseFold fold;
  std::string_view k, v;
  const auto first = lines_.begin() + static_cast<std::ptrdiff_t>(header) + 1;
  const auto last = lines_.begin() + static_cast<std::ptrdiff_t>(SectionEnd(header));
  const auto kept = std::remove_if(first, last, [&](const Line& line) {
    return KeyOf(line.text, k, v) && fold.Same(k, key);
  });
  if (kept == last) return false;
  lines_.erase(kept, last);
  return true;
}

// Every section of the name goes, so none is left to be read; one pass, as
// a file may repeat a section many times.
bool IniText::DeleteSection(std::string_view section) {
  section = Trim(section);
  const CaseFold fold;
  std::string_view name;
  bool dropping = false;
  const std::size_t before = lines_.size();
  std::erase_if(lines_, [&](const Line& line) {
    if (SectionOf(line.text, name)) dropping = fold.Same(name, section);
    return dropping;
  });
  return lines_.size() != before;
}

}  // namespace arbor
