// Conversions between the 8-bit code pages of program texts and Unicode.
// The single-byte pages programs use (874, 1250 to 1258) convert by the
// player's own tables; the others through ICU, whose converters are opened
// once per code page and kept.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include <unicode/ucnv.h>

#include "values/detail/code_page_tables.h"

namespace arbor {

// The player's table of a page; null when it has none.
const CodePageTable* BuiltInCodePage(std::uint32_t code_page);

// A character in a built-in page, near matches allowed: its byte, '?' when
// the page lacks it, -1 when it writes as nothing (ICU's rule for
// default-ignorable characters). `exact` tells whether the byte reads back
// as the character (a character written as nothing counts as exact).
int WriteCharacter(const CodePageTable& table, char32_t c, bool* exact = nullptr);

// Through a table, as the shared converter of the page: every byte reads as
// one unit; unpaired surrogates and missing characters write as '?'. `out`
// needs room for wide.size() bytes; returns how many were written.
void ReadBytes(const CodePageTable& table, std::string_view bytes, std::u16string& out);
std::size_t WriteUnits(const CodePageTable& table, std::u16string_view wide, char* out);

struct ConverterCloser {
  void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using ConverterPtr = std::unique_ptr<UConverter, ConverterCloser>;

// The shared converter of a code page: unmappable characters become '?',
// near matches take the page's fallback. Null when ICU has no such page.
UConverter* CodePageConverter(std::uint32_t code_page);

// A fresh converter without fallbacks or substitution (for exact checks and
// tables). Null when ICU has no such page.
ConverterPtr OpenStrictConverter(std::uint32_t code_page);

// Exact conversions: false when a character has no byte in the page, or a
// byte no character (or does not come back as the same byte).
bool Utf8ToCodePage(std::string_view utf8, std::uint32_t code_page, std::string& out);
bool CodePageToUtf8(std::string_view bytes, std::uint32_t code_page, std::string& out);

}  // namespace arbor
