// The INI text: finding names without case, reading values and lists, and
// changes that leave every other byte of the file as it was.
#include "system/ini_file.h"

#include <gtest/gtest.h>

#include <string>

namespace arbor {
namespace {

using namespace std::string_literals;

// This is the size passed to the listing calls. It leaves room for every name here, so only
// ListsOnlyWholeNamesThatFit exercises the limit.
constexpr std::size_t kBuffer = 4095;

TEST(IniText, ReadsValues) {
  // The text mixes LF and CRLF line ends, blanks around key and value, three kinds of quoting, a
  // repeated key, a second section with the same key, and code-page bytes in names. Its last line
  // has no line end.
  const std::string file =
      "; settings\n"
      "[Main]\r\n"
      "  Config =  \"quoted value\"  \r\n"
      "single='x'\n"
      "mixed=\"x'\n"
      "empty=\n"
      "Config=second\n"
      "[other]\n"
      "Config=other\n"
      "[\xC4pfel]\n"
      "\xE4=umlaut";  // no final line end
  const IniText ini(file);
  struct Case {
    const char* section;
    const char* key;
    // std::nullopt stands for a missing key or section, which must differ from the empty string
    // that "empty=" yields.
    std::optional<std::string> value;
  } cases[] = {
      {"Main", "Config", "quoted value"},  // trimmed, quotes gone, first of two
      {"MAIN", "config", "quoted value"},
      {" Main ", "Config", "quoted value"},
      {"Main", "single", "x"},
      {"Main", "mixed", "\"x'"},
      {"Main", "empty", ""},
      {"Main", "missing", std::nullopt},
      {"Missing", "Config", std::nullopt},
      {"Other", "Config", "other"},
      {"\xE4PFEL", "\xC4", "umlaut"},  // code-page letters without case
      {"Main", "; settings", std::nullopt},
  };
  // Each case prints its section and key on failure, since the table has no names.
  for (const Case& c : cases)
    EXPECT_EQ(ini.Value(c.section, c.key), c.value) << c.section << " / " << c.key;
}

TEST(IniText, ListsSectionsAndKeys) {
  // The std::string literal suffix s keeps the embedded \0 bytes; as a plain character pointer the
  // text would stop at the first one.
  const IniText ini(
      "\xEF\xBB\xBF[Marked]\n[A]\nk1=1\nno equals sign\n;c=comment\n k2 = 2\n[b]\r\n[ c ]\nz=\0x\n"
      "[d\0e]\n"
      "[a]\nlater=3\n"
      "[]\n"s);
  // The UTF-8 mark is a part of the first line, which starts no section.
  EXPECT_EQ(ini.SectionNames(kBuffer), "A\r\nb\r\nc\r\nd\r\na\r\n");
  // KeyNames reads only the first matching section. "[A]" gives k1 and the trimmed k2, skipping
  // the line with no equals sign and the ';' comment, while "later" in the second "[a]" is not
  // listed.
  EXPECT_EQ(ini.KeyNames("a", kBuffer), "k1\r\nk2\r\n");
  EXPECT_EQ(ini.KeyNames("B", kBuffer), "");
  EXPECT_EQ(ini.KeyNames("c", kBuffer), "z\r\n");
  EXPECT_EQ(ini.KeyNames("missing", kBuffer), "");
  // The expected value is a std::string literal, so its leading zero byte counts in the
  // comparison.
  EXPECT_EQ(ini.Value("c", "z"), "\0x"s);
}

TEST(IniText, ListsOnlyWholeNamesThatFit) {
  const IniText ini("[abc]\n[de]\n[f]\n");
  EXPECT_EQ(ini.SectionNames(7), "abc\r\nde\r\n");  // "abc\0de\0" is 7 bytes
  // Each name is counted with a following zero byte. "abc" takes 4 of the 6 bytes and "de" would
  // need 3 more, so the list stops after "abc".
  EXPECT_EQ(ini.SectionNames(6), "abc\r\n");        // "de" is never cut to "d"
}

TEST(IniText, ChangesKeepEveryOtherByte) {
  enum Op { Set, DeleteKey, DeleteSection };
  struct Case {
    const char* name;
    std::string before;
    Op op;
    const char* section;
    const char* key;
    const char* value;
    // The expected return is false when the edit is refused or would leave the bytes as they were.
    bool changed;
    // These are the complete expected bytes. Comparing the whole text shows that every line the
    // edit did not touch kept its line end, case and spacing.
    std::string after;
  } cases[] = {
      {"new file", "", Set, "Main", "Config", "1", true, "[Main]\r\nConfig=1\r\n"},
      {"replace in place", "; c\n[Main]\nCONFIG = old \nx=1\n", Set, "main", "config", "new", true,
       "; c\n[Main]\nconfig=new\r\nx=1\n"},
      {"same value", "[Main]\r\nConfig=1\r\n", Set, "Main", "Config", "1", false, "[Main]\r\nConfig=1\r\n"},
      {"end of its section, before blank lines", "[A]\nx=1\n\n[B]\ny=2", Set, "a", "k", "v", true,
       "[A]\nx=1\nk=v\r\n\n[B]\ny=2"},
      {"end of the last section without a line end", "[A]\nx=1", Set, "A", "k", "v", true, "[A]\nx=1\r\nk=v\r\n"},
      {"new section at the end", "[A]\nx=1", Set, "B", "k", "v", true, "[A]\nx=1\r\n[B]\r\nk=v\r\n"},
      {"mark and stray bytes kept", "\xEF\xBB\xBF; top\n[A]\n\x01\xFF junk\n", Set, "A", "k", "v", true,
       "\xEF\xBB\xBF; top\n[A]\n\x01\xFF junk\nk=v\r\n"},
      {"line ends in a value become spaces", "", Set, "A", "k", "a\r\n[B]\tz", true, "[A]\r\nk=a  [B]\tz\r\n"},
      {"key with '=' refused", "[A]\n", Set, "A", "k=x", "v", false, "[A]\n"},
      {"section with ']' refused", "", Set, "A]x", "k", "v", false, ""},
      {"empty key refused", "", Set, "A", " ", "v", false, ""},
      {"delete key, every copy in its section", "[A]\nk=1\nx=2\nK=3\n[B]\nk=4\n", DeleteKey, "a", "k", "", true,
       "[A]\nx=2\n[B]\nk=4\n"},
      {"delete missing key", "[A]\nx=1\n", DeleteKey, "A", "k", "", false, "[A]\nx=1\n"},
      {"delete key of missing section", "[A]\nk=1\n", DeleteKey, "B", "k", "", false, "[A]\nk=1\n"},
      {"delete section, every copy", "; top\n[A]\nk=1\n; in A\n[B]\nx=2\n[a]\ny=3", DeleteSection, "A", "", "",
       true, "; top\n[B]\nx=2\n"},
      {"delete missing section", "[A]\n", DeleteSection, "B", "", "", false, "[A]\n"},
  };
  for (const Case& c : cases) {
    // Each case starts from its own IniText, so no edit carries over to the next.
    IniText ini(c.before);
    bool changed = false;
    switch (c.op) {
      case Set: changed = ini.Set(c.section, c.key, c.value); break;
      case DeleteKey: changed = ini.DeleteKey(c.section, c.key); break;
      case DeleteSection: changed = ini.DeleteSection(c.section); break;
    }
    EXPECT_EQ(changed, c.changed) << c.name;
    EXPECT_EQ(ini.Bytes(), c.after) << c.name;
  }
}

// Written values read back with outer spaces trimmed. Quotes are kept when they do not enclose the
// whole value.
TEST(IniText, ValuesWrittenReadBack) {
  IniText ini("");
  ini.Set("S", "a", "  padded  ");
  ini.Set("S", "b", "\"kept\" inside");
  EXPECT_EQ(ini.Value("s", "A"), "padded");
  EXPECT_EQ(ini.Value("s", "b"), "\"kept\" inside");
}

TEST(IniText, BinaryAndRepeatedInputStaysFast) {
  std::string noise;
  // Two of every three pieces are "[a]\n"; the third holds a zero byte, '=', a 0xFF byte and a
  // lone carriage return.
  for (int i = 0; i < 200000; ++i) noise += i % 3 ? "[a]\n"s : "\0=\xFF\r"s;
  IniText ini(noise);
  // Parsing must not change the input: Bytes() returns it unchanged.
  EXPECT_EQ(ini.Bytes(), noise);
  // DeleteSection matches names without case, so "A" removes every "[a]" copy, and the listing
  // afterwards is empty.
  EXPECT_TRUE(ini.DeleteSection("A"));
  EXPECT_FALSE(ini.Value("a", "x").has_value());
  EXPECT_EQ(ini.SectionNames(kBuffer), "");
}

}  // namespace
}  // namespace arbor
