/*
 * Implements the byte text value. Each Text points at a counted block: a header, then the
 * characters, then a zero byte. Copies share the block, and every change goes through Reshape,
 * which copies a shared block before writing and resizes a private one in place. The bytes are in
 * the active code page. Conversion to and from UTF-16 uses the player's built-in page table when
 * the page has one and an ICU converter otherwise, and the same choice picks the byte case maps
 * for UpperCase and LowerCase. Ordering uses an ICU collator for the user's locale, kept until the
 * locale changes. TextList keeps an array of block pointers, each holding one reference.
 */
#include "values/text.h"

#include "values/code_page.h"

#include <unicode/ucnv.h>
#include <unicode/ucol.h>
#include <unicode/uchar.h>
#include <unicode/uloc.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

#include "startup/locale.h"
#include "startup/memory.h"
#include "values/utf8.h"

namespace arbor {

// The shared empty block: count 1, length 0, Reserved -1. IsStatic keeps it from ever being freed,
// so every default Text can share it.
StaticTextData<1> EmptyText{{1, 0, -1}, {0}};

namespace {

// The text that NumberedName gives when nothing of the name is left.
StaticTextData<2> g_hash_text{{1, 1, -1}, {'#', 0}};

// The characters start right after the header, so a block of n characters needs this plus n + 1
// bytes.
constexpr std::ptrdiff_t kHeaderSize = sizeof(TextData);

TextData* EmptyBlock() { return &EmptyText.Head; }

// Only these two blocks are static; FreeBlock, IsPrivate, SetIndex and MakePrivate all rely on
// this test to leave them untouched.
bool IsStatic(const TextData* data) {
  return data == &EmptyText.Head || data == &g_hash_text.Head;
}

// For example, a length of 5 gives the header plus 6 bytes, the last one for the terminating zero.
std::ptrdiff_t BlockSize(int length) { return kHeaderSize + length + 1; }

// A new block with count 1 and `length` characters, not yet filled, but
// terminated.
TextData* NewBlock(int length) {
  // Reserved starts at -1, the same value Reshape restores after any change.
  auto* data = static_cast<TextData*>(MemoryAlloc(BlockSize(length)));
  data->RefCount = 1;
  data->Length = length;
  data->Reserved = -1;
  data->Chars()[length] = 0;
  return data;
}

int ClipLength(std::int64_t length) {
  // A negative length gives 0 and anything beyond kMaxLength is cut to kMaxLength, so the result
  // always fits an int block length.
  return static_cast<int>(std::clamp<std::int64_t>(length, 0, Text::kMaxLength));
}

int CStringLength(const char* chars) {
  return chars ? ClipLength(static_cast<std::int64_t>(std::strlen(chars))) : 0;
}

// The characters before the first zero byte.
std::string_view UpToZero(std::string_view text) {
  // find gives npos when there is no zero, and the min turns that into the whole text.
  return text.substr(0, std::min(text.find('\0'), text.size()));
}

// ---- Code page conversion ----

// The player's table of the active page, or null when ICU converts it.
// A page neither has reads as 1252.
const CodePageTable* ActiveTable() {
  const CodePageTable* table = BuiltInCodePage(g_locale.ActiveCodePage);
  // A built-in table wins; a null table with an ICU converter means "convert with ICU"; only a
  // page known to neither falls through to 1252.
  if (table || CodePageConverter(g_locale.ActiveCodePage)) return table;
  return BuiltInCodePage(1252);
}

UConverter* ActiveConverter() { return CodePageConverter(g_locale.ActiveCodePage); }

std::u16string Decode(std::string_view bytes) {
  std::u16string out;
  if (bytes.empty()) return out;
  if (const CodePageTable* table = ActiveTable()) {
    ReadBytes(*table, bytes, out);
    return out;
  }
  UConverter* converter = ActiveConverter();
  const int length = static_cast<int>(bytes.size());
  // The first try gives one unit per input byte. On overflow, ICU reports the needed length in
  // written, and the second call uses exactly that.
  out.resize(bytes.size());
  UErrorCode error = U_ZERO_ERROR;
  int written = ucnv_toUChars(converter, out.data(), length, bytes.data(), length, &error);
  if (error == U_BUFFER_OVERFLOW_ERROR) {  // only multi-byte pages get here
    out.resize(static_cast<std::size_t>(written));
    error = U_ZERO_ERROR;
    written = ucnv_toUChars(converter, out.data(), written, bytes.data(), length, &error);
  }
  // A failed conversion gives an empty result rather than partial units.
  out.resize(U_FAILURE(error) ? 0 : static_cast<std::size_t>(written));
  return out;
}

// Converts into a block with one reference: as many bytes as the
// conversion gives.
TextData* EncodeBlock(std::u16string_view wide) {
  const CodePageTable* table = ActiveTable();
  UConverter* converter = table ? nullptr : ActiveConverter();
  // The bytes one UTF-16 unit can need. The input is cut to kMaxLength / max_char units so the
  // capacity never passes kMaxLength.
  const std::int64_t max_char = converter ? ucnv_getMaxCharSize(converter) : 1;
  std::int64_t in_length = static_cast<std::int64_t>(wide.size());
  in_length = std::min(in_length, Text::kMaxLength / max_char);
  const int capacity = static_cast<int>(in_length * max_char);
  TextData* data = NewBlock(capacity);
  int written = 0;
  if (table) {
    std::u16string_view units = wide.substr(0, static_cast<std::size_t>(in_length));
    written = static_cast<int>(WriteUnits(*table, units, data->Chars()));
  } else {
    UErrorCode error = U_ZERO_ERROR;
    written = ucnv_fromUChars(converter, data->Chars(), capacity, wide.data(),
                              static_cast<int>(in_length), &error);
    if (U_FAILURE(error)) written = 0;
  }
  // Keeps a reported length that ran past the buffer from being used as the block length.
  written = std::clamp(written, 0, capacity);
  if (written == 0) {
    MemoryFree(data);
    ++EmptyText.Head.RefCount;  // the reference the caller takes
    return &EmptyText.Head;
  }
  // The block was sized for the worst case; it is shrunk to the bytes actually written and its
  // Length corrected.
  if (written != capacity) {
    data = static_cast<TextData*>(MemoryResize(data, BlockSize(written)));
    data->Length = written;
  }
  data->Chars()[written] = 0;
  return data;
}

// Case tables map each byte of a single-byte page to its upper or lower case
// byte: decode, simple case mapping, encode. A byte whose mapped character
// the page cannot hold stays as it is.
struct CaseTables {
  std::uint32_t code_page;
  unsigned char upper[256];
  unsigned char lower[256];
};

void BuildCaseTables(CaseTables& tables) {
  // Start from identity, so any byte that gets no mapping below maps to itself.
  for (int b = 0; b < 256; ++b) tables.upper[b] = tables.lower[b] = static_cast<unsigned char>(b);
  // Decode strictly, without fallbacks: a byte the page does not define
  // has no character, and each character has at most one byte.
  ConverterPtr strict = OpenStrictConverter(tables.code_page);
  // A page that may use several bytes per character cannot be mapped byte by byte, so its tables
  // stay identity.
  if (!strict || ucnv_getMaxCharSize(strict.get()) != 1) return;  // no per-byte mapping
  UErrorCode error = U_ZERO_ERROR;
  // With the stop callback an undefined byte fails instead of being replaced by a substitute
  // character.
  ucnv_setToUCallBack(strict.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &error);
  std::array<UChar32, 256> unicode;
  for (int b = 0; b < 256; ++b) {
    char byte = static_cast<char>(b);
    UChar out[2];
    error = U_ZERO_ERROR;
    int n = ucnv_toUChars(strict.get(), out, 2, &byte, 1, &error);
    // -1 marks a byte with no character of its own, and byte_of can never match it.
    unicode[b] = U_SUCCESS(error) && n == 1 ? out[0] : -1;
  }
  // Linear search for the first byte that decodes to c, or -1 when the page cannot hold c.
  auto byte_of = [&](UChar32 c) -> int {
    for (int b = 0; b < 256; ++b)
      if (unicode[b] == c) return b;
    return -1;
  };
  // Byte 0 is left as identity, so the terminator is never changed.
  for (int b = 1; b < 256; ++b) {
    if (unicode[b] < 0) continue;
    int up = byte_of(u_toupper(unicode[b]));
    int low = byte_of(u_tolower(unicode[b]));
    if (up >= 0) tables.upper[b] = static_cast<unsigned char>(up);
    if (low >= 0) tables.lower[b] = static_cast<unsigned char>(low);
  }
}

// The byte maps of the active page: the built-in page's own, or built from
// ICU once per page.
struct CaseMaps {
  const unsigned char* upper;
  const unsigned char* lower;
};

CaseMaps ActiveCaseMaps() {
  if (const CodePageTable* table = BuiltInCodePage(g_locale.ActiveCodePage))
    return {table->upper, table->lower};
  // One table pair per page, never removed. The unique_ptrs keep the returned pointers valid while
  // the vector grows.
  static std::vector<std::unique_ptr<CaseTables>> cache;
  for (auto& tables : cache)
    if (tables->code_page == g_locale.ActiveCodePage) return {tables->upper, tables->lower};
  auto tables = std::make_unique<CaseTables>();
  tables->code_page = g_locale.ActiveCodePage;
  BuildCaseTables(*tables);
  cache.push_back(std::move(tables));
  return {cache.back()->upper, cache.back()->lower};
}

// ---- Locale collation (ICU) ----

struct CollatorCloser {
  void operator()(UCollator* collator) const { ucol_close(collator); }
};

// The user's locale as ICU sees it. A "C" or "POSIX" environment is not a
// user's choice of ordering, so it takes the root collation rather than
// ICU's en_US_POSIX, which orders by code point.
std::string CollationLocale() {
  std::string locale = uloc_getDefault();
  if (locale == "en_US_POSIX") return "";
  return locale;
}

UCollator* DefaultCollator() {
  static std::string cached_locale;
  static std::unique_ptr<UCollator, CollatorCloser> cached;
  std::string locale = CollationLocale();
  // The collator is reopened only when the locale name differs from the one it was opened for.
  if (cached && locale == cached_locale) return cached.get();
  UErrorCode error = U_ZERO_ERROR;
  UCollator* collator = ucol_open(locale.c_str(), &error);
  // On failure the old collator stays cached but null is returned, and LessOrEqual then answers
  // true.
  if (U_FAILURE(error)) return nullptr;
  // Tertiary strength makes case and accent differences count, after base letters.
  ucol_setStrength(collator, UCOL_TERTIARY);
  cached.reset(collator);
  cached_locale = locale;
  return collator;
}

}  // namespace

// ---- Blocks and handles ----

void Text::FreeBlock(TextData* data) noexcept {
  if (!IsStatic(data)) MemoryFree(data);
}

// Only a single non-static reference may be written in place.
bool Text::IsPrivate() const { return data_->RefCount == 1 && !IsStatic(data_); }

Text::Text() noexcept : data_(Share(EmptyBlock())) {}

Text::Text(const char* chars, int length) : data_(Share(EmptyBlock())) { Assign(chars, length); }

Text::Text(char c) : data_(Share(EmptyBlock())) {
  // A zero character gives the empty text. Otherwise Reshape(1) replaces the shared empty block
  // with a new one-byte block.
  if (c != 0) Reshape(1)[0] = c;
}

Text::Text(const char16_t* wide, int length) : Text(FromWide(wide, length)) {}

Text::Text(std::u16string_view wide)
    : data_(wide.empty() ? Share(EmptyBlock()) : EncodeBlock(wide)) {}


Text& Text::operator=(const char* chars) {
  Assign(chars, -1);
  return *this;
}

Text& Text::operator=(char c) { return *this = Text(c); }

Text& Text::operator=(std::u16string_view wide) { return *this = Text(wide); }

void Text::Empty() { *this = Text(); }

void Text::Assign(const char* chars, int length) {
  // A negative length means "measure up to the zero byte"; a null pointer then measures 0.
  length = length < 0 ? CStringLength(chars) : ClipLength(length);
  if (!chars || length == 0) return Empty();
  TextData* data = NewBlock(length);
  std::memcpy(data->Chars(), chars, static_cast<std::size_t>(length));
  // Released only now: the characters may have come from the old block.
  Release(std::exchange(data_, data));
}

void Text::Assign(const char16_t* wide, int length) { *this = FromWide(wide, length); }

Text Text::FromWide(const char16_t* wide, int length) {
  if (!wide) return Text();
  // A negative length means the wide string ends at its first zero unit.
  std::size_t size = length < 0 ? std::char_traits<char16_t>::length(wide)
                                : static_cast<std::size_t>(length);
  return Text(std::u16string_view(wide, size));
}

Text Text::FromUtf8(std::string_view utf8) {
  if (utf8.empty()) return Text();
  // The input is cut to kMaxLength bytes before conversion; encoding cuts again by the page's
  // bytes per character.
  std::int64_t size = std::min<std::int64_t>(static_cast<std::int64_t>(utf8.size()), kMaxLength);
  std::u16string wide;  // never more units than bytes
  Utf8ToUtf16(utf8.substr(0, static_cast<std::size_t>(size)), wide);
  return Text(std::u16string_view(wide));
}

Text Text::FromInt(std::int32_t value) {
  // 16 bytes hold any int32, the longest being the 11 characters of -2147483648.
  char buffer[16];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return Text(buffer, static_cast<int>(result.ptr - buffer));
}

Text Text::Hex(std::uint32_t value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  char buffer[8];
  // Fills from the right, one nibble each step, so 255 gives "000000FF": always eight upper-case
  // digits.
  for (int i = 7; i >= 0; --i, value >>= 4) buffer[i] = kDigits[value & 15];
  return Text(buffer, 8);
}

// ---- Reading ----

char Text::At(int pos) const { return pos >= 0 && pos < Length() ? Chars()[pos] : 0; }

char Text::LastChar() const { return IsEmpty() ? 0 : Chars()[Length() - 1]; }

// Copies at most the buffer's size and adds no terminating zero; the result is the count copied.
int Text::CopyTo(std::span<char> buffer) const {
  std::size_t n = std::min(buffer.size(), static_cast<std::size_t>(Length()));
  std::memcpy(buffer.data(), Chars(), n);
  return static_cast<int>(n);
}

std::u16string Text::ToUtf16() const { return Decode(View()); }

std::string Text::ToUtf8() const {
  std::string out;
  if (const CodePageTable* table = ActiveTable()) {  // straight from the bytes
    out.reserve(static_cast<std::size_t>(Length()));
    // With a table each byte is read straight into UTF-8, without a UTF-16 string in between.
    for (char byte : View()) AppendUtf8(out, table->reads[static_cast<unsigned char>(byte)]);
    return out;
  }
  Utf16ToUtf8(ToUtf16(), out);
  return out;
}

Text Text::Left(int n) const { return Mid(0, n); }

Text Text::Right(int n) const {
  // For example, "hello" with n = 2 gives Mid(3, 2), "lo"; n beyond the length gives the whole
  // text.
  n = std::clamp(n, 0, Length());
  return Mid(Length() - n, n);
}

Text Text::Mid(int start, int n) const {
  // Both ends are clamped: on "abc", Mid(-2, 10) becomes Mid(0, 3), which shares the block.
  start = std::clamp(start, 0, Length());
  n = std::clamp(n, 0, Length() - start);
  if (n == Length()) return *this;  // the whole text: share, do not copy
  return Text(Chars() + start, n);
}

int Text::Find(const Text& pattern) const {
  // An empty pattern is found at 0.
  std::size_t pos = View().find(pattern.View());
  return pos == std::string_view::npos ? -1 : static_cast<int>(pos);
}

int Text::Find(char c) const {
  if (c == 0) return -1;
  // Searches only the bytes before the first zero, unlike FindLast, which searches the whole
  // length.
  std::size_t pos = UpToZero(View()).find(c);
  return pos == std::string_view::npos ? -1 : static_cast<int>(pos);
}

int Text::FindLast(char c) const {
  std::size_t pos = View().rfind(c);
  return pos == std::string_view::npos ? -1 : static_cast<int>(pos);
}

namespace {

constexpr std::string_view kCrLf = "\r\n";

// Start of line `line` (0-based), or npos past the last line.
std::size_t LineStart(std::string_view text, int line) {
  std::size_t pos = 0;
  for (; line > 0; --line) {
    std::size_t end = text.find(kCrLf, pos);
    if (end == std::string_view::npos) return std::string_view::npos;
    pos = end + 2;
  }
  return pos;
}

std::size_t LineEnd(std::string_view text, std::size_t start) {
  return std::min(text.find(kCrLf, start), text.size());
}

// Offset of a (line, column) corner; negative parts mean "as far as it goes".
std::size_t CornerOffset(std::string_view text, int line, int column) {
  // A negative line becomes INT_MAX, which runs out of CRLFs, so the corner is the end of the
  // text.
  std::size_t start = LineStart(text, line < 0 ? INT_MAX : line);
  if (start == std::string_view::npos || start > text.size()) return text.size();
  std::size_t end = LineEnd(text, start);
  std::size_t col = column < 0 ? text.size() : static_cast<std::size_t>(column);
  return start + std::min(col, end - start);
}

}  // namespace

int Text::LineCount() const {
  std::string_view text = UpToZero(View());
  if (text.empty()) return 0;
  int pairs = 0;
  for (std::size_t pos = text.find(kCrLf); pos != std::string_view::npos;
       pos = text.find(kCrLf, pos + 2))
    ++pairs;
  // A final CRLF does not open a further line: "a\r\nb" counts 2 lines, "a\r\n" counts 1.
  return text.ends_with(kCrLf) ? pairs : pairs + 1;
}

Text Text::GetLine(int line) const {
  if (line < 0) return Text();
  std::string_view text = UpToZero(View());
  std::size_t start = LineStart(text, line);
  // A line past the last, or the empty tail after a final CRLF, gives the empty text.
  if (start == std::string_view::npos || start >= text.size()) return Text();
  return Mid(static_cast<int>(start), static_cast<int>(LineEnd(text, start) - start));
}

Text Text::GetBlock(int line1, int column1, int line2, int column2) const {
  auto far = [](int v) { return v < 0 ? INT_MAX : v; };
  // Corners are ordered as (line, column) pairs with negatives as the far end, so (2, 0) and (0,
  // 3) are swapped before offsets are taken.
  if (std::pair(far(line1), far(column1)) > std::pair(far(line2), far(column2))) {
    std::swap(line1, line2);
    std::swap(column1, column2);
  }
  std::string_view text = UpToZero(View());
  std::size_t from = CornerOffset(text, line1, column1);
  std::size_t to = CornerOffset(text, line2, column2);
  if (to <= from) return Text();
  return Mid(static_cast<int>(from), static_cast<int>(to - from));
}

bool Text::operator==(const Text& other) const {
  // The same block is equal without comparing bytes.
  return data_ == other.data_ || View() == other.View();
}

bool Text::operator==(const char* chars) const {
  // A null pointer compares as empty. The C string ends at its zero, but the whole length of this
  // text, embedded zeros included, is compared.
  return View() == std::string_view(chars ? chars : "");
}

bool Text::operator==(char c) const { return Length() == 1 && Chars()[0] == c; }

bool Text::LessOrEqual(const Text& other) const {
  UCollator* collator = DefaultCollator();
  if (!collator) return true;
  std::u16string a = ToUtf16();
  std::u16string b = other.ToUtf16();
  // Both sides are decoded to UTF-16 for ICU. Anything but UCOL_GREATER, equal included, counts as
  // less or equal.
  return ucol_strcoll(collator, a.data(), static_cast<int32_t>(a.size()), b.data(),
                      static_cast<int32_t>(b.size())) != UCOL_GREATER;
}

void Text::SetIndex(std::int32_t index) {
  // Marking a shared static block would number every empty text at once.
  if (IsStatic(data_)) MakePrivate();
  // Reserved holds the index until the next change, since Reshape sets it back to -1.
  data_->Reserved = index;
}

// ---- Changing ----

void Text::MakePrivate() {
  // Reshape to the same length copies a shared block. For length 0 it would leave the static empty
  // block, hence the step below.
  if (!IsPrivate()) Reshape(Length());
  if (IsStatic(data_)) {  // Reshape(0) keeps the shared empty block
    Release(data_);
    data_ = NewBlock(0);
  }
}

// Every change to the characters passes through here. The returned pointer is valid only until the
// next change, since a private block may move when resized.
char* Text::Reshape(int length) {
  length = ClipLength(length);
  if (length == 0) {
    Empty();
    return data_->Chars();
  }
  const int old_length = Length();
  if (IsPrivate()) {
    if (length != old_length)
      data_ = static_cast<TextData*>(MemoryResize(data_, BlockSize(length)));
  } else {
    TextData* data = NewBlock(length);
    std::memcpy(data->Chars(), Chars(), static_cast<std::size_t>(std::min(old_length, length)));
    Release(std::exchange(data_, data));
  }
  // Bytes gained by growing are zeroed, so a longer text reads as padded with zeros.
  if (length > old_length)
    std::memset(data_->Chars() + old_length, 0, static_cast<std::size_t>(length - old_length));
  data_->Length = length;
  data_->Reserved = -1;
  data_->Chars()[length] = 0;
  return data_->Chars();
}

void Text::SetChar(int pos, char c) {
  // Zero bytes are refused, like positions outside the text, so no zero is written inside a text
  // this way.
  if (pos < 0 || pos >= Length() || c == 0) return;
  Reshape(Length())[pos] = c;
}

void Text::SetLength(int length) { Reshape(length); }

void Text::ShrinkToTerminator() {
  std::size_t zero = View().find('\0');
  if (zero != std::string_view::npos) Reshape(static_cast<int>(zero));
}

void Text::AppendChars(const char* chars, int length) {
  const int old_length = Length();
  // Appending stops at kMaxLength; a zero or negative length appends nothing.
  length = std::min(length, kMaxLength - old_length);
  if (!chars || length <= 0) return;
  // The characters may lie in this very block, which may move.
  const char* begin = Chars();
  // std::less orders any two pointers, so this test is defined even when chars lies in another
  // block.
  const bool own = !std::less<const char*>()(chars, begin) &&
                   !std::less<const char*>()(begin + old_length, chars);
  // The offset is taken before Reshape, because Reshape may move or replace the block that chars
  // points into.
  const std::ptrdiff_t offset = own ? chars - begin : 0;
  char* dest = Reshape(old_length + length);
  // When the source lay in this block, it is read again at the same offset in the new block, which
  // holds the same bytes.
  std::memmove(dest + old_length, own ? dest + offset : chars, static_cast<std::size_t>(length));
}

void Text::Append(const Text& other) {
  if (IsEmpty()) {
    *this = other;  // nothing to join: share
    return;
  }
  AppendChars(other.Chars(), other.Length());
}

void Text::Append(const char* chars) { AppendChars(chars, CStringLength(chars)); }

void Text::Append(const char* chars, int length) { AppendChars(chars, length); }

void Text::Append(std::u16string_view wide) { Append(Text(wide)); }

void Text::Append(char c) {
  if (c != 0) AppendChars(&c, 1);
}

void Text::AppendTwoDigits(int value) {
  value = std::clamp(value, 0, 99);
  // The value is clamped to 0..99, so 7 gives "07" and 123 gives "99".
  const char digits[2] = {static_cast<char>('0' + value / 10), static_cast<char>('0' + value % 10)};
  AppendChars(digits, 2);
}

void Text::AppendFourDigits(int value) {
  value = std::clamp(value, 0, 9999);
  // For example, 2024 is appended as "20" then "24"; values above 9999 give "9999".
  AppendTwoDigits(value / 100);
  AppendTwoDigits(value % 100);
}

void Text::AppendTwoDigitsSpace(int value) {
  AppendTwoDigits(value);
  const int pos = Length() - 2;
  // Only the tens digit is blanked: 7 gives " 7" and 0 gives " 0".
  if (pos >= 0 && Chars()[pos] == '0') SetChar(pos, ' ');
}

Text Text::Concat(std::string_view a, std::string_view b) {
  const std::int64_t total = static_cast<std::int64_t>(a.size()) + static_cast<std::int64_t>(b.size());
  // The sum is taken in 64 bits before clipping, so two long views cannot overflow int. The first
  // view fills first and the second gets what remains.
  const int length = ClipLength(total);
  if (length == 0) return Text();
  TextData* data = NewBlock(length);
  const std::size_t first = std::min(a.size(), static_cast<std::size_t>(length));
  std::memcpy(data->Chars(), a.data(), first);
  std::memcpy(data->Chars() + first, b.data(), static_cast<std::size_t>(length) - first);
  // The new block's single count passes to the Text without another increment.
  return Text(data, Adopt{});
}

Text operator+(const Text& a, const Text& b) {
  // Joining with an empty text shares the other side's block instead of copying.
  if (a.IsEmpty()) return b;
  if (b.IsEmpty()) return a;
  return Text::Concat(a.View(), b.View());
}

Text operator+(const Text& a, const char* b) {
  if (!b || !*b) return a;
  return Text::Concat(a.View(), std::string_view(b, static_cast<std::size_t>(CStringLength(b))));
}

Text operator+(char a, const Text& b) {
  if (a == 0) return b;
  return Text::Concat(std::string_view(&a, 1), b.View());
}

Text operator+(const Text& a, char b) {
  if (b == 0) return a;
  return Text::Concat(a.View(), std::string_view(&b, 1));
}

void Text::Delete(int start, int n) {
  start = std::clamp(start, 0, Length());
  n = std::clamp(n, 0, Length() - start);
  if (n == 0) return;
  const int length = Length();
  // Makes the block private before moving the tail down. For example, "abcdef" with Delete(1, 2)
  // moves "def" to 1 and shrinks to "adef".
  char* chars = Reshape(length);
  std::memmove(chars + start, chars + start + n, static_cast<std::size_t>(length - start - n));
  Reshape(length - n);
}

// Maps the bytes before the first zero byte; the block is made private only
// when some byte changes.
void Text::MapBytes(const unsigned char* table) {
  auto mapped = [table](char c) { return static_cast<char>(table[static_cast<unsigned char>(c)]); };
  const std::string_view text = UpToZero(View());
  std::size_t i = 0;
  while (i < text.size() && mapped(text[i]) == text[i]) ++i;
  if (i == text.size()) return;
  char* chars = Reshape(Length());
  for (; i < text.size(); ++i) chars[i] = mapped(chars[i]);
}

void Text::UpperCase() { MapBytes(ActiveCaseMaps().upper); }

void Text::LowerCase() { MapBytes(ActiveCaseMaps().lower); }

namespace {
// Space and all bytes below it; unsigned comparison keeps bytes 128..255 out.
bool IsBlankOrControl(char c) { return static_cast<unsigned char>(c) <= 32; }
}  // namespace

void Text::TrimLeft() {
  int n = 0;
  while (n < Length() && IsBlankOrControl(Chars()[n])) ++n;
  Delete(0, n);
}

void Text::TrimRight() {
  int n = Length();
  while (n > 0 && IsBlankOrControl(Chars()[n - 1])) --n;
  // Shrinks only when trailing blanks were found, so an unchanged text keeps its shared block.
  if (n < Length()) Reshape(n);
}

int Text::RemoveFileNameChars(int cursor) {
  auto not_allowed = [](char c) {
    return static_cast<unsigned char>(c) < 32 || std::string_view("\"*/<>?|").find(c) != std::string_view::npos;
  };
  const int length = Length();
  int kept = 0;
  int moved_cursor = cursor;
  char* chars = nullptr;
  for (int i = 0; i < length; ++i) {
    const char c = Chars()[i];
    if (!not_allowed(c)) {
      // After the first removal, kept bytes are copied down over the removed ones. kept never
      // passes i, so no byte is overwritten before it is read.
      if (chars) chars[kept] = c;
      ++kept;
      continue;
    }
    if (!chars) chars = Reshape(length);  // first deletion: make private
    // The cursor moves left once per byte removed before it: "a?b" with cursor 3 gives 2.
    if (i < cursor) --moved_cursor;
  }
  if (kept < length) Reshape(kept);
  return moved_cursor;
}

void Text::NumberedName(int n) {
  int end = Length();
  // Strips any trailing run of spaces, tabs and digits: "Room 3" becomes "Room".
  while (end > 0 && std::string_view(" \t0123456789").find(Chars()[end - 1]) != std::string_view::npos)
    --end;
  if (end == 0)
    *this = Text(Share(&g_hash_text.Head), Adopt{});
  else if (end < Length())
    Reshape(end);
  // For example, "Room 3" with n = 4 becomes "Room 4", "12" with n = 2 becomes "# 2", and n of 1
  // or less adds no number.
  if (n > 1) {
    Append(' ');
    Append(FromInt(n));
  }
}

// ---- TextList ----

Text TextList::Get(int index) const {
  if (index < 0 || index >= count_) return Text();
  // The returned Text takes a new reference; an index out of range gives the empty text.
  return Text(Text::Share(items_[index]), Text::Adopt{});
}

void TextList::Set(int index, const Text& text) {
  if (index < 0 || index >= count_) return;
  TextData* old = items_[index];
  // The new block is shared before the old one is released, so setting an item to its own text
  // cannot free it in between.
  items_[index] = Text::Share(text.data_);
  Text::Release(old);
}

int TextList::Add(const Text& text) {
  if (count_ == capacity_) {
    if (capacity_ == INT_MAX) return -1;
    // Capacity starts at 1024 and doubles, capped at INT_MAX. The result is -1 only when INT_MAX
    // items are already held.
    const std::int64_t grown = capacity_ == 0 ? 1024 : 2 * static_cast<std::int64_t>(capacity_);
    const int capacity = static_cast<int>(std::min<std::int64_t>(grown, INT_MAX));
    items_ = static_cast<TextData**>(
        MemoryResize(items_, static_cast<std::ptrdiff_t>(capacity) * static_cast<std::ptrdiff_t>(sizeof(TextData*))));
    capacity_ = capacity;
  }
  items_[count_] = Text::Share(text.data_);
  return count_++;
}

void TextList::Clear() {
  while (count_ > 0) Text::Release(items_[--count_]);
  MemoryResize(items_, 0);
  items_ = nullptr;
  capacity_ = 0;
}

}  // namespace arbor
