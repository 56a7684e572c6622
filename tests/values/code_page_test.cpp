// The player's code page tables and UTF-8 conversions against ICU, which
// they stand in for: every byte and every character of every table page.
#include <gtest/gtest.h>

#include <unicode/uchar.h>
#include <unicode/ucnv.h>
#include <unicode/ustring.h>

#include <string>
#include <vector>

#include "values/code_page.h"
#include "values/utf8.h"

namespace arbor {
namespace {

constexpr std::uint32_t kTablePages[] = {874, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258};


std::u16string IcuRead(UConverter* converter, std::string_view bytes, bool* ok = nullptr) {
  std::u16string out(bytes.size() * 2 + 2, u'\0');
  UErrorCode error = U_ZERO_ERROR;
  ucnv_resetToUnicode(converter);
  int n = ucnv_toUChars(converter, out.data(), static_cast<int32_t>(out.size()), bytes.data(),
                        static_cast<int32_t>(bytes.size()), &error);
  if (ok) *ok = U_SUCCESS(error);
  out.resize(U_SUCCESS(error) ? static_cast<std::size_t>(n) : 0);
  return out;
}

std::string IcuWrite(UConverter* converter, std::u16string_view wide, bool* ok = nullptr) {
  std::string out(wide.size() * 4 + 4, '\0');
  UErrorCode error = U_ZERO_ERROR;
  ucnv_resetFromUnicode(converter);
  int n = ucnv_fromUChars(converter, out.data(), static_cast<int32_t>(out.size()), wide.data(),
                          static_cast<int32_t>(wide.size()), &error);
  if (ok) *ok = U_SUCCESS(error);
  out.resize(U_SUCCESS(error) ? static_cast<std::size_t>(n) : 0);
  return out;
}

std::string TableWrite(const CodePageTable& table, std::u16string_view wide) {
  std::string out(wide.size(), '\0');
  out.resize(WriteUnits(table, wide, out.data()));
  return out;
}

std::u16string Units(char32_t c) {
  std::u16string out;
  if (c < 0x10000) {
    out.push_back(static_cast<char16_t>(c));
  } else {
    out.push_back(static_cast<char16_t>(0xD7C0 + (c >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 | (c & 0x3FF)));
  }
  return out;
}

TEST(CodePageTables, EveryByteReadsAsIcuReadsIt) {
  for (std::uint32_t page : kTablePages) {
    SCOPED_TRACE(page);
    const CodePageTable* table = BuiltInCodePage(page);
    ASSERT_NE(table, nullptr);
    // ICU's shared converter of the page ('?' for what it lacks, near
    // matches), and one that stops at the first gap.
    UConverter* loose = CodePageConverter(page);
    ConverterPtr strict = OpenStrictConverter(page);
    std::string all;
    for (int b = 0; b < 256; ++b) {
      const std::string byte(1, static_cast<char>(b));
      all += byte;
      std::u16string mine;
      ReadBytes(*table, byte, mine);
      EXPECT_EQ(mine, IcuRead(loose, byte)) << "byte " << b;
      bool exact = false;
      std::u16string strict_read = IcuRead(strict.get(), byte, &exact);
      EXPECT_EQ(table->exact[b] != 0, exact) << "byte " << b;
      // Each exact byte reads back as itself through the strict path too.
      std::string utf8;
      EXPECT_EQ(CodePageToUtf8(byte, page, utf8), exact && IcuWrite(strict.get(), strict_read) == byte)
          << "byte " << b;
    }
    std::u16string mine;
    ReadBytes(*table, all, mine);
    EXPECT_EQ(mine, IcuRead(loose, all));
  }
}

TEST(CodePageTables, EveryCharacterWritesAsIcuWritesIt) {
  for (std::uint32_t page : kTablePages) {
    SCOPED_TRACE(page);
    const CodePageTable* table = BuiltInCodePage(page);
    ASSERT_NE(table, nullptr);
    // ICU's shared converter of the page ('?' for what it lacks, near
    // matches), and one that stops at the first gap.
    UConverter* loose = CodePageConverter(page);
    ConverterPtr strict = OpenStrictConverter(page);
    // All of Unicode in one text, and the characters of the BMP one by one
    // strictly (no page has an exact byte beyond it).
    std::u16string all;
    for (char32_t c = 0; c <= 0x10FFFF; ++c)
      if (c < 0xD800 || c > 0xDFFF) all += Units(c);
    EXPECT_EQ(TableWrite(*table, all), IcuWrite(loose, all));
    for (char32_t c = 0; c < 0x10000; ++c) {
      if (c >= 0xD800 && c <= 0xDFFF) continue;
      bool icu_exact = false;
      std::string icu = IcuWrite(strict.get(), Units(c), &icu_exact);
      bool exact = false;
      int byte = WriteCharacter(*table, c, &exact);
      ASSERT_EQ(exact, icu_exact) << "U+" << std::hex << static_cast<std::uint32_t>(c);
      if (exact) {
        ASSERT_EQ(byte < 0 ? std::string() : std::string(1, static_cast<char>(byte)), icu);
      }
    }
    // Unpaired surrogates, alone, at the ends and between characters.
    const std::u16string odd[] = {u"\xD800", u"\xDC00", u"a\xD800", u"\xDFFFz", u"a\xDBFF\xDBFF\xDC00" u"b",
                                  u"\xDC00\xD800", u"x\xD83D\xDE00y\U000E0001"};
    for (const std::u16string& wide : odd) EXPECT_EQ(TableWrite(*table, wide), IcuWrite(loose, wide));
  }
}

TEST(CodePageTables, CaseMapsFollowIcuSimpleCaseMapping) {
  for (std::uint32_t page : kTablePages) {
    SCOPED_TRACE(page);
    const CodePageTable* table = BuiltInCodePage(page);
    ConverterPtr strict = OpenStrictConverter(page);
    for (int b = 1; b < 256; ++b) {
      bool ok = false;
      std::u16string c = IcuRead(strict.get(), std::string(1, static_cast<char>(b)), &ok);
      if (!ok) {
        EXPECT_EQ(table->upper[b], b);
        EXPECT_EQ(table->lower[b], b);
        continue;
      }
      // The page's byte for the mapped character, or the byte itself.
      auto expected = [&](UChar32 mapped) {
        for (int k = 0; k < 256; ++k) {
          bool exact = false;
          std::u16string other = IcuRead(strict.get(), std::string(1, static_cast<char>(k)), &exact);
          if (exact && other == Units(static_cast<char32_t>(mapped))) return k;
        }
        return b;
      };
      EXPECT_EQ(table->upper[b], expected(u_toupper(c[0]))) << "byte " << b;
      EXPECT_EQ(table->lower[b], expected(u_tolower(c[0]))) << "byte " << b;
    }
  }
}

TEST(CodePageTables, OnlyTheTablePagesAreBuiltIn) {
  EXPECT_EQ(BuiltInCodePage(1252)->code_page, 1252u);
  for (std::uint32_t page : {0u, 437u, 932u, 1249u, 1259u, 65001u}) EXPECT_EQ(BuiltInCodePage(page), nullptr);
}

TEST(CodePageTables, StrictTextConversionsAgreeWithIcu) {
  struct Case {
    std::uint32_t page;
    std::string utf8;
  };
  const Case cases[] = {{1250, "Příliš žluťoučký kůň"}, {1251, "Съешь же ещё"}, {1252, "naïve café €5"},
                        {1252, "ＡＢ"},  // only near matches in the page
                        {1253, "Ελληνικά"}, {1252, "soft\u00ADhyphen"}, {1250, "日本"}, {1257, "Šī ir pārbaude"}, {1252, "\xFF\xFE"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.utf8);
    ConverterPtr strict = OpenStrictConverter(c.page);
    std::u16string wide;
    const bool well_formed = Utf8ToUtf16(c.utf8, wide);
    bool icu_ok = false;
    std::string icu = IcuWrite(strict.get(), wide, &icu_ok);
    std::string mine;
    EXPECT_EQ(Utf8ToCodePage(c.utf8, c.page, mine), well_formed && icu_ok);
    if (well_formed && icu_ok) {
      EXPECT_EQ(mine, icu);
      std::string back;
      EXPECT_TRUE(CodePageToUtf8(mine, c.page, back));
      EXPECT_EQ(back, c.utf8);
    }
  }
}

// ---- UTF-8 ----

std::u16string IcuFromUtf8(std::string_view utf8) {
  std::u16string out(utf8.size() + 1, u'\0');
  UErrorCode error = U_ZERO_ERROR;
  int32_t n = 0;
  u_strFromUTF8WithSub(out.data(), static_cast<int32_t>(out.size()), &n, utf8.data(),
                       static_cast<int32_t>(utf8.size()), 0xFFFD, nullptr, &error);
  out.resize(static_cast<std::size_t>(n));
  return out;
}

TEST(Utf8, IllFormedSequencesBecomeSubstitutesAsInIcu) {
  // Every sequence of up to two bytes, and every one of up to four from bytes
  // at the edges of the ranges a lead byte allows; a separator between them,
  // which no sequence can swallow.
  std::string all;
  for (int a = 0; a < 256; ++a) {
    all += static_cast<char>(a);
    all += '|';
    for (int b = 0; b < 256; ++b) all += {static_cast<char>(a), static_cast<char>(b), '|'};
  }
  const unsigned char edges[] = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC1, 0xC2, 0xDF,
                                 0xE0, 0xE1, 0xEC, 0xED, 0xEE, 0xEF, 0xF0, 0xF1, 0xF3, 0xF4, 0xF5, 0xFF};
  for (unsigned char a : edges)
    for (unsigned char b : edges)
      for (unsigned char c : edges) {
        all += {static_cast<char>(a), static_cast<char>(b), static_cast<char>(c), '|'};
        for (unsigned char d : edges)
          all += {static_cast<char>(a), static_cast<char>(b), static_cast<char>(c), static_cast<char>(d), '|'};
      }
  std::u16string mine;
  EXPECT_FALSE(Utf8ToUtf16(all, mine));
  EXPECT_EQ(mine, IcuFromUtf8(all));
  // A truncated sequence at the very end.
  for (std::string_view tail : {"\xE2\x82", "\xF0\x9F\x98", "\xC3"}) {
    EXPECT_FALSE(Utf8ToUtf16(tail, mine));
    EXPECT_EQ(mine, IcuFromUtf8(tail));
  }
  EXPECT_TRUE(Utf8ToUtf16("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", mine));
  EXPECT_EQ(mine, u"a\u00E9\u20AC\U0001F600");
}

TEST(Utf8, UnpairedSurrogatesBecomeSubstitutes) {
  std::string out;
  EXPECT_TRUE(Utf16ToUtf8(u"a\u00E9\U0001F600", out));
  EXPECT_EQ(out, "a\xC3\xA9\xF0\x9F\x98\x80");
  EXPECT_FALSE(Utf16ToUtf8(u"\xD800x\xDC00", out));
  EXPECT_EQ(out, "\xEF\xBF\xBDx\xEF\xBF\xBD");
}

}  // namespace
}  // namespace arbor
