/*
 * Converts texts between 8-bit code pages and Unicode. Pages with a built-in table are converted
 * without ICU, and all other pages go through ICU converters. The lenient paths (WriteCharacter,
 * ReadBytes, WriteUnits and the cached converter) put '?' in place of missing characters or drop
 * them. The exact conversions go through UTF-16, fail on any unmappable unit, and accept read text
 * only after writing it back gives the same bytes. Cached converters are kept for the rest of the
 * run, while strict ones are opened on each call and closed by ConverterPtr.
 */
#include "values/code_page.h"

#include <algorithm>
#include <iterator>
#include <utility>
#include <vector>

#include "values/utf8.h"

namespace arbor {
namespace {

#include "values/detail/code_page_tables.inc"

// A lone surrogate is never in the dropped set, so WriteCharacter writes it as '?' with exact
// false.
bool IsSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

bool IsDropped(char32_t c) {
  // A linear scan over inclusive ranges, reached only when the write table has no entry for c.
  for (const CodePointRange& range : kDroppedCharacters)
    if (c >= range.first && c <= range.last) return true;
  return false;
}

// Strict: false when a byte is not one of the page's characters.
bool ReadExactly(const CodePageTable& table, std::string_view bytes, std::u16string& out) {
  // On failure, `out` keeps the characters read before the bad byte.
  out.clear();
  for (char byte : bytes) {
    const auto b = static_cast<unsigned char>(byte);
    if (!table.exact[b]) return false;
    out.push_back(table.reads[b]);
  }
  return true;
}

// Strict: false when a character has no byte that reads back as it.
bool WriteExactly(const CodePageTable& table, std::u16string_view wide, std::string& out) {
  out.clear();
  for (std::size_t pos = 0; pos < wide.size();) {
    bool exact = false;
    // pos moves on only through NextCodePoint, so a surrogate pair gives one code point and at
    // most one byte.
    int byte = WriteCharacter(table, NextCodePoint(wide, pos), &exact);
    if (!exact) return false;
    // A dropped character (-1) counts as exact but adds no byte.
    if (byte >= 0) out.push_back(static_cast<char>(byte));
  }
  return true;
}

UConverter* OpenConverter(std::uint32_t code_page) {
  // Tries the ICU name windows-N and then cpN. The error is reset for each attempt because ICU
  // calls do nothing while it already holds a failure.
  for (const char* prefix : {"windows-", "cp"}) {
    UErrorCode error = U_ZERO_ERROR;
    std::string name = prefix + std::to_string(code_page);
    UConverter* converter = ucnv_open(name.c_str(), &error);
    if (U_SUCCESS(error)) return converter;
  }
  return nullptr;
}

// UTF-16 between the two steps; U_FAILURE covers unmappable input because
// strict converters stop on it.
bool ToUnicode(UConverter* converter, std::string_view bytes, std::u16string& out) {
  // Allows two UTF-16 units per input byte plus one, and is trimmed to n afterwards.
  out.resize(bytes.size() * 2 + 1);
  UErrorCode error = U_ZERO_ERROR;
  int n = ucnv_toUChars(converter, out.data(), static_cast<int>(out.size()), bytes.data(),
                        static_cast<int>(bytes.size()), &error);
  if (U_FAILURE(error)) return false;
  out.resize(static_cast<std::size_t>(n));
  return true;
}

bool FromUnicode(UConverter* converter, std::u16string_view wide, std::string& out) {
  // Allows the converter's widest character for every unit, plus one.
  out.resize(wide.size() * static_cast<std::size_t>(ucnv_getMaxCharSize(converter)) + 1);
  UErrorCode error = U_ZERO_ERROR;
  int n = ucnv_fromUChars(converter, out.data(), static_cast<int>(out.size()), wide.data(),
                          static_cast<int>(wide.size()), &error);
  if (U_FAILURE(error)) return false;
  out.resize(static_cast<std::size_t>(n));
  return true;
}

}  // namespace

const CodePageTable* BuiltInCodePage(std::uint32_t code_page) {
  for (const CodePageTable* table : kCodePageTables)
    if (table->code_page == code_page) return table;
  return nullptr;
}

int WriteCharacter(const CodePageTable& table, char32_t c, bool* exact) {
  const CodePageWrite* begin = table.writes;
  const CodePageWrite* end = begin + table.write_count;
  // Binary search, which relies on the table's writes being sorted by code point.
  const CodePageWrite* found = std::lower_bound(
      begin, end, c, [](const CodePageWrite& w, char32_t v) { return w.code_point < v; });
  const bool hit = found != end && found->code_point == c;
  if (hit) {
    if (exact) *exact = found->exact;
    return found->byte;
  }
  // Dropping is no failure, not even for exact conversions (as in ICU).
  const bool dropped = !IsSurrogate(c) && IsDropped(c);
  if (exact) *exact = dropped;
  // A missing code point in a dropped range gives -1 with exact true; any other missing one gives
  // '?' with exact false.
  return dropped ? -1 : '?';
}

void ReadBytes(const CodePageTable& table, std::string_view bytes, std::u16string& out) {
  // No exactness check: each byte, defined or not, reads as its table unit.
  out.resize(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i)
    out[i] = table.reads[static_cast<unsigned char>(bytes[i])];
}

std::size_t WriteUnits(const CodePageTable& table, std::u16string_view wide, char* out) {
  std::size_t n = 0;
  for (std::size_t pos = 0; pos < wide.size();) {
    int byte = WriteCharacter(table, NextCodePoint(wide, pos));
    // A result of -1 writes nothing, so n can be smaller than wide.size().
    if (byte >= 0) out[n++] = static_cast<char>(byte);
  }
  return n;
}

UConverter* CodePageConverter(std::uint32_t code_page) {
  static std::vector<std::pair<std::uint32_t, ConverterPtr>> cache;
  // Lookup is linear. A page ICU lacks is cached as null too, so it is never opened again.
  for (auto& [page, converter] : cache)
    if (page == code_page) return converter.get();
  UConverter* converter = OpenConverter(code_page);
  if (converter) {
    UErrorCode error = U_ZERO_ERROR;
    // '?' substitution and fallbacks make this converter lenient, like WriteUnits.
    ucnv_setSubstChars(converter, "?", 1, &error);
    ucnv_setFallback(converter, true);
  }
  cache.emplace_back(code_page, ConverterPtr(converter));
  return converter;
}

ConverterPtr OpenStrictConverter(std::uint32_t code_page) {
  ConverterPtr converter(OpenConverter(code_page));
  if (!converter) return converter;
  UErrorCode error = U_ZERO_ERROR;
  // STOP callbacks end a conversion at the first unmappable unit with a failure code, which
  // ToUnicode and FromUnicode report as false.
  ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &error);
  error = U_ZERO_ERROR;
  ucnv_setFromUCallBack(converter.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &error);
  return converter;
}

bool Utf8ToCodePage(std::string_view utf8, std::uint32_t code_page, std::string& out) {
  if (const CodePageTable* table = BuiltInCodePage(code_page)) {
    std::u16string wide;
    return Utf8ToUtf16(utf8, wide) && WriteExactly(*table, wide, out);
  }
  ConverterPtr converter = OpenStrictConverter(code_page);
  std::u16string wide;
  return converter && Utf8ToUtf16(utf8, wide) && FromUnicode(converter.get(), wide, out);
}

bool CodePageToUtf8(std::string_view bytes, std::uint32_t code_page, std::string& out) {
  if (const CodePageTable* table = BuiltInCodePage(code_page)) {
    std::u16string wide;
    std::string back;
    // Each byte has its own character, but a byte may read as what
    // another byte writes: only a round trip proves the text exact.
    return ReadExactly(*table, bytes, wide) && Utf16ToUtf8(wide, out) &&
           WriteExactly(*table, wide, back) && back == bytes;
  }
  ConverterPtr converter = OpenStrictConverter(code_page);
  std::u16string wide;
  std::string back;
  if (!converter || !ToUnicode(converter.get(), bytes, wide) || !Utf16ToUtf8(wide, out))
    return false;
  // Writing back and comparing rejects bytes that read as a character some other byte writes.
  return FromUnicode(converter.get(), wide, back) && back == bytes;
}

}  // namespace arbor
