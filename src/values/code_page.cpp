#include "values/code_page.h"

#include <unicode/ustring.h>

#include <utility>
#include <vector>

namespace arbor {
namespace {

UConverter* OpenConverter(std::uint32_t code_page) {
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
  out.resize(bytes.size() * 2 + 1);
  UErrorCode error = U_ZERO_ERROR;
  int n = ucnv_toUChars(converter, out.data(), static_cast<int>(out.size()), bytes.data(),
                        static_cast<int>(bytes.size()), &error);
  if (U_FAILURE(error)) return false;
  out.resize(static_cast<std::size_t>(n));
  return true;
}

bool FromUnicode(UConverter* converter, std::u16string_view wide, std::string& out) {
  out.resize(wide.size() * static_cast<std::size_t>(ucnv_getMaxCharSize(converter)) + 1);
  UErrorCode error = U_ZERO_ERROR;
  int n = ucnv_fromUChars(converter, out.data(), static_cast<int>(out.size()), wide.data(),
                          static_cast<int>(wide.size()), &error);
  if (U_FAILURE(error)) return false;
  out.resize(static_cast<std::size_t>(n));
  return true;
}

bool Utf8ToUtf16(std::string_view utf8, std::u16string& out) {
  out.resize(utf8.size() + 1);
  UErrorCode error = U_ZERO_ERROR;
  int n = 0;
  u_strFromUTF8(out.data(), static_cast<int>(out.size()), &n, utf8.data(),
                static_cast<int>(utf8.size()), &error);
  if (U_FAILURE(error)) return false;
  out.resize(static_cast<std::size_t>(n));
  return true;
}

bool Utf16ToUtf8(std::u16string_view wide, std::string& out) {
  out.resize(wide.size() * 3 + 1);
  UErrorCode error = U_ZERO_ERROR;
  int n = 0;
  u_strToUTF8(out.data(), static_cast<int>(out.size()), &n, wide.data(),
              static_cast<int>(wide.size()), &error);
  if (U_FAILURE(error)) return false;
  out.resize(static_cast<std::size_t>(n));
  return true;
}

}  // namespace

UConverter* CodePageConverter(std::uint32_t code_page) {
  static std::vector<std::pair<std::uint32_t, ConverterPtr>> cache;
  for (auto& [page, converter] : cache)
    if (page == code_page) return converter.get();
  UConverter* converter = OpenConverter(code_page);
  if (converter) {
    UErrorCode error = U_ZERO_ERROR;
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
  ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &error);
  error = U_ZERO_ERROR;
  ucnv_setFromUCallBack(converter.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &error);
  return converter;
}

bool Utf8ToCodePage(std::string_view utf8, std::uint32_t code_page, std::string& out) {
  ConverterPtr converter = OpenStrictConverter(code_page);
  std::u16string wide;
  return converter && Utf8ToUtf16(utf8, wide) && FromUnicode(converter.get(), wide, out);
}

bool CodePageToUtf8(std::string_view bytes, std::uint32_t code_page, std::string& out) {
  ConverterPtr converter = OpenStrictConverter(code_page);
  std::u16string wide;
  std::string back;
  if (!converter || !ToUnicode(converter.get(), bytes, wide) || !Utf16ToUtf8(wide, out))
    return false;
  return FromUnicode(converter.get(), wide, back) && back == bytes;
}

}  // namespace arbor
