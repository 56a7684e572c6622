#include "controls/rich_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace arbor {
namespace {

// Uses 1252 unless the test names another page; a page named inside the document wins over it.
std::string Plain(std::string_view rtf, std::uint32_t code_page = 1252) {
  return ReadRichText(rtf, code_page).utf8;
}

// The defaults, height 0 and no colour, are what a run has when no size or colour was set.
RichRun Looks(std::int32_t start, std::int32_t end, bool bold, bool italic, bool underline,
            std::int32_t height_px = 0, bool coloured = false, std::uint32_t rgb = 0) {
  return RichRun{start, end, bold, italic, underline, height_px, coloured, rgb};
}

// Compares field by field, so each mismatch names its field, and labels failures with the input
// and run index. The size ASSERT stops the loop before it could index past the shorter vector.
void ExpectRuns(std::string_view rtf, const std::vector<RichRun>& expected) {
  SCOPED_TRACE(rtf);
  const std::vector<RichRun> runs = ReadRichText(rtf, 1252).runs;
  ASSERT_EQ(runs.size(), expected.size());
  for (std::size_t i = 0; i < runs.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(runs[i].start, expected[i].start);
    EXPECT_EQ(runs[i].end, expected[i].end);
    EXPECT_EQ(runs[i].bold, expected[i].bold);
    EXPECT_EQ(runs[i].italic, expected[i].italic);
    EXPECT_EQ(runs[i].underline, expected[i].underline);
    EXPECT_EQ(runs[i].height_px, expected[i].height_px);
    EXPECT_EQ(runs[i].coloured, expected[i].coloured);
    EXPECT_EQ(runs[i].rgb, expected[i].rgb);
  }
}

// The header must be at the very first byte, with the letters in any case. A number after it is
// not needed, but "{\rt" is too short, and a leading space or a missing brace fails.
TEST(RichText, RecognisesTheHeaderInAnyCase) {
  for (const char* text : {"{\\rtf1 x}", "{\\RTF", "{\\rTf1"}) EXPECT_TRUE(LooksLikeRichText(text)) << text;
  for (const char* text : {"", "{\\rt", " {\\rtf1", "{rtf1", "{\\rtx1", "\\rtf1"})
    EXPECT_FALSE(LooksLikeRichText(text)) << text;
}

// \par and \line give a newline and \tab a tab, while raw CR and LF bytes are dropped.
TEST(RichText, ReadsThePlainText) {
  struct Case {
    const char* rtf;
    const char* text;
  } cases[] = {
      {"{\\rtf1 Hello}", "Hello"},
      {"{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss Arial;}}{\\colortbl;\\red255\\green0\\blue0;}\\f0 Hi\\par there}",
       "Hi\nthere"},
      {"{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033{\\fonttbl{\\f0\\fnil\\fcharset0 Sans;}}\r\n"
       "{\\*\\generator Writer 1.0;}\\viewkind4\\uc1 \r\n\\pard\\sa200\\sl276\\slmult1\\f0\\fs22\\lang9 "
       "Hello \\b world\\b0\\par\r\n}\r\n",
       "Hello world\n"},
      {"{\\rtf1 a\\line b\\tab c}", "a\nb\tc"},
      {"{\\rtf1 a\\\nb}", "a\nb"},                   // backslash before a line break
      {"{\\rtf1 a\r\nb\rc\n}", "abc"},               // raw line breaks are not text
      {"{\\rtf1 \\\\\\{\\}}", "\\{}"},
      {"{\\rtf1 a\\~b\\-c\\_d}", "a\u00A0bc\u2011d"},
      {"{\\rtf1 \\lquote x\\rquote\\emdash y}", "\u2018x\u2019\u2014y"},
      {"{\\rtf1\\foo\\bar12 x\\baz-3 y\\qux-z}", "xy-z"},  // unknown words and their delimiters
      {"{\\rtf1 a\x01" "b\tc\x7f}", "ab\tc\x7f"},          // control bytes other than tab are dropped
      {"{\\rtf1{\\info{\\title T}{\\author A}}{\\*\\generator G;}{\\stylesheet{\\s0 Normal;}}"
       "{\\header H}{\\footerl F}{\\pict\\wmetafile8 0102}{\\object\\objemb x}Body}",
       "Body"},
      {"{\\rtf1{\\*\\unknown {nested} text}{\\*\\fldinst HYPERLINK}Shown}", "Shown"},
      {"{\\rtf1 a\\*b{c\\*}d}", "abcd"},             // \* marks a destination only at a group's start
      {"{\\rtf1{\\pict\\bin4 }{\\}x}y}", "y"},       // \bin data may hold braces
      {"{\\rtf1 \\u233?\\u-10179?\\u-8704?}", "\u00E9\U0001F600"},
      {"{\\rtf1\\uc2\\u233 XYz\\uc0\\u233 z}", "\u00E9z\u00E9z"},
      {"{\\rtf1{\\uc2\\u233 ab}\\u233 cd}", "\u00E9\u00E9d"},  // \uc belongs to its group
      {"{\\rtf1 \\u233\\'e9x\\u233\\par y}", "\u00E9x\u00E9y"},  // escapes and words are stand-ins too
      {"{\\rtf1 \\u-10179 ?a\\u56832 ?b}", "\uFFFDa\uFFFDb"},      // lone surrogates
      {"{\\rtf1 \\u99999999 ?x}", "\uFFFDx"},
      {"{\\rtf1\\uc2000000000\\u233 never shown}after", "\u00E9after"},
      {"caf\xe9 \\'e9", "caf\u00E9 \u00E9"},                   // plain bytes are code page bytes too
      {"{\\rtf1 a}}b{c{", "abc"},                              // unbalanced groups
      {"{\\rtf1 a\\'zzb\\'4}", "azzb4"},                       // bad escapes: the "\'" is dropped
      {"{\\rtf1 a\\'", "a"},
      {"{\\rtf1 ab\\", "ab\\"},                                // a lone backslash at the end
      {"\\fonttbl stray\\pict\\colortbl;x", "stray;x"},      // destinations need a group of their own
  };
  for (const Case& c : cases) EXPECT_EQ(Plain(c.rtf), c.text) << c.rtf;
}

// The page named by the document's first \ansicpg overrides the argument. A page that is not known
// falls back to 1252.
TEST(RichText, HexBytesUseTheCodePage) {
  struct Case {
    const char* rtf;
    std::uint32_t code_page;
    const char* text;
  } cases[] = {
      {"{\\rtf1 \\'e9\\'e8}", 1252, "\u00E9\u00E8"},
      {"{\\rtf1 \\'e9\\'e8}", 1250, "\u00E9\u010D"},
      {"{\\rtf1\\ansi\\ansicpg1250 \\'e8}", 1252, "\u010D"},     // the document's own page
      {"{\\rtf1\\ansicpg1250\\ansicpg1251 \\'e8}", 1252, "\u010D"},  // only the first counts
      {"{\\rtf1\\ansicpg42 \\'e8}", 1252, "\u00E8"},             // not a Windows page
      {"{\\rtf1 \\'82\\'a0\\'82b}", 932, "\u3042\uFF23"},        // double-byte page, lead escaped
      {"{\\rtf1 \\'e8}", 12345, "\u00E8"},                       // a page ICU lacks reads as 1252
  };
  for (const Case& c : cases) EXPECT_EQ(Plain(c.rtf, c.code_page), c.text) << c.rtf << " in " << c.code_page;
}

TEST(RichText, RunsCarryTheLooks) {
  // Offsets are half-open and count characters: "a " comes first, so "bold" spans 2 to 6. Text
  // with default looks gets no run. In the second input \plain clears everything, so w and u have
  // no run. In the third, the \'e9 character and the surrogate pair together count as 2
  // characters, so x sits at 2 to 3.
  ExpectRuns("{\\rtf1 a {\\b bold} c}", {Looks(2, 6, true, false, false)});
  ExpectRuns("{\\rtf1\\b\\i\\ul x\\ulnone y\\i0 z\\plain w\\b1 v\\b0 u}",
             {Looks(0, 1, true, true, true), Looks(1, 2, true, true, false), Looks(2, 3, true, false, false),
              Looks(4, 5, true, false, false)});
  // Equal looks next to each other make one run.
  ExpectRuns("{\\rtf1 {\\b a}{\\b b}\\b c\\i\\i0\\b0 d}", {Looks(0, 3, true, false, false)});
  // Positions count characters, not bytes.
  ExpectRuns("{\\rtf1 \\'e9\\u-10179?\\u-8704?{\\ul x}}", {Looks(2, 3, false, false, true)});
}

// Half-points become pixels at two thirds: 24 gives 16 and 21 gives 14. Zero and negative sizes
// give 1, so c and d merge into 2 to 4. A huge size is clamped to 2184, a bare \fs gives 16, and
// \plain drops the size so g has no run.
TEST(RichText, FontSizesBecomePixels) {
  ExpectRuns("{\\rtf1\\fs24 a\\fs21 b\\fs0 c\\fs-5 d\\fs99999999999999 e\\fs f{\\plain g}}",
             {Looks(0, 1, false, false, false, 16), Looks(1, 2, false, false, false, 14),
              Looks(2, 4, false, false, false, 1), Looks(4, 5, false, false, false, 2184),
              Looks(5, 6, false, false, false, 16)});
}

// Table entry 0 is the empty one before the first semicolon. Entry 2's blue of 300 is clamped to
// 0xFF. Entry 3 is empty, so e gets no run. Entry 4 counts without a closing semicolon. Index 5 is
// past the end and -1 is negative, so neither has a run. After the group, y returns to entry 1.
TEST(RichText, ColoursComeFromTheTable) {
  ExpectRuns("{\\rtf1{\\colortbl;\\red255\\green0\\blue0;\\red0\\green128\\blue300;;\\blue7}"
             "\\cf1 r\\cf2 g\\cf0 a\\cf3 e\\cf4 l\\cf5 o\\cf-1 n\\cf1{\\cf2 x}y}",
             {Looks(0, 1, false, false, false, 0, true, 0xFF0000), Looks(1, 2, false, false, false, 0, true, 0x0080FF),
              Looks(4, 5, false, false, false, 0, true, 0x000007), Looks(7, 8, false, false, false, 0, true, 0x0080FF),
              Looks(8, 9, false, false, false, 0, true, 0xFF0000)});
  // Without a table every index is the control's colour.
  ExpectRuns("{\\rtf1\\cf1 x}", {});
}

// 100000 nested groups, each one bold, must still give the text and a single bold run. Once every
// level closes, the outer plain state returns, so "flat" has no run.
TEST(RichText, DeepNestingKeepsTheText) {
  const std::size_t depth = 100000;
  std::string rtf = "{\\rtf1 ";
  for (std::size_t i = 0; i < depth; ++i) rtf += "{\\b ";
  rtf += "deep";
  rtf += std::string(depth, '}');
  rtf += "flat}";
  const RichDocument document = ReadRichText(rtf, 1252);
  EXPECT_EQ(document.utf8, "deepflat");
  ExpectRuns(rtf, {Looks(0, 4, true, false, false)});
  // Never closed, and inside a skipped destination.
  EXPECT_EQ(Plain("{\\rtf1 " + std::string(depth, '{') + "x"), "x");
  // Nesting inside a \pict destination is skipped as a whole, so only the text after it is left.
  EXPECT_EQ(Plain("{\\rtf1{\\pict " + std::string(depth, '{') + "x" + std::string(depth, '}') + "}y}"), "y");
}

// Each input here is about 1 MiB; the checks bound output sizes and run order rather than time.
TEST(RichText, LargeInputsStayLinearAndBounded) {
  const std::size_t size = 1 << 20;
  std::string plain = "{\\rtf1 " + std::string(size, 'a') + "}";
  EXPECT_EQ(Plain(plain).size(), size);

  std::string alternating = "{\\rtf1 ";
  while (alternating.size() < size) alternating += "\\b a\\b0 b";
  const RichDocument document = ReadRichText(alternating, 1252);
  // Each "\b a\b0 b" makes a bold run for a and none for b, so the runs number half the
  // characters.
  EXPECT_EQ(document.runs.size(), document.utf8.size() / 2);

  // Bytes drawn from the language's own characters, in a fixed order.
  const std::string alphabet = "{}\\\\'*;- 0123456789abfsucpirtlne\xe9\r";
  // Noise starts with the header so it is read as RTF.
  std::string noise = "{\\rtf1";
  std::uint32_t state = 12345;
  while (noise.size() < size) {
    // This is a linear congruential step from a fixed seed, so the noise is the same on every run.
    // The upper bits pick the character because the low bits of such a generator repeat quickly.
    state = state * 1103515245u + 12345u;
    noise += alphabet[(state >> 16) % alphabet.size()];
  }
  // The noise is read with both a single-byte and a double-byte page.
  for (std::uint32_t code_page : {1252u, 932u}) {
    const RichDocument read = ReadRichText(noise, code_page);
    // Output is at most 3 UTF-8 bytes per input byte, and runs come in order, non-empty and not
    // overlapping.
    EXPECT_LE(read.utf8.size(), 3 * noise.size());
    std::int32_t last_end = 0;
    for (const RichRun& run : read.runs) {
      EXPECT_LE(last_end, run.start);
      EXPECT_LT(run.start, run.end);
      last_end = run.end;
    }
  }
}

}  // namespace
}  // namespace arbor
