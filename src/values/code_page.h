// Conversions between the 8-bit code pages of program texts and Unicode,
// through ICU. Converters are opened once per code page and kept.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include <unicode/ucnv.h>

namespace arbor {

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
