/*
 * Registers the registry commands and functions in the recipe book and carries them out against
 * the shared registry store. The root, key and value-name commands only fill g_registry_names, so
 * they must run before a read, write or delete, which always act on the value those names give at
 * that moment. Names are kept as code-page bytes and turned into UTF-8 on each store access. Texts
 * are stored as zero-terminated UTF-8 strings, numbers as four-byte words.
 */
#include "system/registry_commands.h"

#include <algorithm>
#include <string_view>

#include "compiler/recipes.h"
#include "interp/run.h"
#include "system/registry_store.h"
#include "values/byte_order.h"
#include "values/number_convert.h"
#include "values/text.h"

namespace arbor {

RegistryNames g_registry_names;

namespace {

// Each code serves as both a command and a function of the same kind in RegisterRegistryRecipes.
constexpr std::uint32_t kRegRoot = 1019, kRegKey = 1020, kRegValue = 1021, kRegText = 1022, kRegNumber = 1023;
// A text is read through a buffer of this many bytes, its terminating zero
// included.
constexpr std::size_t kTextBuffer = 4096;
// A string value is kept as UTF-8, up to four bytes a character.
constexpr std::size_t kUtf8PerChar = 4;

std::string ToUtf8(const std::string& code_page_bytes) {
  // Text takes an int length, so longer inputs are clamped before the conversion.
  return Text(code_page_bytes.data(), static_cast<int>(std::min<std::size_t>(code_page_bytes.size(), INT32_MAX)))
      .ToUtf8();
}

std::optional<RegistryValue> ReadNamedValue(std::size_t max_bytes) {
  const RegistryNames& n = g_registry_names;
  return g_registry_store.Read(n.RegRoot, ToUtf8(n.RegKey), ToUtf8(n.RegValue), max_bytes);
}

void WriteNamedValue(RegistryType type, std::vector<std::uint8_t> bytes) {
  const RegistryNames& n = g_registry_names;
  g_registry_store.Write(n.RegRoot, ToUtf8(n.RegKey), ToUtf8(n.RegValue), {static_cast<std::int32_t>(type), std::move(bytes)});
}

void DeleteNamedValue() {
  const RegistryNames& n = g_registry_names;
  g_registry_store.Delete(n.RegRoot, ToUtf8(n.RegKey), ToUtf8(n.RegValue));
}

// The value's bytes without the last (a string's terminating zero), up to
// the first zero. False when there is no value or it is empty.
bool ValueText(Text& out) {
  // A string value is stored as UTF-8, so a text of up to kTextBuffer characters may need four
  // times as many bytes.
  std::optional<RegistryValue> value = ReadNamedValue(kTextBuffer * kUtf8PerChar);
  if (!value || value->bytes.empty()) return false;
  const bool is_string = value->type == static_cast<std::int32_t>(RegistryType::String);
  std::string_view bytes(reinterpret_cast<const char*>(value->bytes.data()), value->bytes.size());
  // Only non-string values are cut by bytes here; strings are cut by characters after decoding.
  if (!is_string) bytes = bytes.substr(0, kTextBuffer);
  bytes.remove_suffix(1);
  // For example, the non-string bytes "ab\0cd\0" lose the last byte, giving "ab\0cd", and then
  // stop at the first zero, giving "ab".
  bytes = bytes.substr(0, bytes.find('\0'));
  out = is_string ? Text::FromUtf8(bytes) : Text(bytes.data(), static_cast<int>(bytes.size()));
  // At most kTextBuffer - 1 characters are kept, leaving room for the buffer's terminating zero.
  if (out.Length() >= static_cast<int>(kTextBuffer)) out = out.Left(static_cast<int>(kTextBuffer) - 1);
  return true;
}

std::optional<std::int32_t> ValueNumber() {
  std::optional<RegistryValue> value = ReadNamedValue(4);
  // A value shorter than four bytes counts as missing, so the caller falls back.
  if (!value || value->bytes.size() < 4) return std::nullopt;
  return static_cast<std::int32_t>(ReadU32(value->bytes.data()));
}

// The root is stored rounded to a 32-bit integer, so RootValue returns the rounded number.
void SetRoot() { g_registry_names.RegRoot = RoundToInt32(NextNumber()); }

void SetName(std::string& name) {
  Text text;
  NextText(text);
  name.assign(text.View());
}

void SetKey() { SetName(g_registry_names.RegKey); }
void SetValueName() { SetName(g_registry_names.RegValue); }

void WriteText() {
  Text text;
  NextText(text);
  const std::string utf8 = text.ToUtf8();
  std::vector<std::uint8_t> bytes(utf8.begin(), utf8.end());
  // The zero terminator is stored with the text, and ValueText strips it again.
  bytes.push_back(0);
  WriteNamedValue(RegistryType::String, std::move(bytes));
}

void WriteNumber() {
  std::vector<std::uint8_t> bytes;
  PutU32(bytes, static_cast<std::uint32_t>(RoundToInt32(NextNumber())));
  WriteNamedValue(RegistryType::Dword, std::move(bytes));
}

double RootValue() { return g_registry_names.RegRoot; }

Text FromName(const std::string& name) { return Text(name.data(), static_cast<int>(name.size())); }
void KeyName(Text& out) { out = FromName(g_registry_names.RegKey); }
void ValueName(Text& out) { out = FromName(g_registry_names.RegValue); }

void ReadTextOr(Text& out) {
  Text fallback;
  // The fallback operand is always consumed, even when the value exists, so the operand stream
  // stays in step.
  NextText(fallback);
  if (!ValueText(out)) out = fallback;
}

void ReadTextOrEmpty(Text& out) {
  if (!ValueText(out)) out = Text();
}

double ReadNumberOr() {
  const std::int32_t fallback = RoundToInt32(NextNumber());
  return ValueNumber().value_or(fallback);
}

double ReadNumberOrZero() { return ValueNumber().value_or(0); }

}  // namespace

void RegisterRegistryRecipes(RecipeBook& book) {
  book.Command(kRegRoot) = {RecipeType::OneOperand, SetRoot, {}, Kind::Number};
  book.Command(kRegKey) = {RecipeType::OneOperand, SetKey, {}, Kind::Text};
  book.Command(kRegValue) = {RecipeType::OneOperand, SetValueName, {}, Kind::Text};
  // With an operand these write the value; without one they delete it.
  book.Command(kRegText) = {RecipeType::OperandOrNone, WriteText, DeleteNamedValue, Kind::Text};
  book.Command(kRegNumber) = {RecipeType::OperandOrNone, WriteNumber, DeleteNamedValue, Kind::Number};
  book.Function(Kind::Number, kRegRoot) = {RecipeType::Plain, RootValue};
  book.Function(Kind::Text, kRegKey) = {RecipeType::Plain, KeyName};
  book.Function(Kind::Text, kRegValue) = {RecipeType::Plain, ValueName};
  // With an operand a missing value gives that operand; without one it gives the empty text or
  // zero.
  book.Function(Kind::Text, kRegText) = {RecipeType::OperandOrNone, ReadTextOr, ReadTextOrEmpty, Kind::Text};
  book.Function(Kind::Number, kRegNumber) = {RecipeType::OperandOrNone, ReadNumberOr, ReadNumberOrZero, Kind::Number};
}

std::optional<std::uint32_t> RegistryLanguage() {
  std::optional<RegistryValue> value =
      g_registry_store.Read(kRegistryCurrentUser, "Software\\Arbor", "Language", 4);
  if (!value || value->bytes.size() < 4) return std::nullopt;
  const std::uint32_t id = ReadU32(value->bytes.data());
  // A stored zero is treated the same as no setting.
  if (id == 0) return std::nullopt;
  return id;
}

}  // namespace arbor
