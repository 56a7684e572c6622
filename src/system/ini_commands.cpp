// The INI commands: naming the file, section and key, and reading, writing
// and deleting values through the text of the file.
#include "system/ini_commands.h"

#include <string>

#include "compiler/recipes.h"
#include "interp/run.h"
#include "system/ini_file.h"
#include "values/number_convert.h"
#include "values/text_number.h"

namespace arbor {

IniSettings g_ini;

namespace {

constexpr std::uint32_t kIniFile = 1014, kIniSection = 1015, kIniKey = 1016, kIniText = 1017, kIniNumber = 1018;
// What a read can give: its 4,096-byte buffer less the closing zero.
constexpr int kReadLimit = 4095;

std::string Bytes(const Text& t) { return std::string(t.View()); }
Text ToText(std::string_view s) { return Text(s.data(), static_cast<int>(s.size())); }

// The value, or the list of names when the section or the key is empty;
// nothing when the file, section or key is missing.
std::optional<std::string> ReadSetting() {
  std::string bytes;
  if (!LoadIniBytes(LocateIniFile(CurrentIniFile()), bytes)) return std::nullopt;
  const IniText ini(bytes);
  if (g_ini.IniSection.IsEmpty()) return ini.SectionNames(kReadLimit);
  if (g_ini.IniKey.IsEmpty()) return ini.KeyNames(Bytes(g_ini.IniSection), kReadLimit);
  std::optional<std::string> value = ini.Value(Bytes(g_ini.IniSection), Bytes(g_ini.IniKey));
  if (value) {
    value->resize(std::min(value->find('\0'), value->size()));
    if (value->size() > kReadLimit) value->resize(kReadLimit);
  }
  return value;
}

Text ReadWithDefault(Text fallback) {
  fallback.TrimLeft();
  fallback.TrimRight();
  fallback = fallback.Left(kReadLimit);
  const std::optional<std::string> value = ReadSetting();
  return value ? ToText(*value) : fallback;
}

// A value written (or, without one, the key deleted); an empty key deletes
// the whole section. A file that exists but cannot be read is left alone.
void WriteSetting(const std::optional<std::string>& value) {
  const IniLocation where = LocateIniFile(CurrentIniFile());
  std::string bytes;
  if (!LoadIniBytes(where, bytes)) return;
  IniText ini(bytes);
  bytes.clear();
  const std::string section = Bytes(g_ini.IniSection), key = Bytes(g_ini.IniKey);
  bool changed;
  if (key.empty()) changed = ini.DeleteSection(section);
  else if (value) changed = ini.Set(section, key, *value);
  else changed = ini.DeleteKey(section, key);
  if (changed) SaveIniBytes(where, ini.Bytes());
}

void SetIniFile() {
  NextText(g_ini.IniFile);
  g_ini.file_named = true;
}
void SetIniSection() { NextText(g_ini.IniSection); }
void SetIniKey() { NextText(g_ini.IniKey); }

void IniFileName(Text& out) { out = CurrentIniFile(); }
void IniSectionName(Text& out) { out = g_ini.IniSection; }
void IniKeyName(Text& out) { out = g_ini.IniKey; }

void WriteText() {
  Text value;
  NextText(value);
  WriteSetting(Bytes(value));
}
void WriteNumber() { WriteSetting(Bytes(Text::FromInt(RoundToInt32(NextNumber())))); }
void DeleteSetting() { WriteSetting(std::nullopt); }

void ReadText(Text& out) {
  Text fallback;
  NextText(fallback);
  out = ReadWithDefault(fallback);
}
void ReadTextPlain(Text& out) { out = ReadWithDefault(Text()); }

double ReadNumber() { return TextInteger(ReadWithDefault(Text::FromInt(RoundToInt32(NextNumber())))); }
double ReadNumberPlain() { return TextInteger(ReadWithDefault(Text("0"))); }

}  // namespace

void RegisterIniRecipes(RecipeBook& book) {
  constexpr Kind T = Kind::Text, N = Kind::Number;
  book.Command(kIniFile) = {RecipeType::OneOperand, SetIniFile, {}, T};
  book.Command(kIniSection) = {RecipeType::OneOperand, SetIniSection, {}, T};
  book.Command(kIniKey) = {RecipeType::OneOperand, SetIniKey, {}, T};
  book.Command(kIniText) = {RecipeType::OperandOrNone, WriteText, DeleteSetting, T};
  book.Command(kIniNumber) = {RecipeType::OperandOrNone, WriteNumber, DeleteSetting, N};
  book.Function(T, kIniFile) = {RecipeType::Plain, IniFileName};
  book.Function(T, kIniSection) = {RecipeType::Plain, IniSectionName};
  book.Function(T, kIniKey) = {RecipeType::Plain, IniKeyName};
  book.Function(T, kIniText) = {RecipeType::OperandOrNone, ReadText, ReadTextPlain, T};
  book.Function(N, kIniNumber) = {RecipeType::OperandOrNone, ReadNumber, ReadNumberPlain, N};
}

}  // namespace arbor
