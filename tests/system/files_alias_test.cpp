// File aliases in ALIASES.INI beside the files, per language.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "system/file_runner.h"

namespace arbor {
namespace {

using test::FileRun;
using test::FileSandbox;
using test::Program;

struct AliasResult {
  std::string alias;
  bool error;
};

// read_name goes into a source string literal unescaped, so callers double each backslash. The
// before lines run first, as LanguageId does to pick another row.
AliasResult AliasOf(const std::string& read_name, const std::string& before = "") {
  FileRun run(Program("TextVariable a = \"?\"\nBoolVariable e = false",
                      before + "ReadFileName\n  \"" + read_name + "\"\nTextVariable a\n  FileAlias\nBoolVariable e\n  FileError"));
  EXPECT_TRUE(run.ok()) << run.error();
  return {run.TextOf("a"), run.Boolean("e")};
}

// The alias drops everything from the last dot of the last name part. A trailing separator is
// skipped, a drive prefix and either slash separate, and a name with no dot stays whole.
TEST(FileAlias, WithoutAnAliasFileTheNameWithoutItsExtension) {
  FileSandbox box;
  struct Case {
    const char* read_name;
    const char* alias;
  } cases[] = {
      {"saves\\\\Slot1.sav", "Slot1"},
      {"C:level.dat", "level"},
      {"a.b.c", "a.b"},
      {"noext", "noext"},
      {"dir\\\\name.txt\\\\", "name"},
      {"one/two.bin", "two"},
  };
  for (const Case& c : cases) {
    AliasResult r = AliasOf(c.read_name);
    EXPECT_EQ(r.alias, c.alias) << c.read_name;
    EXPECT_FALSE(r.error) << c.read_name;
  }
  AliasResult none = AliasOf("");
  EXPECT_EQ(none.alias, "");
  EXPECT_TRUE(none.error);
}

// Sections and keys match without regard to case, including the file's own name. Surrounding
// double or single quotes are stripped, keeping the spaces inside, and with no LanguageId row 9 is
// read.
TEST(FileAlias, ComesFromTheSelectedLanguageThenTheOthers) {
  FileSandbox box;
  box.Write("saves/aliases.ini",
            "; aliases\r\n[LANGID 5]\r\nslot1.sav = Moje hra\r\n\r\n[langid 9]\r\nSLOT1.SAV=\"  My game \"\r\n"
            "slot2.sav=\r\n[LANGID 7]\r\nslot2.sav=Zweites Spiel\r\nslot3.sav='quoted'\r\n");
  EXPECT_EQ(AliasOf("SAVES\\\\Slot1.sav").alias, "  My game ");
  EXPECT_EQ(AliasOf("saves\\\\slot1.sav", "LanguageId\n  5\n").alias, "Moje hra");
  EXPECT_EQ(AliasOf("saves\\\\slot2.sav").alias, "Zweites Spiel");  // empty in English: the next row that has one
  EXPECT_EQ(AliasOf("saves\\\\slot3.sav").alias, "quoted");
  EXPECT_EQ(AliasOf("saves\\\\slot4.sav").alias, "slot4");
}

TEST(FileAlias, UnderstandsUtf8Files) {
  FileSandbox box;
  // A UTF-8 byte order mark is skipped, and plain LF line ends are read too.
  box.Write("ALIASES.INI", "\xEF\xBB\xBF[LANGID 9]\nsave.dat=Caf\xC3\xA9\n");
  EXPECT_EQ(AliasOf("save.dat").alias, "Caf\xC3\xA9");
}

std::string SetAlias(const std::string& read_name, const std::string& alias, bool* error = nullptr,
                     const std::string& before = "") {
  FileRun run(Program("BoolVariable e = false", before + "ReadFileName\n  \"" + read_name + "\"\nFileAlias\n  \"" +
                                                    alias + "\"\nBoolVariable e\n  FileError"));
  EXPECT_TRUE(run.ok()) << run.error();
  if (error) *error = run.Boolean("e");
  return run.Boolean("e") ? "error" : "ok";
}

// With no file yet, ALIASES.INI is made with CRLF lines and the trimmed value. Setting a key again
// writes the new spelling of the key, and a new language's section is appended after a blank line.
TEST(FileAlias, SettingWritesTheSelectedLanguagesSection) {
  FileSandbox box;
  box.MakeDir("saves");
  EXPECT_EQ(SetAlias("saves\\\\slot1.sav", "  First game  "), "ok");
  EXPECT_EQ(box.Read("saves/ALIASES.INI"), "[LANGID 9]\r\nslot1.sav=First game\r\n");
  EXPECT_EQ(AliasOf("saves\\\\SLOT1.SAV").alias, "First game");
  EXPECT_EQ(SetAlias("saves\\\\slot2.sav", "Second"), "ok");
  EXPECT_EQ(SetAlias("saves\\\\SLOT1.sav", "Renamed"), "ok");
  // The C++ literal keeps the backslash, so the program's literal makes the single byte 0xED,
  // which is stored as it is.
  EXPECT_EQ(SetAlias("saves\\\\slot1.sav", "Prvn\\xED", nullptr, "LanguageId\n  5\n"), "ok");
  EXPECT_EQ(box.Read("saves/ALIASES.INI"),
            "[LANGID 9]\r\nSLOT1.sav=Renamed\r\nslot2.sav=Second\r\n\r\n[LANGID 5]\r\nslot1.sav=Prvn\xED\r\n");
  // An empty alias removes the key.
  EXPECT_EQ(SetAlias("saves\\\\slot2.sav", ""), "ok");
  EXPECT_EQ(box.Read("saves/ALIASES.INI"),
            "[LANGID 9]\r\nSLOT1.sav=Renamed\r\n\r\n[LANGID 5]\r\nslot1.sav=Prvn\xED\r\n");
}

// The new key goes after the section's last key line, ahead of its blank line. The hand-written LF
// line ends and the other sections stay, and the existing lowercase file name is reused.
TEST(FileAlias, SettingKeepsEverythingElseOfTheFile) {
  FileSandbox box;
  box.Write("aliases.ini", "; made by hand\n[Other]\nkey=value\n\n[LANGID 9]\nold.dat=Old\n\n[Last]\nx=1");
  EXPECT_EQ(SetAlias("new.dat", "New"), "ok");
  EXPECT_EQ(box.Read("aliases.ini"),
            "; made by hand\n[Other]\nkey=value\n\n[LANGID 9]\nold.dat=Old\nnew.dat=New\n\n[Last]\nx=1");
  EXPECT_FALSE(box.Exists("ALIASES.INI"));  // the existing file, whatever its case
}

// Each CR and LF of the alias becomes a space, so the would-be section and key stay inside one
// value, and b.dat keeps its default alias.
TEST(FileAlias, ALineEndInTheAliasCannotMakeLinesOfItsOwn) {
  FileSandbox box;
  EXPECT_EQ(SetAlias("a.dat", "one\\r\\n[LANGID 9]\\r\\nb.dat=injected"), "ok");
  EXPECT_EQ(box.Read("ALIASES.INI"), "[LANGID 9]\r\na.dat=one  [LANGID 9]  b.dat=injected\r\n");
  EXPECT_EQ(AliasOf("b.dat").alias, "b");
}

// Each failure raises the flag and changes nothing on disk. The failures are an empty name, a
// directory that does not exist (and is not made), and a read-only alias file.
TEST(FileAlias, FailuresSetTheFlag) {
  FileSandbox box;
  bool error = false;
  SetAlias("", "x", &error);
  EXPECT_TRUE(error);
  SetAlias("nodir\\\\a.dat", "x", &error);
  EXPECT_TRUE(error);
  EXPECT_FALSE(box.Exists("nodir"));
  box.Write("ro/ALIASES.INI", "[LANGID 9]\r\na.dat=A\r\n");
  chmod(box.At("ro/ALIASES.INI").c_str(), 0444);
  SetAlias("ro\\\\a.dat", "B", &error);
  EXPECT_TRUE(error);
  EXPECT_EQ(box.Read("ro/ALIASES.INI"), "[LANGID 9]\r\na.dat=A\r\n");
}

}  // namespace
}  // namespace arbor
