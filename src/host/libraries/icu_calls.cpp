// ICU, for the code pages the player has no table of (rich text, tools),
// case folding beyond ASCII and the locale's collation. Its functions carry
// the library's major version in their names, as its headers rename them.
#include <unicode/uchar.h>
#include <unicode/ucnv.h>
#include <unicode/ucol.h>
#include <unicode/uloc.h>
#include <unicode/ustring.h>
#include <unicode/uvernum.h>

#include "host/libraries/lazy_library.h"

namespace {
// The soname's suffix is the major version from uvernum.h, expanded before quoting, so the library
// opened matches the headers built against.
arbor::LazyLibrary g_icu_common("libicuuc.so." ARBOR_LIBRARY_NAME(U_ICU_VERSION_MAJOR_NUM), "converting text");
// Collation lives in the separate i18n library, so a run that only converts text or folds case
// never opens it.
arbor::LazyLibrary g_icu_i18n("libicui18n.so." ARBOR_LIBRARY_NAME(U_ICU_VERSION_MAJOR_NUM), "comparing texts");
}  // namespace

// ARBOR_REAL quotes the expanded name, so the symbol looked up carries the same version suffix as
// the function defined below.
#define ICU(function) ARBOR_REAL(g_icu_common, function)
#define ICU_I18N(function) ARBOR_REAL(g_icu_i18n, function)

extern "C" {

// Every wrapper passes the UErrorCode pointer through, so a call on an already failed code behaves
// as in ICU itself.
UConverter* ucnv_open(const char* name, UErrorCode* error) { return ICU(ucnv_open)(name, error); }
void ucnv_close(UConverter* converter) { ICU(ucnv_close)(converter); }
int32_t ucnv_fromUChars(UConverter* converter, char* dest, int32_t capacity, const UChar* src, int32_t length,
                        UErrorCode* error) {
  return ICU(ucnv_fromUChars)(converter, dest, capacity, src, length, error);
}
int32_t ucnv_toUChars(UConverter* converter, UChar* dest, int32_t capacity, const char* src, int32_t length,
                      UErrorCode* error) {
  return ICU(ucnv_toUChars)(converter, dest, capacity, src, length, error);
}
// A streaming conversion: the real call advances target and source in place, and fills offsets
// when they are given.
void ucnv_toUnicode(UConverter* converter, UChar** target, const UChar* target_limit, const char** source,
                    const char* source_limit, int32_t* offsets, UBool flush, UErrorCode* error) {
  ICU(ucnv_toUnicode)(converter, target, target_limit, source, source_limit, offsets, flush, error);
}
int8_t ucnv_getMaxCharSize(const UConverter* converter) { return ICU(ucnv_getMaxCharSize)(converter); }
void ucnv_resetToUnicode(UConverter* converter) { ICU(ucnv_resetToUnicode)(converter); }
void ucnv_resetFromUnicode(UConverter* converter) { ICU(ucnv_resetFromUnicode)(converter); }
void ucnv_setFallback(UConverter* converter, UBool on) { ICU(ucnv_setFallback)(converter, on); }
void ucnv_setSubstChars(UConverter* converter, const char* chars, int8_t length, UErrorCode* error) {
  ICU(ucnv_setSubstChars)(converter, chars, length, error);
}
void ucnv_setToUCallBack(UConverter* converter, UConverterToUCallback action, const void* context,
                         UConverterToUCallback* old_action, const void** old_context, UErrorCode* error) {
  ICU(ucnv_setToUCallBack)(converter, action, context, old_action, old_context, error);
}
// The old action and context out-parameters reach the real call, so a caller can restore the
// callback it replaced.
void ucnv_setFromUCallBack(UConverter* converter, UConverterFromUCallback action, const void* context,
                           UConverterFromUCallback* old_action, const void** old_context, UErrorCode* error) {
  ICU(ucnv_setFromUCallBack)(converter, action, context, old_action, old_context, error);
}
// The callbacks that stop a conversion at the first unmappable character.
void UCNV_TO_U_CALLBACK_STOP(const void* context, UConverterToUnicodeArgs* args, const char* units,
                             int32_t length, UConverterCallbackReason reason, UErrorCode* error) {
  // A caller that passes UCNV_TO_U_CALLBACK_STOP passes this wrapper's address; ICU then calls the
  // wrapper, which hands the call on to the real callback.
  ICU(UCNV_TO_U_CALLBACK_STOP)(context, args, units, length, reason, error);
}
void UCNV_FROM_U_CALLBACK_STOP(const void* context, UConverterFromUnicodeArgs* args, const UChar* units,
                               int32_t length, UChar32 code_point, UConverterCallbackReason reason,
                               UErrorCode* error) {
  ICU(UCNV_FROM_U_CALLBACK_STOP)(context, args, units, length, code_point, reason, error);
}

// Single code points need no error code; the string form below can fail on capacity.
UChar32 u_foldCase(UChar32 c, uint32_t options) { return ICU(u_foldCase)(c, options); }
UChar32 u_tolower(UChar32 c) { return ICU(u_tolower)(c); }
UChar32 u_toupper(UChar32 c) { return ICU(u_toupper)(c); }
int32_t u_strFoldCase(UChar* dest, int32_t capacity, const UChar* src, int32_t length, uint32_t options,
                      UErrorCode* error) {
  return ICU(u_strFoldCase)(dest, capacity, src, length, options, error);
}
// Answered from the common library, so asking for the locale does not open the i18n one.
const char* uloc_getDefault() { return ICU(uloc_getDefault)(); }

UCollator* ucol_open(const char* locale, UErrorCode* error) { return ICU_I18N(ucol_open)(locale, error); }
void ucol_close(UCollator* collator) { ICU_I18N(ucol_close)(collator); }
void ucol_setStrength(UCollator* collator, UCollationStrength strength) {
  ICU_I18N(ucol_setStrength)(collator, strength);
}
// A length of -1 means a NUL-terminated string, as in ICU.
UCollationResult ucol_strcoll(const UCollator* collator, const UChar* a, int32_t a_length, const UChar* b,
                              int32_t b_length) {
  return ICU_I18N(ucol_strcoll)(collator, a, a_length, b, b_length);
}

}  // extern "C"
