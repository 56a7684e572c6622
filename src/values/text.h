// Text: the one string type of the player. A handle is a single pointer to a
// shared, reference-counted block of 8-bit characters in the active code page
// (g_locale.ActiveCodePage). Copies share the block; every change first makes
// the block private (copy on write). Positions and lengths are 0-based
// character counts; out-of-range positions are clipped, never reported.
#pragma once

#include <climits>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace arbor {

// One heap block: this header, then Length characters and a zero byte. The
// block size is Length + 13 bytes.
struct TextData {
  std::uint32_t RefCount;  // plain count: one thread uses texts at a time
  std::int32_t Length;     // never negative
  std::int32_t Reserved;   // text number from the loader; -1 once changed

  char* Chars() { return reinterpret_cast<char*>(this + 1); }
  const char* Chars() const { return reinterpret_cast<const char*>(this + 1); }
};
static_assert(sizeof(TextData) == 12, "the characters follow a 12-byte header");

// A block that lives as long as the process. Its count starts at 1 and that
// reference is never released, so it is never freed.
template <int kSize>
struct StaticTextData {
  TextData Head;
  char Chars[kSize];
};

// The block of every empty text.
extern StaticTextData<1> EmptyText;

class Text {
 public:
  // Longest text: Length + 13 must stay a positive 32-bit block size.
  static constexpr int kMaxLength = INT32_MAX - 16;

  Text() noexcept;
  // A negative length takes the characters up to the zero byte; null gives
  // the empty text.
  Text(const char* chars, int length = -1);
  // A zero character gives the empty text.
  explicit Text(char c);
  // UTF-16 in, converted to the active code page. A negative length reads
  // up to the zero character.
  Text(const char16_t* wide, int length);
  explicit Text(std::u16string_view wide);
  // Handle copies and moves are inline: they are what variables, lists and
  // frames do all the time.
  Text(const Text& other) noexcept : data_(Share(other.data_)) {}
  Text(Text&& other) noexcept : data_(other.data_) { other.data_ = Share(&EmptyText.Head); }
  ~Text() { Release(data_); }

  Text& operator=(const Text& other) noexcept {
    TextData* old = data_;
    data_ = Share(other.data_);  // share first: assigning to itself stays safe
    Release(old);
    return *this;
  }
  Text& operator=(Text&& other) noexcept {
    TextData* mine = data_;
    data_ = other.data_;
    other.data_ = mine;
    return *this;
  }
  // Shares `other`'s block, as copy assignment does, without touching the
  // counts when this handle holds that block already.
  void ShareBlock(const Text& other) noexcept {
    if (data_ != other.data_) *this = other;
  }
  Text& operator=(const char* chars);
  Text& operator=(char c);
  Text& operator=(std::u16string_view wide);

  void Empty();
  void Assign(const char* chars, int length = -1);
  void Assign(const char16_t* wide, int length);

  // UTF-8 at the host boundary; characters the code page lacks become '?'.
  static Text FromUtf8(std::string_view utf8);
  static Text FromInt(std::int32_t value);  // decimal
  static Text Hex(std::uint32_t value);     // 8 upper-case digits

  // Reading.
  int Length() const { return data_->Length; }
  bool IsEmpty() const { return data_->Length == 0; }
  const char* Chars() const { return data_->Chars(); }  // zero-terminated
  std::string_view View() const { return {Chars(), static_cast<std::size_t>(Length())}; }
  char At(int pos) const;  // 0 outside the text
  char LastChar() const;   // 0 for the empty text
  // Copies up to buffer.size() characters (no terminator); returns the count.
  int CopyTo(std::span<char> buffer) const;
  std::u16string ToUtf16() const;
  std::string ToUtf8() const;

  Text Left(int n) const;
  Text Right(int n) const;
  Text Mid(int start, int n = INT_MAX) const;

  int Find(const Text& pattern) const;  // byte-exact; -1 when absent
  int Find(char c) const;               // stops at the first zero byte
  int FindLast(char c) const;           // searches the whole Length

  // Lines end with CR LF. These look only at the characters before the
  // first zero byte, so they agree with each other.
  int LineCount() const;
  Text GetLine(int line) const;
  // From (line1, column1) to (line2, column2), end exclusive. Negative means
  // "to the end"; corners in the wrong order are swapped.
  Text GetBlock(int line1, int column1, int line2, int column2) const;

  bool operator==(const Text& other) const;
  bool operator==(const char* chars) const;
  bool operator==(char c) const;
  // Ordering by the user's locale (case-sensitive); true also when the
  // comparison cannot be made.
  bool LessOrEqual(const Text& other) const;

  // Introspection: how many handles share the block, and whether two
  // handles share one.
  std::uint32_t RefCount() const { return data_->RefCount; }
  bool SameBlock(const Text& other) const { return data_ == other.data_; }

  // The loader's text number. SetIndex writes the block as it is, so every
  // unchanged copy keeps the number; only a handle on a static block (the
  // empty text) first gets a block of its own.
  std::int32_t Index() const { return data_->Reserved; }
  void SetIndex(std::int32_t index);

  // Changing. Each makes the block private first.
  void MakePrivate();  // afterwards this handle alone owns its block
  void SetChar(int pos, char c);  // ignored outside the text or for c == 0
  void SetLength(int length);     // new characters are zero
  void ShrinkToTerminator();      // Length becomes the first zero byte's position

  void Append(const Text& other);
  void Append(const char* chars);  // zero-terminated
  void Append(const char* chars, int length);
  void Append(std::u16string_view wide);
  void Append(char c);  // a zero character adds nothing
  void AppendTwoDigits(int value);       // clipped to 0..99, "07"
  void AppendFourDigits(int value);      // clipped to 0..9999, "0042"
  void AppendTwoDigitsSpace(int value);  // as AppendTwoDigits, " 7"
  Text& operator+=(const Text& other) { Append(other); return *this; }
  Text& operator+=(const char* chars) { Append(chars); return *this; }
  Text& operator+=(char c) { Append(c); return *this; }

  void Delete(int start, int n = INT_MAX);  // clipped as Mid
  void UpperCase();
  void LowerCase();
  void TrimLeft();   // drops bytes 0..32 at the start
  void TrimRight();  // drops bytes 0..32 at the end
  // Deletes control characters and " * / < > ? |. Returns `cursor` moved
  // left by the number of characters deleted before it.
  int RemoveFileNameChars(int cursor);
  // Strips trailing spaces, tabs and digits ("#" if nothing is left) and,
  // for n > 1, appends a space and n.
  void NumberedName(int n);

 private:
  friend class TextList;
  friend Text operator+(const Text& a, const Text& b);
  friend Text operator+(const Text& a, const char* b);
  friend Text operator+(char a, const Text& b);
  friend Text operator+(const Text& a, char b);

  struct Adopt {};
  Text(TextData* data, Adopt) noexcept : data_(data) {}  // takes over a reference
  static TextData* Share(TextData* data) noexcept {
    ++data->RefCount;
    return data;
  }
  static void Release(TextData* data) noexcept {
    if (--data->RefCount == 0) FreeBlock(data);
  }
  // Frees a block whose count reached zero (never a static one).
  static void FreeBlock(TextData* data) noexcept;
  static Text Concat(std::string_view a, std::string_view b);
  static Text FromWide(const char16_t* wide, int length);

  bool IsPrivate() const;
  // Makes the block private with `length` characters, keeping the common
  // prefix, zeroing new characters; returns the characters.
  char* Reshape(int length);
  void AppendChars(const char* chars, int length);
  void MapBytes(const unsigned char* table);

  TextData* data_;
};

Text operator+(const Text& a, const Text& b);
Text operator+(const Text& a, const char* b);
Text operator+(char a, const Text& b);
Text operator+(const Text& a, char b);

// A growable array of texts. Reading past the end gives the empty text.
class TextList {
 public:
  TextList() = default;
  TextList(const TextList&) = delete;
  TextList& operator=(const TextList&) = delete;
  ~TextList() { Clear(); }

  int Count() const { return count_; }
  int Capacity() const { return capacity_; }
  Text Get(int index) const;
  Text operator[](int index) const { return Get(index); }
  void Set(int index, const Text& text);  // ignored outside 0..Count-1
  // Returns the new element's index, or -1 when the list is full.
  int Add(const Text& text);
  // Releases the elements from last to first and frees the array.
  void Clear();

 private:
  // Blocks rather than Text objects, so the allocator may move the array
  // as raw bytes when it grows.
  TextData** items_ = nullptr;
  int count_ = 0;
  int capacity_ = 0;
};

}  // namespace arbor
