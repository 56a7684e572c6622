// Writes the single-byte code page tables of src/values/detail/ from ICU, so
// that converting program texts needs no ICU at run time. Run through
// scripts/code_pages/make_tables; the tests compare the tables with ICU.
//
// Per page: what each byte reads as (with the substitute for bytes the page
// leaves undefined), which bytes are exact characters, every character that
// writes as a byte (marked exact or fallback), and the byte case tables the
// text functions use (simple case mapping of the character, kept when the
// page holds the result).
#include <unicode/uchar.h>
#include <unicode/ucnv.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr int kPages[] = {874, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258};

[[noreturn]] void Fail(int page, const char* why) {
  std::fprintf(stderr, "make_tables: code page %d: %s\n", page, why);
  std::exit(1);
}

// Characters some page writes as nothing (ICU drops default-ignorable
// characters a page lacks instead of writing the substitute).
std::set<UChar32> g_dropped;
std::vector<std::set<UChar32>> g_dropped_by_page, g_written_by_page;

UConverter* Open(int page) {
  for (const char* prefix : {"windows-", "cp"}) {
    UErrorCode error = U_ZERO_ERROR;
    std::string name = prefix + std::to_string(page);
    UConverter* converter = ucnv_open(name.c_str(), &error);
    if (U_SUCCESS(error)) return converter;
  }
  Fail(page, "ICU has no such page");
}

// The converter the player shows texts with: '?' for what the page lacks,
// near matches allowed.
UConverter* OpenLoose(int page) {
  UConverter* converter = Open(page);
  UErrorCode error = U_ZERO_ERROR;
  ucnv_setSubstChars(converter, "?", 1, &error);
  ucnv_setFallback(converter, true);
  return converter;
}

UConverter* OpenStrict(int page) {
  UConverter* converter = Open(page);
  UErrorCode error = U_ZERO_ERROR;
  ucnv_setToUCallBack(converter, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &error);
  error = U_ZERO_ERROR;
  ucnv_setFromUCallBack(converter, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &error);
  return converter;
}

// One byte to UTF-16; -1 when the conversion fails or gives other than one unit.
int Read(UConverter* converter, int byte) {
  char in = static_cast<char>(byte);
  UChar out[4];
  UErrorCode error = U_ZERO_ERROR;
  ucnv_resetToUnicode(converter);
  int n = ucnv_toUChars(converter, out, 4, &in, 1, &error);
  return U_SUCCESS(error) && n == 1 ? out[0] : -1;
}

// One code point to bytes; the bytes, or empty when the conversion fails
// (`ok` tells an empty result from a failure).
std::string Write(UConverter* converter, UChar32 c, bool* ok = nullptr) {
  UChar in[2];
  int length = 0;
  UBool bad = false;
  U16_APPEND(in, length, 2, c, bad);
  char out[8];
  UErrorCode error = U_ZERO_ERROR;
  ucnv_resetFromUnicode(converter);
  int n = ucnv_fromUChars(converter, out, sizeof out, in, length, &error);
  if (ok) *ok = U_SUCCESS(error) && !bad;
  if (U_FAILURE(error) || bad) return {};
  return std::string(out, static_cast<std::size_t>(n));
}

void WritePage(int page) {
  UConverter* loose = OpenLoose(page);
  UConverter* strict = OpenStrict(page);
  if (ucnv_getMaxCharSize(loose) != 1) Fail(page, "not a single-byte page");

  int reads[256];
  int exact[256];
  for (int b = 0; b < 256; ++b) {
    reads[b] = Read(loose, b);
    exact[b] = Read(strict, b);
    if (reads[b] < 0) Fail(page, "a byte reads as other than one unit");
    if (exact[b] >= 0 && exact[b] != reads[b]) Fail(page, "exact and loose reads differ");
  }

  struct Entry {
    UChar32 c;
    int byte;
    bool exact;
  };
  std::vector<Entry> writes;
  std::set<UChar32> dropped, written;
  for (UChar32 c = 0; c <= 0x10FFFF; ++c) {
    if (U_IS_SURROGATE(c)) continue;
    std::string loose_bytes = Write(loose, c);
    bool strict_ok = false;
    std::string strict_bytes = Write(strict, c, &strict_ok);
    if (loose_bytes.empty() && strict_bytes.empty()) {
      // Dropped even when exact conversion is asked for.
      if (!strict_ok) Fail(page, "a character written as nothing fails exact conversion");
      dropped.insert(c);
      continue;
    }
    if (loose_bytes.size() != 1) Fail(page, "a character writes as other than one byte");
    if (!strict_bytes.empty() && strict_bytes != loose_bytes) Fail(page, "exact and loose writes differ");
    written.insert(c);
    if (loose_bytes == "?" && strict_bytes.empty()) continue;  // the substitute
    if (c > 0xFFFF) Fail(page, "a character outside the BMP has a byte");
    writes.push_back({c, static_cast<unsigned char>(loose_bytes[0]), !strict_bytes.empty()});
  }

  // As the player built them from ICU at run time: a byte's first match wins.
  auto byte_of = [&](UChar32 c) {
    for (int b = 0; b < 256; ++b)
      if (exact[b] == c) return b;
    return -1;
  };
  int upper[256], lower[256];
  for (int b = 0; b < 256; ++b) {
    upper[b] = lower[b] = b;
    if (b == 0 || exact[b] < 0) continue;
    int up = byte_of(u_toupper(exact[b]));
    int low = byte_of(u_tolower(exact[b]));
    if (up >= 0) upper[b] = up;
    if (low >= 0) lower[b] = low;
  }

  auto row = [](const char* name, const int* values, const char* format) {
    std::printf("    {");
    for (int b = 0; b < 256; ++b) {
      if (b % 8 == 0) std::printf("\n     ");
      std::printf(format, values[b]);
    }
    std::printf("},  // %s\n", name);
  };

  std::printf("constexpr CodePageWrite kWrites%d[] = {", page);
  for (std::size_t i = 0; i < writes.size(); ++i) {
    if (i % 4 == 0) std::printf("\n    ");
    std::printf("{0x%04X, 0x%02X, %d}, ", writes[i].c, writes[i].byte, writes[i].exact ? 1 : 0);
  }
  std::printf("\n};\n\n");

  std::printf("constexpr CodePageTable kPage%d = {\n    %d,\n", page, page);
  row("reads", reads, " 0x%04X,");
  int defined[256];
  for (int b = 0; b < 256; ++b) defined[b] = exact[b] >= 0;
  row("exact", defined, " %d,");
  row("upper", upper, " 0x%02X,");
  row("lower", lower, " 0x%02X,");
  std::printf("    kWrites%d,\n    %zu,\n};\n\n", page, writes.size());

  ucnv_close(loose);
  ucnv_close(strict);
  g_dropped.insert(dropped.begin(), dropped.end());
  g_dropped_by_page.push_back(dropped);
  g_written_by_page.push_back(written);
}

// One list of dropped characters serves every page: a page drops exactly
// those it has no byte for.
void WriteDropped() {
  for (std::size_t i = 0; i < g_dropped_by_page.size(); ++i)
    for (UChar32 c : g_dropped)
      if (!g_dropped_by_page[i].count(c) && !g_written_by_page[i].count(c))
        Fail(kPages[i], "drops other characters than the other pages");
  std::printf("constexpr CodePointRange kDroppedCharacters[] = {");
  int n = 0;
  for (auto it = g_dropped.begin(); it != g_dropped.end();) {
    UChar32 first = *it, last = *it;
    for (++it; it != g_dropped.end() && *it == last + 1; ++it) last = *it;
    if (n++ % 4 == 0) std::printf("\n    ");
    std::printf("{0x%04X, 0x%04X}, ", first, last);
  }
  std::printf("\n};\n\n");
}

}  // namespace

int main() {
  std::printf("// Generated by scripts/code_pages/make_tables from ICU %s: do not edit.\n\n",
              U_ICU_VERSION);
  for (int page : kPages) WritePage(page);
  WriteDropped();
  std::printf("constexpr const CodePageTable* kCodePageTables[] = {");
  for (int page : kPages) std::printf("&kPage%d, ", page);
  std::printf("};\n");
}
