/*
 * Tests the locale startup code: finding a language id's row, selecting a row into the global
 * g_locale, letting the system code page patch the English row, parsing the language option, and
 * choosing the start language from that option or the environment. It also tests the startup
 * factorial table and the time-based random seed, and checks that each row's messages decode to
 * the expected UTF-8 text from the row's own code page. Each case constructs a Runtime before it
 * calls into the locale code.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "startup/locale.h"
#include "startup/runtime.h"
#include "values/code_page.h"

namespace arbor {
namespace {

// Each case looks up an id, selects the row it finds, and checks the five g_locale fields that the
// selection fills in. Fallbacks can point across rows: row 19 falls back to 1, row 1 falls back to
// 19, and row 5 falls back to itself.
TEST(Locale, SelectingARowSetsCodePageSeparatorAndFallback) {
  struct Case {
    std::uint32_t id;
    int row;
    std::uint32_t code_page, charset;
    char separator;
    int fallback;
  };
  const Case cases[] = {
      {0x09, 5, 1252, 0, '.', 5},     {0x1B, 19, 1250, 238, ',', 1},
      {0x05, 1, 1250, 238, ',', 19},  {0x15, 14, 1250, 238, ',', 1},
      {0x19, 17, 1251, 204, ',', 5},  {0x07, 3, 1252, 0, ',', 5},
  };
  for (const Case& c : cases) {
    Runtime rt;
    int row = FindLanguageRow(c.id);
    // ASSERT ends the test here, because selecting a wrong row would make every field check below
    // it meaningless.
    ASSERT_EQ(row, c.row) << c.id;
    SelectLanguage(row);
    EXPECT_EQ(g_locale.LanguageId, c.id);
    EXPECT_EQ(g_locale.ActiveCodePage, c.code_page) << c.id;
    EXPECT_EQ(g_locale.LanguageCharset, c.charset) << c.id;
    EXPECT_EQ(g_locale.DecimalSeparator, c.separator) << c.id;
    EXPECT_EQ(g_locale.FallbackLanguageIndex, c.fallback) << c.id;
  }
  // Id 0x11 has no row, and lookup reports that as -1.
  EXPECT_EQ(FindLanguageRow(0x11), -1);
}

// Only some system code pages replace the English row's values. 1250, 1253 and 1256 do. 1251 and
// 1255 leave it at 1252 with charset 0. SystemCharset follows the system page in every case, so
// 1255 gives 1 while the English row keeps 0.
TEST(Locale, SystemCodePagePatchesTheEnglishRowOnlyForSome) {
  struct Case {
    std::uint32_t system;
    std::uint32_t english_code_page, english_charset, system_charset;
  };
  const Case cases[] = {
      {1250, 1250, 238, 238}, {1251, 1252, 0, 204}, {1253, 1253, 161, 161},
      {1255, 1252, 0, 1},     {1256, 1256, 178, 178}, {1252, 1252, 0, 0},
  };
  for (const Case& c : cases) {
    Runtime rt;
    // The system page is applied before selection because the checks read g_locale, which
    // SelectLanguage fills from the row as it stands.
    ApplySystemCodePage(c.system);
    SelectLanguage(kEnglishRow);
    EXPECT_EQ(g_locale.ActiveCodePage, c.english_code_page) << c.system;
    EXPECT_EQ(g_locale.LanguageCharset, c.english_charset) << c.system;
    EXPECT_EQ(g_locale.SystemCharset, c.system_charset) << c.system;
  }
}

// Accepted forms are decimal ids, hex with an 0x or 0X prefix and digits in either case, and
// two-letter codes in either case; "1029" also yields 5. Rejected forms are empty text, unknown
// codes, a bare prefix, trailing junk, a minus sign and 99999.
TEST(Locale, LanguageOptionAcceptsIdsAndCodes) {
  struct Case {
    const char* text;
    std::optional<std::uint32_t> id;
  };
  const Case cases[] = {
      {"5", 5},      {"0x1B", 0x1B}, {"0X1b", 0x1B}, {"cs", 5},    {"SK", 0x1B},
      {"de", 7},     {"1029", 5},    {"", {}},       {"xx", {}},   {"0x", {}},
      {"12a", {}},   {"-3", {}},     {"99999", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseLanguageOption(c.text), c.id) << c.text;
}

// Saves and clears LC_ALL, LC_MESSAGES and LANG before each test and restores them afterwards.
// This way the host's locale cannot steer ChooseStartLanguage, and the process environment ends as
// it began.
class StartLanguage : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
      const char* v = std::getenv(name);
      // nullopt records that the variable was unset, so TearDown unsets it again instead of
      // setting it to an empty string.
      saved_.push_back({name, v ? std::optional<std::string>(v) : std::nullopt});
      unsetenv(name);
    }
  }
  void TearDown() override {
    for (auto& [name, value] : saved_) {
      if (value) setenv(name, value->c_str(), 1);
      else unsetenv(name);
    }
  }
  // The names point at the string literals in SetUp's list, so they stay valid until TearDown.
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

// A nonzero option takes precedence, then the locale taken from the environment, and row 5 when
// neither matches (ja, C, unset LANG, or option 0x11, which has no row). The last column shows
// that the system locale patches the English row whatever row is chosen. Czech gives 1250 even
// when 0x09 is selected, while Russian leaves 1252.
TEST_F(StartLanguage, OptionThenLocaleThenEnglish) {
  struct Case {
    const char* lang;
    std::optional<std::uint32_t> option;
    int row;
    std::uint32_t english_code_page;
  };
  const Case cases[] = {
      {"cs_CZ.UTF-8", std::nullopt, 1, 1250},
      {"cs_CZ.UTF-8", 0x09, 5, 1250},  // English on a Czech system uses 1250
      {"cs_CZ.UTF-8", 0, 1, 1250},     // 0 counts as not given
      {"ru_RU.UTF-8", 0x09, 5, 1252},
      {"ja_JP.UTF-8", std::nullopt, 5, 1252},
      {"C", std::nullopt, 5, 1252},
      {"", 0x11, 5, 1252},
      {"sk_SK", std::nullopt, 19, 1250},
  };
  for (const Case& c : cases) {
    Runtime rt;
    // An empty lang leaves LANG unset, which is a different case from the "C" locale.
    if (*c.lang) setenv("LANG", c.lang, 1);
    else unsetenv("LANG");
    ChooseStartLanguage(c.option);
    EXPECT_EQ(g_locale.LanguageIndex, c.row) << c.lang;
    EXPECT_EQ(g_locale.rows[kEnglishRow].code_page, c.english_code_page) << c.lang;
  }
  // LC_ALL outranks LANG, so Polish wins over German.
  setenv("LANG", "de_DE.UTF-8", 1);
  setenv("LC_ALL", "pl_PL.UTF-8", 1);
  Runtime rt;
  ChooseStartLanguage(std::nullopt);
  EXPECT_EQ(g_locale.LanguageIndex, kPolishRow);
}

// Entries are n! as doubles, and 170! is the last finite one.
TEST(Startup, FactorialTableAndSeed) {
  auto table = MakeFactorialTable();
  EXPECT_EQ(table[0], 1.0);
  EXPECT_EQ(table[1], 1.0);
  EXPECT_EQ(table[10], 3628800.0);
  // Exact equality holds because the entry is expected to be built by that very multiplication.
  EXPECT_EQ(table[170], 170 * table[169]);
  EXPECT_TRUE(std::isinf(table[171]));  // 171! is past the largest double
  // (2567 * 2 + 137 * 3 + 4) * 486875 - 5 * 1331825386, wrapped to 32 bits.
  EXPECT_EQ(RandomSeedFromTime(5, 2, 3, 4), static_cast<std::uint32_t>(
                                                 5549u * 486875u - 5u * 1331825386u));
  // All-zero inputs give seed 0.
  EXPECT_EQ(RandomSeedFromTime(0, 0, 0, 0), 0u);
}

}  // namespace
}  // namespace arbor

namespace arbor {
namespace {

// The messages are stored in their row's code page; read back as UTF-8 they
// are the texts users see.
TEST(Locale, MessagesReadCorrectlyInTheirCodePage) {
  struct Case {
    std::uint32_t id;
    const char* cancel;
    const char* all_files;
    const char* caption;
    const char* text;
  };
  const Case cases[] = {
      {0x09, "Cancel", "All files", "Insufficient Memory",
       "Sorry, this program will be terminated due to the insufficient memory!"},
      {0x05, "Storno", "Všechny soubory", "Nedostatek paměti",
       "Lituji, program bude ukončen z důvodu nedostatku paměti!"},
      {0x07, "Abbrechen", "Alle Dateien", "Speicherplatzmangel",
       "Ich bedauere, das Programm wird wegen Speicherplatzmangel beendet!"},
      {0x15, "Anuluj", "Wszystkie pliki", "Brak pamięci",
       "Żałuję, program będzie zakończony z powodu braku pamięci!"},
      {0x1B, "Storno", "Všetky súbory", "Nedostatok pamäti",
       "Ľutujem, program bude ukončený z dôvodu nedostatku pamäti!"},
      {0x19, "Cancel", "All files", "Insufficient Memory",
       "Sorry, this program will be terminated due to the insufficient memory!"},
  };
  // The rows are read straight from BaseLanguageTable, not through g_locale, so no Runtime is
  // needed. Id 0x19's row decodes to the same texts as 0x09's.
  for (const Case& c : cases) {
    const LanguageRow& row = BaseLanguageTable()[FindLanguageRow(c.id)];
    std::string cancel, all_files, caption, text;
    // ASSERT is used because a failed conversion leaves the string unusable for the comparisons
    // below.
    ASSERT_TRUE(CodePageToUtf8(row.messages->cancel, row.code_page, cancel));
    ASSERT_TRUE(CodePageToUtf8(row.messages->all_files, row.code_page, all_files));
    ASSERT_TRUE(CodePageToUtf8(row.messages->out_of_memory_caption, row.code_page, caption));
    ASSERT_TRUE(CodePageToUtf8(row.messages->out_of_memory_text, row.code_page, text));
    EXPECT_EQ(cancel, c.cancel) << c.id;
    EXPECT_EQ(all_files, c.all_files) << c.id;
    EXPECT_EQ(caption, c.caption) << c.id;
    EXPECT_EQ(text, c.text) << c.id;
  }
}

}  // namespace
}  // namespace arbor
