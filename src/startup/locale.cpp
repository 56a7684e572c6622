/*
 * Holds the language table and the process-wide locale state, and picks the start-up language from
 * a command-line option or the environment. ChooseStartLanguage reads the user's locale from the
 * environment and maps it to a primary id and an ANSI code page. ApplySystemCodePage may then
 * patch the English row of g_locale.rows. SelectLanguage copies the chosen row into g_locale's
 * fields. Selection reads g_locale.rows, not kBaseTable, so the patch must come first; Reset
 * undoes it by copying the base table back.
 */
#include "startup/locale.h"

#include <cctype>
#include <cstdlib>

namespace arbor {

// Built through Reset because the default member initializer leaves rows zeroed; this way rows
// starts as a copy of kBaseTable.
LocaleState g_locale = [] {
  LocaleState state;
  state.Reset();
  return state;
}();

namespace {

// The messages are stored in their row's code page (escapes are the 8-bit
// bytes of windows-1250 and windows-1252).
constexpr LanguageMessages kEnglish{
    "Cancel", "All files", "Insufficient Memory",
    "Sorry, this program will be terminated due to the insufficient memory!"};
constexpr LanguageMessages kCzech{
    "Storno", "V\x9A" "echny soubory", "Nedostatek pam\xECti",
    "Lituji, program bude ukon\xE8" "en z d\xF9vodu nedostatku pam\xECti!"};
constexpr LanguageMessages kGerman{
    "Abbrechen", "Alle Dateien", "Speicherplatzmangel",
    "Ich bedauere, das Programm wird wegen Speicherplatzmangel beendet!"};
constexpr LanguageMessages kPolish{
    "Anuluj", "Wszystkie pliki", "Brak pami\xEA" "ci",
    "\xAF" "a\xB3uj\xEA, program b\xEA" "dzie zako\xF1" "czony z powodu braku pami\xEA" "ci!"};
constexpr LanguageMessages kSlovak{
    "Storno", "V\x9A" "etky s\xFA" "bory", "Nedostatok pam\xE4ti",
    "\xBCutujem, program bude ukon\xE8" "en\xFD z d\xF4vodu nedostatku pam\xE4ti!"};

// Row positions must match kCzechRow (1), kEnglishRow (5), kPolishRow (14) and kSlovakRow (19),
// and the count must be kLanguageRows (23). Each code page and charset pair agrees with
// CharsetOfCodePage.
constexpr std::array<LanguageRow, kLanguageRows> kBaseTable{{
    {0x02, 1251, 204, &kEnglish},  // Bulgarian
    {0x05, 1250, 238, &kCzech},    // Czech
    {0x06, 1252, 0, &kEnglish},    // Danish
    {0x07, 1252, 0, &kGerman},     // German
    {0x08, 1253, 161, &kEnglish},  // Greek
    {0x09, 1252, 0, &kEnglish},    // English
    {0x0A, 1252, 0, &kEnglish},    // Spanish
    {0x0B, 1257, 186, &kEnglish},  // Finnish
    {0x0C, 1252, 0, &kEnglish},    // French
    {0x0E, 1250, 238, &kEnglish},  // Hungarian
    {0x0F, 1257, 186, &kEnglish},  // Icelandic
    {0x10, 1252, 0, &kEnglish},    // Italian
    {0x13, 1252, 0, &kEnglish},    // Dutch
    {0x14, 1257, 186, &kEnglish},  // Norwegian
    {0x15, 1250, 238, &kPolish},   // Polish
    {0x16, 1252, 0, &kEnglish},    // Portuguese
    {0x18, 1251, 204, &kEnglish},  // Romanian
    {0x19, 1251, 204, &kEnglish},  // Russian
    {0x1A, 1250, 238, &kEnglish},  // Croatian
    {0x1B, 1250, 238, &kSlovak},   // Slovak
    {0x1C, 1253, 161, &kEnglish},  // Albanian
    {0x1D, 1257, 186, &kEnglish},  // Swedish
    {0x1F, 1254, 162, &kEnglish},  // Turkish
}};

struct CodeEntry {
  const char* code;
  std::uint32_t id;
};

// ISO 639-1 codes and the Windows primary language ids they stand for. Ids
// without a table row are listed too: they select English, as on Windows.
constexpr CodeEntry kCodes[] = {
    {"ar", 0x01}, {"bg", 0x02}, {"ca", 0x03}, {"zh", 0x04}, {"cs", 0x05},
    {"da", 0x06}, {"de", 0x07}, {"el", 0x08}, {"en", 0x09}, {"es", 0x0A},
    {"fi", 0x0B}, {"fr", 0x0C}, {"he", 0x0D}, {"hu", 0x0E}, {"is", 0x0F},
    {"it", 0x10}, {"ja", 0x11}, {"ko", 0x12}, {"nl", 0x13}, {"no", 0x14},
    {"nb", 0x14}, {"nn", 0x14}, {"pl", 0x15}, {"pt", 0x16}, {"ro", 0x18},
    {"ru", 0x19}, {"hr", 0x1A}, {"sr", 0x1A}, {"sk", 0x1B}, {"sq", 0x1C},
    {"sv", 0x1D}, {"th", 0x1E}, {"tr", 0x1F}, {"ur", 0x20}, {"id", 0x21},
    {"uk", 0x22}, {"be", 0x23}, {"sl", 0x24}, {"et", 0x25}, {"lv", 0x26},
    {"lt", 0x27}, {"fa", 0x29}, {"vi", 0x2A}, {"hy", 0x2B}, {"eu", 0x2D},
    {"mk", 0x2F}, {"af", 0x36}, {"ka", 0x37}, {"hi", 0x39}, {"ms", 0x3E},
    {"kk", 0x3F}, {"sw", 0x41}, {"gl", 0x56},
};

// Precedence is LC_ALL, then LC_MESSAGES, then LANG, and a set but empty variable is skipped. The
// result is empty when none of them has a value.
std::string_view LocaleFromEnvironment() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (value && *value) return value;
  }
  return {};
}

}  // namespace

// Assigning a fresh LocaleState restores every field's default; the table copy then also removes
// any English-row patch.
void LocaleState::Reset() {
  *this = LocaleState{};
  rows = kBaseTable;
}

const std::array<LanguageRow, kLanguageRows>& BaseLanguageTable() { return kBaseTable; }

// A linear search of the live rows. Primary ids are never patched, so it finds the same rows as
// kBaseTable would. Ids without a row, such as 0x01, give -1.
int FindLanguageRow(std::uint32_t primary_id) {
  for (int row = 0; row < kLanguageRows; ++row)
    if (g_locale.rows[row].primary_id == primary_id) return row;
  return -1;
}

void SelectLanguage(int row) {
  // Any out-of-range row, including the -1 from FindLanguageRow, selects English.
  if (row < 0 || row >= kLanguageRows) row = kEnglishRow;
  const LanguageRow& r = g_locale.rows[row];
  g_locale.LanguageIndex = row;
  g_locale.LanguageId = r.primary_id;
  g_locale.ActiveCodePage = r.code_page;
  g_locale.LanguageCharset = r.charset;
  // Only the English row gets '.'; German (row 3), for example, gets ','.
  g_locale.DecimalSeparator = row == kEnglishRow ? '.' : ',';
  // Czech falls back to Slovak, Polish and Slovak fall back to Czech, and every other row falls
  // back to English, English included.
  if (row == kCzechRow)
    g_locale.FallbackLanguageIndex = kSlovakRow;
  else if (row == kPolishRow || row == kSlovakRow)
    g_locale.FallbackLanguageIndex = kCzechRow;
  else
    g_locale.FallbackLanguageIndex = kEnglishRow;
}

std::uint32_t CharsetOfCodePage(std::uint32_t code_page) {
  switch (code_page) {
    case 1250: return 238;
    case 1251: return 204;
    case 1252: return 0;
    case 1253: return 161;
    case 1254: return 162;
    case 1256: return 178;
    case 1257: return 186;
    // Code pages with no case here, such as 1255 or 932, give 1.
    default: return 1;
  }
}

void ApplySystemCodePage(std::uint32_t code_page) {
  g_locale.SystemCodePage = code_page;
  g_locale.SystemCharset = CharsetOfCodePage(code_page);
  // Only these four code pages are written into the English row. With 1251, for example,
  // SystemCharset becomes 204 while English keeps 1252 and charset 0.
  if (code_page == 1250 || code_page == 1253 || code_page == 1254 || code_page == 1256) {
    g_locale.rows[kEnglishRow].code_page = code_page;
    g_locale.rows[kEnglishRow].charset = g_locale.SystemCharset;
  }
}

std::optional<std::uint32_t> PrimaryIdOfCode(std::string_view code) {
  if (code.size() != 2) return std::nullopt;
  // Matching ignores case, so "DE" becomes "de" and gives 0x07.
  char lower[3] = {static_cast<char>(std::tolower(static_cast<unsigned char>(code[0]))),
                   static_cast<char>(std::tolower(static_cast<unsigned char>(code[1]))), 0};
  for (const CodeEntry& entry : kCodes)
    if (std::string_view(entry.code) == lower) return entry.id;
  return std::nullopt;
}

std::string_view CodeOfPrimaryId(std::uint32_t primary_id) {
  // Several codes share an id, and the first one in kCodes wins: 0x14 gives "no" and 0x1A gives
  // "hr".
  for (const CodeEntry& entry : kCodes)
    if (entry.id == primary_id) return entry.code;
  return {};
}

std::optional<std::uint32_t> ParseLanguageOption(std::string_view text) {
  if (text.empty()) return std::nullopt;
  // Two-letter codes are tried first. A two-digit text like "10" is not a code, so it is read as
  // decimal and gives 10.
  if (auto id = PrimaryIdOfCode(text)) return id;
  int base = 10;
  // Needs a digit after the prefix: "0x" alone stays decimal and fails at 'x'.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  std::uint32_t value = 0;
  for (char c : text) {
    int digit;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    else return std::nullopt;
    value = value * base + digit;
    // The check runs after each digit, so the value stays at or below 0xFFFF*16+15 and never
    // overflows 32 bits.
    if (value > 0xFFFF) return std::nullopt;
  }
  // For example, "0x0405" becomes 0x405 and then 0x05, and "1031" becomes 0x407 and then 0x07.
  return value & 0xFF;  // a full LANGID gives its primary part
}

std::optional<std::uint32_t> UserLocaleLanguage() {
  std::string_view locale = LocaleFromEnvironment();
  // For example, "de_DE.UTF-8" is cut to "de" and gives 0x07. "C", "POSIX" and an empty value are
  // not two letters long, so they give none.
  std::size_t end = locale.find_first_of("_.@");
  std::string_view language = locale.substr(0, end);
  return PrimaryIdOfCode(language);
}

std::uint32_t AnsiCodePageOfLanguage(std::optional<std::uint32_t> primary_id) {
  // Having no language gives 1252, the same as any id without a case below.
  if (!primary_id) return 1252;
  switch (*primary_id) {
    case 0x05: case 0x0E: case 0x15: case 0x18: case 0x1A: case 0x1B:
    case 0x1C: case 0x24:
      return 1250;
    case 0x02: case 0x19: case 0x22: case 0x23: case 0x2F: case 0x3F:
      return 1251;
    case 0x08: return 1253;
    case 0x1F: return 1254;
    case 0x0D: return 1255;
    case 0x01: case 0x20: case 0x29: return 1256;
    case 0x25: case 0x26: case 0x27: return 1257;
    case 0x2A: return 1258;
    case 0x1E: return 874;
    case 0x11: return 932;
    case 0x04: return 936;
    case 0x12: return 949;
    default: return 1252;
  }
}

void ChooseStartLanguage(std::optional<std::uint32_t> option_id) {
  std::optional<std::uint32_t> user = UserLocaleLanguage();
  // Runs before selection so that a chosen English row already carries the patched code page and
  // charset.
  ApplySystemCodePage(AnsiCodePageOfLanguage(user));
  // A language of 0 counts as not given.
  std::optional<std::uint32_t> chosen = option_id && *option_id != 0 ? option_id : user;
  // An option id with no row, such as 0x01, leads to English, not to the user's locale.
  int row = chosen ? FindLanguageRow(*chosen) : -1;
  if (row < 0) row = kEnglishRow;
  g_locale.StartLanguageIndex = row;
  SelectLanguage(row);
}

}  // namespace arbor
