/*
 * Unit tests for the reference-counted Text handle and for TextList, written with GoogleTest. A
 * Text points to a block whose Head fields (RefCount, Length, Reserved) some tests read directly.
 * The tests check that copies share one block, that any changing call first gives the handle a
 * private block, and that a change drops the number set by SetIndex. Collation tests change the
 * ICU default locale and put it back in TearDown. Code-page tests pick the active code page with a
 * ScopedLanguage object for each case, so the byte tables only hold inside that scope.
 */
#include "values/text.h"

#include <gtest/gtest.h>
#include <unicode/uloc.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "startup/locale.h"
#include "support/scoped_language.h"

namespace arbor {
namespace {

using test::ScopedLanguage;
using namespace std::string_view_literals;

// The bytes of a text, zeros included, for exact comparisons.
std::string Bytes(const Text& text) { return std::string(text.View()); }

// ---- Construction, sharing and the block ----

TEST(Text, ConstructionFromCharacters) {
  // A length of -1 makes the constructor measure up to the first zero. A null pointer gives the
  // empty text whatever length is passed, as the last two cases expect.
  struct Case {
    const char* chars;
    int length;
    std::string_view expected;
  };
  const Case cases[] = {
      {"abc", -1, "abc"},
      {"abcdef", 3, "abc"},
      {"a\0b", 3, "a\0b"sv},  // a counted length keeps inner zeros
      {"a\0b", -1, "a"},      // a negative length stops at the zero
      {"", -1, ""},
      {"abc", 0, ""},
      {nullptr, -1, ""},
      {nullptr, 5, ""},
  };
  for (const Case& c : cases) {
    Text text(c.chars, c.length);
    EXPECT_EQ(Bytes(text), c.expected) << "length " << c.length;
    // The block keeps a zero after its last character even when the contents hold inner zeros, so
    // Chars() can always be read as a C string.
    EXPECT_EQ(text.Chars()[text.Length()], '\0');
    // A freshly built text has no text number, which reads as -1.
    EXPECT_EQ(text.Index(), -1);
  }
  EXPECT_EQ(Bytes(Text('x')), "x");
  // A zero character adds no content, so the text lands on the same shared empty block as a
  // default Text.
  EXPECT_TRUE(Text('\0').SameBlock(Text()));
  EXPECT_TRUE(Text("", -1).SameBlock(Text()));
}

TEST(Text, ChangeOfPrivateBlockIsInPlace) {
  Text text("abc");
  // RefCount 1 means no other handle sees the block, so SetChar may write in place; the pointer
  // comparison proves that no copy was made.
  ASSERT_EQ(text.RefCount(), 1u);
  const char* before = text.Chars();
  text.SetChar(1, 'X');
  EXPECT_EQ(text.Chars(), before);
  EXPECT_EQ(text, "aXc");
}

TEST(Text, ChangeOfSharedBlockLeavesOtherHandle) {
  // Every changing operation must copy a shared block before writing.
  const std::vector<std::pair<const char*, std::function<void(Text&)>>> changes = {
      {"SetChar", [](Text& t) { t.SetChar(0, 'Z'); }},
      {"SetLength", [](Text& t) { t.SetLength(2); }},
      {"Append", [](Text& t) { t.Append("more"); }},
      {"AppendSelf", [](Text& t) { t.Append(t); }},
      {"AppendTwoDigits", [](Text& t) { t.AppendTwoDigitsSpace(7); }},
      {"Delete", [](Text& t) { t.Delete(1, 3); }},
      {"UpperCase", [](Text& t) { t.UpperCase(); }},
      {"LowerCase", [](Text& t) { t.LowerCase(); }},
      {"TrimLeft", [](Text& t) { t.TrimLeft(); }},
      {"TrimRight", [](Text& t) { t.TrimRight(); }},
      {"RemoveFileNameChars", [](Text& t) { t.RemoveFileNameChars(0); }},
      {"NumberedName", [](Text& t) { t.NumberedName(4); }},
      {"MakePrivate", [](Text& t) { t.MakePrivate(); }},
  };
  // Each case builds a fresh numbered original and one copy, so RefCount 2 proves the block is
  // shared before the change. The sample holds blanks, mixed case, '?' and digits so that every
  // operation has something to act on. Afterwards the count falls back to 1 because the copy moved
  // to a new block.
  for (const auto& [name, change] : changes) {
    Text original(" Ab?c 12 ");
    original.SetIndex(3);
    Text copy = original;
    ASSERT_EQ(original.RefCount(), 2u);
    change(copy);
    EXPECT_EQ(original, " Ab?c 12 ") << name;
    EXPECT_EQ(original.Index(), 3) << name;
    EXPECT_EQ(original.RefCount(), 1u) << name;
    EXPECT_FALSE(copy.SameBlock(original)) << name;
    EXPECT_EQ(copy.Index(), -1) << name;  // a changed block drops the text number
  }
}

TEST(Text, CopiesShareAndReleaseTheBlock) {
  Text a("shared");
  {
    Text b = a;
    Text c;
    c = b;
    EXPECT_TRUE(c.SameBlock(a));
    // a, b and c are three handles on one block.
    EXPECT_EQ(a.RefCount(), 3u);
    Text& same = c;
    c = same;  // assignment to itself keeps the reference
    EXPECT_EQ(a.RefCount(), 3u);
  }
  // Leaving the inner scope destroyed b and c, releasing their two references.
  EXPECT_EQ(a.RefCount(), 1u);
  Text moved = std::move(a);
  EXPECT_EQ(moved, "shared");
  EXPECT_TRUE(a.IsEmpty());  // a moved-from handle is a valid empty text
}

TEST(Text, EmptyTextIsNeverFreed) {
  // EmptyText is one global block shared by empty handles, and other texts may already hold it, so
  // the test measures against its current count.
  const std::uint32_t baseline = EmptyText.Head.RefCount;
  {
    std::vector<Text> texts(100);
    Text cleared("x");
    cleared.Empty();
    // The 100 default texts plus the one cleared by Empty() make 101 extra references, so Empty()
    // moves a text onto the shared empty block rather than keeping a zero-length block of its own.
    EXPECT_EQ(EmptyText.Head.RefCount, baseline + 101);
  }
  EXPECT_EQ(EmptyText.Head.RefCount, baseline);
  EXPECT_GE(EmptyText.Head.RefCount, 1u);
  EXPECT_EQ(EmptyText.Head.Length, 0);
  EXPECT_EQ(EmptyText.Head.Reserved, -1);
  EXPECT_EQ(Text().Chars()[0], '\0');
}

TEST(Text, IndexFollowsTheBlock) {
  Text loaded("Hello");
  loaded.SetIndex(7);
  Text copy = loaded;
  EXPECT_EQ(copy.Index(), 7);  // an unchanged copy keeps the number
  copy.Append('!');
  EXPECT_EQ(copy.Index(), -1);
  EXPECT_EQ(loaded.Index(), 7);
  loaded.SetChar(0, 'J');  // private block changed in place
  EXPECT_EQ(loaded.Index(), -1);

  // Numbering an empty text must not number the shared empty block.
  Text empty;
  empty.SetIndex(4);
  EXPECT_EQ(empty.Index(), 4);
  EXPECT_TRUE(empty.IsEmpty());
  EXPECT_EQ(Text().Index(), -1);
  EXPECT_EQ(EmptyText.Head.Reserved, -1);
}

// ---- Reading ----

TEST(Text, CharacterAccess) {
  Text text("abc");
  EXPECT_EQ(text.At(0), 'a');
  EXPECT_EQ(text.At(2), 'c');
  // Positions outside the text, on either side, read as zero instead of failing.
  EXPECT_EQ(text.At(3), '\0');
  EXPECT_EQ(text.At(-1), '\0');
  EXPECT_EQ(text.LastChar(), 'c');
  EXPECT_EQ(Text().LastChar(), '\0');
  char buffer[2] = {'-', '-'};
  // The buffer has room for two bytes, so "ab" is copied with no terminator and the count 2 is
  // returned.
  EXPECT_EQ(text.CopyTo(buffer), 2);  // never more than the buffer holds
  EXPECT_EQ(std::string_view(buffer, 2), "ab");
}

TEST(Text, SubstringsClip) {
  const Text abc("abc");
  const Text abcdef("abcdef");
  struct Case {
    Text result;
    std::string_view expected;
  };
  // Starts and counts are clipped to the text. Mid(-3, 2) starts at 0 but keeps its count of 2,
  // which gives "ab". Mid(4, 10) keeps only the 2 remaining characters, and a start at or past the
  // length gives "".
  const Case cases[] = {
      {abc.Left(-5), ""},
      {abc.Left(1000), "abc"},
      {abc.Left(2), "ab"},
      {abc.Right(2), "bc"},
      {abc.Right(-1), ""},
      {abc.Right(99), "abc"},
      {abcdef.Mid(4, 10), "ef"},
      {abcdef.Mid(-3, 2), "ab"},
      {abcdef.Mid(6, 1), ""},
      {abcdef.Mid(99, 99), ""},
      {abcdef.Mid(2, -1), ""},
      {abcdef.Mid(2), "cdef"},
  };
  for (const Case& c : cases) EXPECT_EQ(Bytes(c.result), c.expected);
  // Asking Left for the full length returns a handle on the same block instead of a copy.
  EXPECT_TRUE(abc.Left(3).SameBlock(abc));  // the whole text is shared, not copied
}

TEST(Text, DeleteClips) {
  struct Case {
    int start, n;
    std::string_view expected;
  };
  // As with Mid, a negative start becomes 0 and keeps its count, so (-2, 3) removes "abc". A count
  // past the end stops at the end. A zero or negative count, or a start at or past the length,
  // changes nothing.
  const Case cases[] = {
      {1, 2, "adef"}, {4, 10, "abcd"}, {-2, 3, "def"}, {0, 6, ""},
      {6, 1, "abcdef"}, {2, 0, "abcdef"}, {2, -4, "abcdef"}, {99, 99, "abcdef"},
  };
  for (const Case& c : cases) {
    Text text("abcdef");
    text.Delete(c.start, c.n);
    EXPECT_EQ(Bytes(text), c.expected) << c.start << "," << c.n;
  }
}

TEST(Text, Find) {
  // Nine bytes with a zero at position 5, to show which searches look past it.
  const Text text("abcab\0cab"sv.data(), 9);
  EXPECT_EQ(text.Find(Text("ab")), 0);
  EXPECT_EQ(text.Find(Text("ca")), 2);
  EXPECT_EQ(text.Find(Text("\0c"sv.data(), 2)), 5);  // text search sees inner zeros
  // An empty needle matches at the start.
  EXPECT_EQ(text.Find(Text()), 0);
  EXPECT_EQ(text.Find(Text("abd")), -1);
  // A needle longer than the text cannot match.
  EXPECT_EQ(Text("ab").Find(Text("abc")), -1);

  EXPECT_EQ(text.Find('b'), 1);
  EXPECT_EQ(text.Find('c'), 2);
  EXPECT_EQ(Text("ab\0c"sv.data(), 4).Find('c'), -1);  // stops at the first zero
  EXPECT_EQ(text.Find('z'), -1);
  EXPECT_EQ(text.FindLast('b'), 8);  // searches the whole length
  EXPECT_EQ(text.FindLast('z'), -1);
}

TEST(Text, LineCount) {
  struct Case {
    std::string_view text;
    int lines;
  };
  // Only CR LF ends a line, and a final CR LF with nothing after it opens no new line. So "x\r\n"
  // counts 1, "x\r\ny" counts 2, and "\r\n\r\n" counts two empty lines.
  const Case cases[] = {
      {"", 0}, {"x", 1}, {"x\r\n", 1}, {"x\r\ny", 2}, {"\r\n", 1}, {"\r\n\r\n", 2},
      {"a\nb\rc", 1},     // a lone LF or CR does not end a line
      {"a\r\nb\0\r\nc"sv, 2},  // counting stops at a zero byte
  };
  for (const Case& c : cases)
    EXPECT_EQ(Text(c.text.data(), static_cast<int>(c.text.size())).LineCount(), c.lines) << c.text;
}

TEST(Text, GetLine) {
  // Index 3 lies past the last line because the trailing CR LF opens none. Any index out of range,
  // a negative one included, gives an empty text.
  const Text text("one\r\n\r\nthree\r\n");
  EXPECT_EQ(text.GetLine(0), "one");
  EXPECT_EQ(text.GetLine(1), "");
  EXPECT_EQ(text.GetLine(2), "three");
  EXPECT_EQ(text.GetLine(3), "");
  EXPECT_EQ(text.GetLine(-1), "");
  EXPECT_EQ(Text("a\r\nb").GetLine(1), "b");
}

TEST(Text, GetBlock) {
  const Text text("abcd\r\nef\r\nghij");
  struct Case {
    int line1, column1, line2, column2;
    std::string_view expected;
  };
  const Case cases[] = {
      {0, 1, 0, 3, "bc"},
      {0, 2, 1, 1, "cd\r\ne"},
      {1, 1, 0, 2, "cd\r\ne"},  // corners in the wrong order are swapped
      {0, 9, 1, 0, "\r\n"},     // a column past the line stops at its CR LF
      {1, 0, -1, -1, "ef\r\nghij"},
      {-1, 0, 2, 2, "ij"},      // a negative line is the end of the text
      {2, 1, 2, 1, ""},
      {0, 0, 9, 0, "abcd\r\nef\r\nghij"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Bytes(text.GetBlock(c.line1, c.column1, c.line2, c.column2)), c.expected)
        << c.line1 << "," << c.column1 << " " << c.line2 << "," << c.column2;
}

TEST(Text, Equality) {
  const Text abc("abc");
  EXPECT_TRUE(abc == Text("abc"));
  EXPECT_FALSE(abc == Text("abd"));
  EXPECT_FALSE(abc == Text("ab"));
  EXPECT_TRUE(abc != Text("abc\0"sv.data(), 4));  // length counts
  EXPECT_TRUE(abc == "abc");
  EXPECT_FALSE(abc == "ab");
  // A null C string compares equal to the empty text.
  EXPECT_TRUE(Text() == static_cast<const char*>(nullptr));
  EXPECT_TRUE(Text('x') == 'x');
  // Comparison with a char needs a one-character text.
  EXPECT_FALSE(Text("xx") == 'x');
}

// Collation follows the locale, not the byte values ('B' < 'a' as bytes).
class TextCollation : public ::testing::Test {
 protected:
  // Saves the ICU default locale so that TearDown can restore it; otherwise the locale set by
  // UseLocale would stay in force for later tests in the process.
  void SetUp() override { saved_ = uloc_getDefault(); }
  void TearDown() override {
    UErrorCode error = U_ZERO_ERROR;
    uloc_setDefault(saved_.c_str(), &error);
  }
  // Sets the ICU default locale, which these tests expect LessOrEqual to follow, and fails if ICU
  // reports an error.
  static void UseLocale(const char* locale) {
    UErrorCode error = U_ZERO_ERROR;
    uloc_setDefault(locale, &error);
    ASSERT_TRUE(U_SUCCESS(error));
  }
  std::string saved_;
};

TEST_F(TextCollation, LowerCaseABeforeUpperCaseB) {
  for (const char* locale : {"en_US", "cs_CZ", "de_DE", "en_US_POSIX"}) {
    UseLocale(locale);
    EXPECT_TRUE(Text("a").LessOrEqual(Text("B"))) << locale;
    EXPECT_FALSE(Text("B").LessOrEqual(Text("a"))) << locale;
    EXPECT_TRUE(Text("a").LessOrEqual(Text("A"))) << locale;  // case-sensitive
    EXPECT_FALSE(Text("A").LessOrEqual(Text("a"))) << locale;
    // Equal texts count as less-or-equal.
    EXPECT_TRUE(Text("same").LessOrEqual(Text("same"))) << locale;
  }
}

TEST_F(TextCollation, FollowsTheLocalesRules) {
  // Czech sorts "ch" after "h"; English does not.
  UseLocale("cs_CZ");
  EXPECT_TRUE(Text("hz").LessOrEqual(Text("ch")));
  UseLocale("en_US");
  EXPECT_FALSE(Text("hz").LessOrEqual(Text("ch")));
}

// ---- Changing ----

TEST(Text, SetCharIgnoresOutOfRange) {
  Text text("abc");
  text.SetChar(3, 'x');
  text.SetChar(-1, 'x');
  // Writing a zero is refused as well, so SetChar cannot cut the text with an inner terminator.
  text.SetChar(1, '\0');
  EXPECT_EQ(text, "abc");
}

TEST(Text, SetLengthAndShrink) {
  Text text("abc");
  text.SetLength(6);
  EXPECT_EQ(Bytes(text), "abc\0\0\0"sv);  // new characters are zero, never stale memory
  EXPECT_EQ(text.Chars()[6], '\0');
  text.SetChar(4, 'x');
  // The length is cut at the first zero, position 3, even though 'x' sits at position 4 after it.
  text.ShrinkToTerminator();
  EXPECT_EQ(Bytes(text), "abc");
  text.ShrinkToTerminator();  // no zero inside: unchanged
  EXPECT_EQ(Bytes(text), "abc");
  // A negative length gives the shared empty block.
  text.SetLength(-4);
  EXPECT_TRUE(text.SameBlock(Text()));

  const Text filled("ab\0c"sv.data(), 4);
  Text copy = filled;
  // copy shares filled's block, so shrinking has to copy first, and filled keeps all four bytes.
  copy.ShrinkToTerminator();
  EXPECT_EQ(Bytes(copy), "ab");
  EXPECT_EQ(Bytes(filled), "ab\0c"sv);
}

TEST(Text, Appends) {
  Text text("a");
  text.Append(Text("b"));
  text.Append("c");
  text.Append("dXX", 1);
  // A char16_t string is converted to single bytes before it is appended.
  text.Append(u"é");
  text.Append('f');
  // A zero character, a null pointer and a negative count each add nothing, as the expected bytes
  // show.
  text.Append('\0');
  text.Append(static_cast<const char*>(nullptr));
  text.Append("zz", -3);
  text += Text("g");
  text += "h";
  text += 'i';
  EXPECT_EQ(Bytes(text), "abcd\xE9" "fghi");
  EXPECT_EQ(text.Index(), -1);
}

TEST(Text, AppendOfItsOwnCharacters) {
  // The source lies in the block that the append resizes (and may move).
  Text text("abc");
  text.Append(text);
  EXPECT_EQ(text, "abcabc");
  text.Append(text.Chars() + 1, 2);
  EXPECT_EQ(text, "abcabcbc");
  // The source now lies in a shared block, so the append first copies to a private block and
  // shared keeps its old bytes.
  Text shared = text;
  text.Append(shared.Chars(), shared.Length());
  EXPECT_EQ(text, "abcabcbcabcabcbc");
  EXPECT_EQ(shared, "abcabcbc");
}

TEST(Text, AppendNumbers) {
  struct Case {
    // A pointer to member lets one table drive the three appenders, which all take an int and
    // return nothing.
    void (Text::*append)(int);
    int value;
    std::string_view expected;
  };
  // Values are clamped to the field before formatting: -5 gives "00" and 123 gives "99" in two
  // digits, and 10000 gives "9999" in four. AppendTwoDigitsSpace pads with a blank rather than a
  // zero, so 7 gives " 7".
  const Case cases[] = {
      {&Text::AppendTwoDigits, 7, "07"},       {&Text::AppendTwoDigits, 42, "42"},
      {&Text::AppendTwoDigits, -5, "00"},      {&Text::AppendTwoDigits, 123, "99"},
      {&Text::AppendFourDigits, 42, "0042"},   {&Text::AppendFourDigits, 2024, "2024"},
      {&Text::AppendFourDigits, 10000, "9999"}, {&Text::AppendFourDigits, -1, "0000"},
      {&Text::AppendTwoDigitsSpace, 7, " 7"},  {&Text::AppendTwoDigitsSpace, 0, " 0"},
      {&Text::AppendTwoDigitsSpace, 10, "10"}, {&Text::AppendTwoDigitsSpace, 100, "99"},
  };
  for (const Case& c : cases) {
    Text text("t=");
    (text.*c.append)(c.value);
    EXPECT_EQ(Bytes(text), "t=" + std::string(c.expected)) << c.value;
  }
}

TEST(Text, Concatenation) {
  const Text ab("ab");
  EXPECT_EQ(ab + Text("cd"), "abcd");
  EXPECT_EQ(ab + "cd", "abcd");
  EXPECT_EQ('x' + ab, "xab");
  EXPECT_EQ(ab + 'x', "abx");
  // Adding a zero character appends nothing.
  EXPECT_EQ(ab + '\0', "ab");
  EXPECT_TRUE((Text() + ab).SameBlock(ab));  // joining nothing copies nothing
  EXPECT_EQ(ab, "ab");
  // Concatenation uses the counted length, so the inner zero of the left operand survives.
  EXPECT_EQ(Bytes(Text("a\0"sv.data(), 2) + Text("b")), "a\0b"sv);
}

TEST(Text, Trim) {
  struct Case {
    std::string_view text, left, right;
  };
  // The right-trim case shows that the control byte \x01 is trimmed like a space. The left trim
  // stops at 'a' and keeps it.
  const Case cases[] = {
      {" \t\r\n ab c \x01 ", "ab c \x01 ", " \t\r\n ab c"},
      {"\xA0x\xA0", "\xA0x\xA0", "\xA0x\xA0"},  // bytes above 127 are not blanks
      {"   ", "", ""},
      {"", "", ""},
      {"x", "x", "x"},
  };
  for (const Case& c : cases) {
    Text left(c.text.data(), static_cast<int>(c.text.size()));
    Text right = left;
    left.TrimLeft();
    right.TrimRight();
    EXPECT_EQ(Bytes(left), c.left);
    EXPECT_EQ(Bytes(right), c.right);
  }
}

TEST(Text, RemoveFileNameChars) {
  struct Case {
    std::string_view text;
    int cursor;
    std::string_view expected;
    int moved_cursor;
  };
  // The returned cursor is the old one minus the removals before it: "a*b?c" with cursor 5 loses
  // two, giving 3. Bytes below 0x20 are removed, while 0x7F and bytes above 127 stay. A negative
  // cursor comes back unchanged.
  const Case cases[] = {
      {"C:\\dir\\file.txt", 5, "C:\\dir\\file.txt", 5},  // colon and backslash stay
      {"a*b?c", 5, "abc", 3},
      {"a*b?c", 2, "abc", 1},  // only deletions before the cursor count
      {"a*b?c", 0, "abc", 0},
      {"\"<x>|/\t", 3, "x", 1},
      {"na\x01me\x7F\xE9", 7, "name\x7F\xE9", 6},
      {"ok", -1, "ok", -1},
  };
  for (const Case& c : cases) {
    Text text(c.text.data(), static_cast<int>(c.text.size()));
    EXPECT_EQ(text.RemoveFileNameChars(c.cursor), c.moved_cursor) << c.text;
    EXPECT_EQ(Bytes(text), c.expected) << c.text;
  }
}

TEST(Text, NumberedName) {
  struct Case {
    std::string_view name;
    int n;
    std::string_view expected;
  };
  // Trailing blanks and digits are stripped first; "A1B2" loses only its final 2. Then n of 0 or 1
  // leaves the bare name, while 2, 3, 5 and 12 append a space and the number. A name that ends up
  // empty becomes "#", as "123" and "" show.
  const Case cases[] = {
      {"Item 3", 5, "Item 5"}, {"Item 3", 1, "Item"}, {"Item\t 12 ", 0, "Item"},
      {"Item", 12, "Item 12"}, {"123", 1, "#"},        {"", 2, "# 2"},
      {"A1B2", 3, "A1B 3"},
  };
  for (const Case& c : cases) {
    Text text(c.name.data(), static_cast<int>(c.name.size()));
    text.NumberedName(c.n);
    EXPECT_EQ(Bytes(text), c.expected) << c.name << " " << c.n;
  }
  // The "#" result may come from a shared block. Changing one such text must copy it, so a later
  // NumberedName still yields "#".
  Text hash("7");
  hash.NumberedName(1);
  hash.SetChar(0, '!');  // the shared "#" must not change
  Text again("9");
  again.NumberedName(1);
  EXPECT_EQ(again, "#");
}

TEST(Text, FromIntAndHex) {
  EXPECT_EQ(Text::FromInt(0), "0");
  EXPECT_EQ(Text::FromInt(-42), "-42");
  // INT32_MIN is included because its magnitude has no positive int32 counterpart.
  EXPECT_EQ(Text::FromInt(INT32_MAX), "2147483647");
  EXPECT_EQ(Text::FromInt(INT32_MIN), "-2147483648");
  // Hex always writes eight upper-case digits, padded with zeros.
  EXPECT_EQ(Text::Hex(255), "000000FF");
  EXPECT_EQ(Text::Hex(0xDEADBEEF), "DEADBEEF");
  EXPECT_EQ(Text::Hex(0), "00000000");
}

// ---- Code pages ----

struct CodePageCase {
  // Pairs a language row with UTF-8 text and the bytes that text should have in that row's code
  // page.
  int row;
  const char* utf8;
  std::string_view bytes;
};

// Both conversion tests use these strings in both directions, so each byte string must map back to
// exactly its UTF-8 text.
const CodePageCase kCodePageCases[] = {
    {kCzechRow, "Příliš žluťoučký kůň", "P\xF8\xEDli\x9A \x9Elu\x9Dou\xE8k\xFD k\xF9\xF2"},
    {kPolishRow, "Zażółć gęślą jaźń", "Za\xBF\xF3\xB3\xE6 g\xEA\x9Cl\xB9 ja\x9F\xF1"},
    {kEnglishRow, "Café € ÿ «»", "Caf\xE9 \x80 \xFF \xAB\xBB"},
};

TEST(Text, Utf8RoundTripInCodePage) {
  for (const CodePageCase& c : kCodePageCases) {
    ScopedLanguage language(c.row);
    Text text = Text::FromUtf8(c.utf8);
    EXPECT_EQ(Bytes(text), c.bytes) << c.utf8;
    // Converting back must give the same UTF-8, so every character in the table has to exist in
    // that code page.
    EXPECT_EQ(text.ToUtf8(), c.utf8);
  }
}

TEST(Text, Utf16RoundTripInCodePage) {
  for (const CodePageCase& c : kCodePageCases) {
    ScopedLanguage language(c.row);
    const Text text(c.bytes.data(), static_cast<int>(c.bytes.size()));
    const std::u16string wide = text.ToUtf16();
    // The UTF-16 length equals the byte count, one unit per byte for these tables.
    EXPECT_EQ(wide.size(), c.bytes.size());
    EXPECT_EQ(Bytes(Text(wide)), c.bytes);
    // The char16_t constructor follows the char one: -1 measures to the zero and 3 takes three
    // units.
    EXPECT_EQ(Bytes(Text(wide.c_str(), -1)), c.bytes);
    EXPECT_EQ(Bytes(Text(wide.c_str(), 3)), c.bytes.substr(0, 3));
  }
}

TEST(Text, UnmappableCharactersBecomeQuestionMarks) {
  ScopedLanguage language(kEnglishRow);
  // A surrogate pair is one character and gives one byte.
  EXPECT_EQ(Bytes(Text(u"a\u0416b\U0001F600c")), "a?b?c");
  EXPECT_EQ(Bytes(Text::FromUtf8("x\xFF\xC3y")), "x??y");  // malformed UTF-8
  EXPECT_EQ(Bytes(Text(u"\u0416")), "?");
  // A null wide pointer gives the empty text even with a positive count.
  EXPECT_EQ(Bytes(Text(static_cast<const char16_t*>(nullptr), 4)), "");
}

TEST(Text, ConversionFollowsTheActiveCodePage) {
  const Text byte("\xEC");  // e caron in 1250, i grave in 1252
  {
    ScopedLanguage czech(kCzechRow);
    EXPECT_EQ(byte.ToUtf8(), "ě");
  }
  // The Czech scope has ended, so only the English row is active here.
  ScopedLanguage english(kEnglishRow);
  EXPECT_EQ(byte.ToUtf8(), "ì");
}

TEST(Text, EmbeddedZerosSurviveConversion) {
  ScopedLanguage language(kEnglishRow);
  const Text text("a\0b"sv.data(), 3);
  // Conversion uses the counted length in both directions, so nothing is lost at the zero.
  EXPECT_EQ(text.ToUtf16(), u"a\0b"sv);
  EXPECT_EQ(text.ToUtf8(), "a\0b"sv);
  EXPECT_EQ(Bytes(Text::FromUtf8("a\0b"sv)), "a\0b"sv);
}

TEST(Text, CaseMappingOfCzechLetters) {
  ScopedLanguage language(kCzechRow);
  Text text = Text::FromUtf8("Příliš žluťoučký kůň 1");
  // Accented letters are mapped within the code page, while the digit and the blanks stay as they
  // are.
  text.UpperCase();
  EXPECT_EQ(text.ToUtf8(), "PŘÍLIŠ ŽLUŤOUČKÝ KŮŇ 1");
  text.LowerCase();
  EXPECT_EQ(text.ToUtf8(), "příliš žluťoučký kůň 1");
}

TEST(Text, CaseMappingKeepsBytesWithoutSingleByteCase) {
  ScopedLanguage language(kEnglishRow);
  Text text = Text::FromUtf8("ÿ µ ß x");
  text.UpperCase();
  // Ÿ exists in 1252; the upper case of µ (Greek Mu) does not, and ß has no
  // single-character upper case.
  EXPECT_EQ(text.ToUtf8(), "Ÿ µ ß X");
}

TEST(Text, CaseMappingStopsAtZeroByte) {
  Text text("ab\0cd"sv.data(), 5);
  text.UpperCase();
  // Only the bytes before the zero are mapped; those after it keep their case.
  EXPECT_EQ(Bytes(text), "AB\0cd"sv);
  Text shared("ABC");
  Text copy = shared;
  copy.UpperCase();  // nothing to change: still shared
  EXPECT_TRUE(copy.SameBlock(shared));
}

// ---- TextList ----

TEST(TextList, GrowsAndReadsPastEndAsEmpty) {
  TextList list;
  EXPECT_EQ(list.Capacity(), 0);
  EXPECT_TRUE(list.Get(0).IsEmpty());
  const Text item("item");
  // Each Add returns the new element's index and takes a reference to the item, hence RefCount
  // 1025 below.
  for (int i = 0; i < 1025; ++i) EXPECT_EQ(list.Add(i == 1024 ? Text("last") : item), i);
  EXPECT_EQ(list.Count(), 1025);
  // The 1025th element takes the capacity from 1024 to 2048.
  EXPECT_EQ(list.Capacity(), 2048);
  EXPECT_EQ(item.RefCount(), 1025u);
  EXPECT_EQ(list[1023], "item");
  EXPECT_EQ(list[1024], "last");
  // Reads past the end or before the start return an empty text instead of failing.
  EXPECT_TRUE(list[1025].IsEmpty());
  EXPECT_TRUE(list[-1].IsEmpty());
  list.Clear();
  EXPECT_EQ(item.RefCount(), 1u);
  EXPECT_EQ(list.Count(), 0);
  // Clear releases every reference and the storage, so the next Add allocates again and gives
  // capacity 1024.
  EXPECT_EQ(list.Capacity(), 0);
  EXPECT_EQ(list.Add(item), 0);
  EXPECT_EQ(list.Capacity(), 1024);
}

TEST(TextList, SetReplacesOnlyExistingElements) {
  TextList list;
  list.Add(Text("a"));
  const Text b("b");
  list.Set(0, b);
  // Set at index 1, which equals Count, or at -1 is ignored rather than growing the list. b's
  // count of 2 is its own handle plus element 0.
  list.Set(1, b);
  list.Set(-1, b);
  EXPECT_EQ(list.Count(), 1);
  EXPECT_EQ(list[0], "b");
  EXPECT_EQ(b.RefCount(), 2u);
}

}  // namespace
}  // namespace arbor
