// Text functions, run in compiled programs: joining, conversions, case,
// parts of texts, date and time texts and the command line.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "compiler/compiler.h"
#include "interp/run.h"
#include "startup/runtime.h"
#include "startup/startup.h"
#include "tools/source/source.h"
#include "values/command_line.h"

namespace arbor {
namespace {

// Indents each line of an expression under the assignment to `result`.
std::string Indented(std::string_view expression) {
  std::string out;
  std::size_t start = 0;
  while (start <= expression.size()) {
    std::size_t end = expression.find('\n', start);
    if (end == std::string_view::npos) end = expression.size();
    out += "      ";
    out += expression.substr(start, end - start);
    out += '\n';
    start = end + 1;
  }
  return out;
}

struct Startup {
  std::string command_line;
  std::string program_path;
};

// Runs a program whose main function assigns the expression to the global
// text `result`, and gives `result` in UTF-8 afterwards ("<unset>" when the
// assignment did not compile). The function `bump` changes the text `t` and
// gives 3, to show the order in which operands run.
std::string ResultOf(std::string_view expression, const Startup& startup = {}) {
  const std::string source =
      "global\n"
      "  TextVariable result = \"<unset>\"\n"
      "  TextVariable abc = \"abcdef\"\n"
      "  TextVariable lines = \"one\\r\\ntwo\\r\\nthree\"\n"
      "  TextVariable grid = \"abcd\\r\\nefgh\\r\\nijkl\"\n"
      "  TextVariable t = \"original\"\n"
      "function main\n  do\n    TextVariable result\n" +
      Indented(expression) +
      "function bump\n  FunctionResult\n    NumberVariable r = 3\n  do\n"
      "    TextVariable t\n      \"changed\"\n";
  Runtime runtime;
  runtime.startup.CommandLine = startup.command_line;
  runtime.startup.ProgramPath = startup.program_path;
  std::vector<std::uint8_t> image;
  SourceError error;
  if (!BuildProgramSource(source, nullptr, image, error))
    return "source error " + std::to_string(error.line) + ": " + error.message;
  StartResult loaded = LoadProgramBytes(runtime, "test", image);
  if (!loaded.ok) return "load error: " + loaded.message;
  CompileProgram(runtime.image, runtime.values);
  RunProgram();
  const NodeTable& global = runtime.image.global;
  for (int i = 0; i < global.Count(); ++i) {
    const std::int32_t name = global.nodes[static_cast<std::size_t>(i)].name;
    if (runtime.values.texts.Has(name) && runtime.values.texts[static_cast<std::size_t>(name)] == "result") {
      const std::int32_t index = global.info[static_cast<std::size_t>(i)].data_index;
      return runtime.values.texts[static_cast<std::size_t>(index)].ToUtf8();
    }
  }
  return "no result variable";
}

struct Case {
  const char* expression;
  const char* expected;
};

void ExpectAll(const std::vector<Case>& cases) {
  for (const Case& c : cases) EXPECT_EQ(ResultOf(c.expression), c.expected) << c.expression;
}

TEST(TextFunctions, ConstantsAndConcatenation) {
  ExpectAll({
      {"EmptyTextConst", ""},
      {"EmptyTextConstAlt", ""},
      {"NewLine", "\r\n"},
      {"Concat\n  \"a\"", "a"},
      {"Concat\n  \"a\"\n  \"\"\n  \"bc\"\n  TextVariable abc", "abcabcdef"},
      {"Concat\n  TextVariable abc\n  TextVariable abc", "abcdefabcdef"},
      {"Concat\n  Concat\n    \"x\"\n    NewLine\n  \"y\"", "x\r\ny"},
      // An operand that is not a text is left out; the others still join.
      {"Concat\n  \"a\"\n  5\n  \"b\"", "ab"},
      // With no text operand at all there is nothing to assign.
      {"Concat\n  5", "<unset>"},
  });
}

TEST(TextFunctions, NumbersAsText) {
  ExpectAll({
      {"NumToText\n  2.5", "2.5"},
      {"NumToText\n  Divide\n    1\n    3", "0.333333333333333"},
      {"CharFromCode\n  65", "A"},
      {"CharFromCode\n  321", "A"},  // the low byte
      {"CharFromCode\n  -191", "A"},
      {"CharFromCode\n  65.4", "A"},
      {"CharFromCode\n  256", ""},
      {"CharFromCode\n  0", ""},
      {"CharFromCode\n  196", "Ä"},  // a byte of the code page, shown in UTF-8
      {"TwoDigits\n  7", "07"},
      {"TwoDigits\n  8.5", "08"},  // nearest, ties to even
      {"TwoDigits\n  9.5", "10"},
      {"TwoDigits\n  -3", "00"},
      {"TwoDigits\n  123", "99"},
      {"TwoDigits\n  1E12", "99"},  // beyond the 32-bit range, still above 99
      {"HexText\n  255", "000000FF"},
      {"HexText\n  -1", "FFFFFFFF"},
      {"HexText\n  4294967301", "00000005"},  // 2^32 + 5: the low 32 bits
      {"HexText\n  3735928559", "DEADBEEF"},
      {"NumToText", "<unset>"},
  });
}

TEST(TextFunctions, CaseFollowsTheCodePage) {
  ExpectAll({
      // One byte for one byte: ß has no upper-case letter of its own here.
      {"UpperCase\n  \"Ärger über Öl, Straße 1\"", "ÄRGER ÜBER ÖL, STRAßE 1"},
      {"LowerCase\n  \"ÄRGER ÜBER ÖL, STRAßE 1\"", "ärger über öl, straße 1"},
      {"LowerCase\n  \"\"", ""},
  });
}

TEST(TextFunctions, PartsOfTextsAreClipped) {
  ExpectAll({
      {"TextLeft\n  2\n  TextVariable abc", "ab"},
      {"TextLeft\n  -1\n  TextVariable abc", ""},
      {"TextLeft\n  10\n  TextVariable abc", "abcdef"},
      {"TextLeft\n  1E10\n  TextVariable abc", "abcdef"},  // beyond 32 bits: still "more than all"
      {"TextLeft\n  -1E10\n  TextVariable abc", ""},
      {"TextFrom\n  2\n  TextVariable abc", "cdef"},
      {"TextFrom\n  6\n  TextVariable abc", ""},
      {"TextFrom\n  10\n  TextVariable abc", ""},
      {"TextFrom\n  -3\n  TextVariable abc", "abcdef"},
      {"TextMid\n  1\n  2\n  TextVariable abc", "bc"},
      {"TextMid\n  4\n  10\n  TextVariable abc", "ef"},
      {"TextMid\n  -2\n  3\n  TextVariable abc", "abc"},
      {"TextMid\n  2\n  -1\n  TextVariable abc", ""},
      {"TextMid\n  7\n  1\n  TextVariable abc", ""},
      {"TextMid\n  1\n  1E10\n  TextVariable abc", "bcdef"},
      // The numbers run before the text: bump changes t, then t is read.
      {"TextLeft\n  Function bump\n  TextVariable t", "cha"},
      {"TextMid\n  1\n  Function bump\n  TextVariable t", "han"},
      // Missing or misplaced operands: the function does not compile.
      {"TextLeft\n  3", "<unset>"},
      {"TextLeft\n  TextVariable abc\n  3", "<unset>"},
      {"TextMid\n  1\n  TextVariable abc", "<unset>"},
  });
}

TEST(TextFunctions, LinesAndBlocks) {
  ExpectAll({
      {"TextLine\n  0\n  TextVariable lines", "one"},
      {"TextLine\n  2\n  TextVariable lines", "three"},
      {"TextLine\n  3\n  TextVariable lines", ""},
      {"TextLine\n  -1\n  TextVariable lines", ""},
      {"TextLine\n  0\n  \"a\\nb\"", "a\nb"},  // a lone LF does not end a line
      {"TextLine\n  1\n  \"a\\r\\n\\r\\nc\"", ""},
      {"TextBlock\n  0\n  1\n  1\n  2\n  TextVariable grid", "bcd\r\nef"},
      {"TextBlock\n  1\n  2\n  0\n  1\n  TextVariable grid", "bcd\r\nef"},  // corners swapped
      {"TextBlock\n  1\n  1\n  1\n  3\n  TextVariable grid", "fg"},
      {"TextBlock\n  1\n  1\n  1\n  1\n  TextVariable grid", ""},
      {"TextBlock\n  0\n  10\n  1\n  1\n  TextVariable grid", "\r\ne"},  // past the end of line 0
      {"TextBlock\n  1\n  -1\n  2\n  2\n  TextVariable grid", "\r\nij"},  // -1: end of the line
      {"TextBlock\n  0\n  0\n  -1\n  -1\n  TextVariable grid", "abcd\r\nefgh\r\nijkl"},
      {"TextBlock\n  2\n  2\n  9\n  0\n  TextVariable grid", "kl"},  // a line past the last: the end
      {"TextBlock\n  0\n  2\n  0\n  1E10\n  TextVariable grid", "cd"},
      {"TextBlock\n  0\n  0\n  1\n  TextVariable grid", "<unset>"},
  });
}

// Seconds since 1601-01-01 of a few local times.
TEST(TextFunctions, DateAndTimeTexts) {
  ExpectAll({
      {"DateText\n  12628224000", " 5.03.2001"},
      {"DateTextSlash\n  12628224000", " 3/05/2001"},
      {"DateTextDash\n  12628224000", "2001-03-05"},
      {"DateText\n  12622694400", "31.12.2000"},      // the last day of a 400-year cycle
      {"DateTextDash\n  12596342399", "2000-02-29"},  // 23:59:59 on a leap day
      {"DateTextDash\n  9440582400", "1900-03-01"},   // 1900 has no 29 February
      {"DateTextDash\n  265046774399", "9999-12-31"},
      {"DateTextDash\n  -5", "1601-01-01"},
      {"DateTextDash\n  1E300", "9999-09-14"},  // the largest file time, year 30828, clipped
      {"TimeText\n  12628256823", " 9:07:03"},
      {"TimeText\n  12628256823.9", " 9:07:03"},  // seconds are cut, not rounded
      {"TimeText\n  12628270800", "13:00:00"},
      {"TimeText12\n  12628224309", "12:05:09a"},
      {"TimeText12\n  12628256823", " 9:07:03a"},
      {"TimeText12\n  12628267199", "11:59:59a"},
      {"TimeText12\n  12628267200", "12:00:00p"},
      {"TimeText12\n  12628270800", " 1:00:00p"},
      {"TimeText12\n  13380159600", "11:00:00p"},
      {"TimeText12\n  0", "12:00:00a"},
  });
}

TEST(TextFunctions, CommandLineItems) {
  struct LineCase {
    const char* line;
    int item;
    const char* expected;
  };
  const LineCase cases[] = {
      {"p a \"b c\" d", 0, "p"},
      {"p a \"b c\" d", 1, "a"},
      {"p a \"b c\" d", 2, "b c"},
      {"p a \"b c\" d", 3, "d"},
      {"p a \"b c\" d", 4, ""},
      {"p a \"b c\" d", -1, ""},
      {"p a \"b c\" d", 1000000, ""},
      {"  \t p \t\t a  ", 1, "a"},
      {"\"C:\\My Games\\run.exe\" -x", 0, "C:\\My Games\\run.exe"},
      {"p \"say \"\"hi\"\"\" q", 1, "say \"hi\""},
      {"p a\"b c\"d e", 1, "ab cd"},  // quotes group inside an item
      {"p \"\" x", 1, ""},             // an empty quoted item
      {"p \"\" x", 2, "x"},
      {"p \"open to the end", 1, "open to the end"},
      {"p ünï", 1, "ünï"},
  };
  for (const LineCase& c : cases) {
    const std::string expression = "CommandLineParam\n  " + std::to_string(c.item);
    EXPECT_EQ(ResultOf(expression, {c.line, ""}), c.expected) << c.line << " item " << c.item;
  }
  EXPECT_EQ(ResultOf("CommandLineParam\n  1E10", {"p a", ""}), "");
  EXPECT_EQ(ResultOf("CommandLine", {"p \"a b\"", ""}), "p \"a b\"");
  EXPECT_EQ(ResultOf("ProgramFile", {"p", "/games/Spiel für Jörg.arb"}), "/games/Spiel für Jörg.arb");
}

// Whatever the arguments hold, the program gets each back as one item.
TEST(TextFunctions, CommandLineGivesEveryArgumentBack) {
  const std::vector<std::string> arguments = {
      "plain", "", "two words", "say \"hi\"", "\"", "\"\"", "\"quoted\"", "tab\there", "trailing ", "ünï", "-",
  };
  const std::string line = BuildCommandLine("my game.arb", arguments);
  const Text text = Text::FromUtf8(line);
  EXPECT_EQ(CommandLineItem(text, 0).ToUtf8(), "my game.arb");
  for (std::size_t i = 0; i < arguments.size(); ++i)
    EXPECT_EQ(CommandLineItem(text, static_cast<int>(i) + 1).ToUtf8(), arguments[i]) << line;
  EXPECT_EQ(CommandLineItem(text, static_cast<int>(arguments.size()) + 1).ToUtf8(), "");
  EXPECT_EQ(BuildCommandLine("game.arb", {"a", "b"}), "game.arb a b");
}

TEST(TextFunctions, ProgramPathIsAbsolute) {
  EXPECT_EQ(FullProgramPath("/a/b/../c.arb"), "/a/c.arb");
  const std::string relative = FullProgramPath("dir/game.arb");
  EXPECT_EQ(relative.front(), '/');
  EXPECT_TRUE(relative.ends_with("/dir/game.arb")) << relative;
}

}  // namespace
}  // namespace arbor
