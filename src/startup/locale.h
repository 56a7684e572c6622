// Language table and the process-wide locale state: which language row is
// selected, its code page and character set, the decimal separator and the
// fallback row for texts.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace arbor {

struct LanguageMessages {
  // 8-bit texts in the row's code page.
  std::string_view cancel;
  std::string_view all_files;
  std::string_view out_of_memory_caption;
  std::string_view out_of_memory_text;
};

struct LanguageRow {
  std::uint32_t primary_id;
  std::uint32_t code_page;
  std::uint32_t charset;
  const LanguageMessages* messages;
};

inline constexpr int kLanguageRows = 23;
inline constexpr int kEnglishRow = 5;
inline constexpr int kCzechRow = 1;
inline constexpr int kPolishRow = 14;
inline constexpr int kSlovakRow = 19;

struct LocaleState {
  std::array<LanguageRow, kLanguageRows> rows{};  // English may be patched
  int LanguageIndex = kEnglishRow;
  std::uint32_t LanguageId = 9;
  std::uint32_t ActiveCodePage = 1252;
  std::uint32_t LanguageCharset = 0;
  char DecimalSeparator = '.';
  int FallbackLanguageIndex = kEnglishRow;
  std::uint32_t SystemCodePage = 1252;
  std::uint32_t SystemCharset = 0;
  int StartLanguageIndex = kEnglishRow;  // the row chosen at start-up

  void Reset();
};

// The process-wide locale; a new runtime resets it.
extern LocaleState g_locale;

// The fixed table as it stands before any system patch.
const std::array<LanguageRow, kLanguageRows>& BaseLanguageTable();

// Row of a primary language id, or -1 when the table has none.
int FindLanguageRow(std::uint32_t primary_id);

// Makes a row current: copies its id, code page and character set, sets the
// decimal separator and the fallback row.
void SelectLanguage(int row);

// Applies the system's ANSI code page: sets SystemCharset and, for 1250,
// 1253, 1254 and 1256, gives the English row that code page and character set.
void ApplySystemCodePage(std::uint32_t code_page);

// Character set of an ANSI code page (1 when it has none of its own).
std::uint32_t CharsetOfCodePage(std::uint32_t code_page);

// The primary language id of a language given on the command line: decimal,
// 0x hex, or a two-letter code. Empty when the text is none of these.
std::optional<std::uint32_t> ParseLanguageOption(std::string_view text);

// Primary language id of a two-letter (ISO 639-1) code; empty if unknown.
std::optional<std::uint32_t> PrimaryIdOfCode(std::string_view code);

// The two-letter code of a primary language id; empty if it has none.
std::string_view CodeOfPrimaryId(std::uint32_t primary_id);

// The user's locale from the environment (LC_ALL, LC_MESSAGES, LANG), as a
// primary language id; empty for "C", "POSIX" or an unset locale.
std::optional<std::uint32_t> UserLocaleLanguage();

// The ANSI code page a Windows system of that language would use.
std::uint32_t AnsiCodePageOfLanguage(std::optional<std::uint32_t> primary_id);

// The run-time language switch: selects the language (or, when it has no
// row, the one chosen at start-up) and reads the loaded texts again.
void SwitchLanguage(std::uint32_t primary_id);

// Start-up language choice: option, else user's locale, else English. Applies
// the system code page of the user's locale and selects the row.
void ChooseStartLanguage(std::optional<std::uint32_t> option_id);

}  // namespace arbor
