// The registry: the program's commands and functions over a scratch store,
// the store's names, limits and damaged files, and writers at once.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "support/fixtures.h"
#include "support/program_runner.h"
#include "system/file_runner.h"
#include "system/registry_store.h"

namespace arbor {
namespace {

using test::Program;
using test::ProgramRun;
using test::TempDir;

// Points the player's store at a fresh file for one test.
class ScratchRegistry {
 public:
  // The constructor points the shared g_registry_store at a file inside its own temporary
  // directory, so every program run while this object lives reads and writes only that file.
  ScratchRegistry() { g_registry_store.SetPath(File()); }
  // The body runs before the TempDir member is destroyed, so the store is pointed away from the
  // file before its directory goes.
  ~ScratchRegistry() { g_registry_store.SetPath(""); }
  // The path is rebuilt from dir_ on each call; two ScratchRegistry objects never share a file.
  std::string File() const { return dir_.Path() + "/registry.sqlite"; }

 private:
  TempDir dir_;
};

// No escaping is done, so the text must hold no quote marks; the tests pass only runs of 'x'.
std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

TEST(Registry, ProgramsReadBackWhatTheyWrite) {
  // Numbers read as text show the byte order: 1094861636 is 0x41424344, stored as bytes 44 43 42
  // 41; dropping the last leaves "DCB". "abcdef" read as a number takes 61 62 63 64, which is
  // 0x64636261 = 1684234849.
  struct Case {
    const char* code;      // run after RegValue "Config"
    const char* expected;  // the text variable r (numbers through NumToText)
  } cases[] = {
      {"RegText\n  \"Hello, world\"\nTextVariable r\n  RegText", "Hello, world"},
      {"RegText\n  \"Grüße\"\nTextVariable r\n  RegText", "Grüße"},
      {"RegNumber\n  -123456\nTextVariable r\n  NumToText\n    RegNumber", "-123456"},
      {"RegNumber\n  2.6\nTextVariable r\n  NumToText\n    RegNumber", "3"},
      // A number read as text: its four bytes without the last, up to a zero.
      {"RegNumber\n  65\nTextVariable r\n  RegText", "A"},
      {"RegNumber\n  1094861636\nTextVariable r\n  RegText", "DCB"},
      // A text read as a number: its first four bytes.
      {"RegText\n  \"abcdef\"\nTextVariable r\n  NumToText\n    RegNumber", "1684234849"},
      // An empty text is still a value: its terminating zero.
      {"RegText\n  \"\"\nTextVariable r\n  RegText\n    \"default\"", ""},
      // Missing values give the operand, or nothing.
      {"TextVariable r\n  RegText\n    \"default\"", "default"},
      {"TextVariable r\n  Concat\n    \"[\"\n    RegText\n    \"]\"", "[]"},
      {"TextVariable r\n  NumToText\n    RegNumber\n      7", "7"},
      {"TextVariable r\n  NumToText\n    RegNumber", "0"},
      // Without an operand the writes delete.
      {"RegText\n  \"x\"\nRegText\nTextVariable r\n  RegText\n    \"gone\"", "gone"},
      {"RegNumber\n  5\nRegNumber\nTextVariable r\n  NumToText\n    RegNumber\n      -1", "-1"},
      // Names are found whatever their case; keys without their empty parts.
      {"RegText\n  \"v\"\nRegValue\n  \"CONFIG\"\nRegKey\n  \"\\\\software\\\\\\\\\"\nTextVariable r\n  RegText", "v"},
      {"RegValue\n  \"Öl\"\nRegText\n  \"w\"\nRegValue\n  \"öL\"\nTextVariable r\n  RegText", "w"},
      // Each root is its own.
      {"RegText\n  \"u\"\nRegRoot\n  2\nTextVariable r\n  RegText\n    \"none\"", "none"},
      {"RegRoot\n  99\nRegText\n  \"u\"\nTextVariable r\n  RegText\n    \"none\"", "none"},
      {"TextVariable r\n  Concat\n    RegKey\n    RegValue\n    NumToText\n      RegRoot", "Software\\Config1"},
  };
  for (const Case& c : cases) {
    // Declared before the run, so each case starts on an empty file and the run is destroyed
    // before the store is pointed away.
    ScratchRegistry registry;
    // The body is prefixed with RegValue "Config", so every case reads and writes the value named
    // Config under the default key and root.
    ProgramRun run(Program("TextVariable r = \"\"", std::string("RegValue\n  \"Config\"\n") + c.code));
    ASSERT_TRUE(run.ok()) << c.code << ": " << run.error();
    EXPECT_EQ(run.TextOf("r"), c.expected) << c.code;
  }
}

// A four-kilobyte buffer leaves room for 4095 characters and a terminating zero, so 4095 fits
// exactly and anything longer comes back cut to 4095.
TEST(Registry, TextsReadThroughAFourKilobyteBuffer) {
  struct Case {
    std::size_t written, read;
  } cases[] = {{4095, 4095}, {4096, 4095}, {10000, 4095}};
  for (const Case& c : cases) {
    ScratchRegistry registry;
    ProgramRun run(Program("TextVariable r = \"\"", "RegText\n  " + Quoted(std::string(c.written, 'x')) +
                                                        "\nTextVariable r\n  RegText"));
    ASSERT_TRUE(run.ok()) << run.error();
    EXPECT_EQ(run.TextOf("r"), std::string(c.read, 'x')) << c.written;
  }
}

// Returns the name column of the first row, or an empty string if the file cannot be opened, the
// query fails or there is no row.
std::string StoredName(const std::string& file) {
  sqlite3* db = nullptr;
  std::string name;
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
      sqlite3_prepare_v2(db, "SELECT name FROM registry_values", -1, &stmt, nullptr) == SQLITE_OK &&
      sqlite3_step(stmt) == SQLITE_ROW)
    name = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
  // sqlite3_finalize and sqlite3_close accept a null handle, so these run whatever step above
  // failed.
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return name;
}

// The second write differs only in case and a trailing separator, so it replaces the first value
// (the read gets 2) while the stored row keeps the spelling of the first write.
TEST(Registry, NamesKeepTheCaseTheyWereMadeWith) {
  TempDir dir;
  RegistryStore store(dir.Path() + "/r.sqlite");
  ASSERT_TRUE(store.Write(1, "Software\\Arbor", "MixedCase", {4, {1, 0, 0, 0}}));
  ASSERT_TRUE(store.Write(1, "SOFTWARE\\ARBOR\\", "MIXEDCASE", {4, {2, 0, 0, 0}}));
  const auto value = store.Read(1, "software\\arbor", "mixedcase", 16);
  ASSERT_TRUE(value);
  EXPECT_EQ(value->bytes, (std::vector<std::uint8_t>{2, 0, 0, 0}));
  // Closes the store before a second, read-only connection opens the file.
  store.Close();
  EXPECT_EQ(StoredName(dir.Path() + "/r.sqlite"), "MixedCase");
}

// An unopened stream yields no characters, so a missing file reads as an empty string.
std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Names are matched by their full case folding, as ICU's; ASCII ones fold
// without it.
TEST(Registry, NamesFoldAsIcuFoldsThem) {
  // Full folding can change length: "ß" becomes "ss" and the "ﬁ" ligature "fi". The last name
  // holds invalid UTF-8, which ICU's fromUTF8 turns into U+FFFD, so the two foldings must agree on
  // damaged bytes as well.
  for (std::string name : {"Software\\Arbor", "ÄÖÜ straße", "ΣΊΣΥΦΟΣ", "İstanbul", "ﬁle", "bad\xFF\xC3 tail"}) {
    std::string icu;
    icu::UnicodeString::fromUTF8(name).foldCase(U_FOLD_CASE_DEFAULT).toUTF8String(icu);
    EXPECT_EQ(FoldedRegistryName(name), icu) << name;
  }
}


TEST(Registry, ADamagedOrMissingStoreReadsDefaultsAndTakesNoWrites) {
  TempDir dir;
  const std::string damaged = dir.Path() + "/damaged.sqlite";
  // The file starts with SQLite's header text, then 4000 filler bytes, so it looks like a database
  // but cannot be opened as one.
  const std::string garbage = "SQLite format 3" + std::string(4000, '\x5A');
  std::ofstream(damaged, std::ios::binary) << garbage;
  // This path lies under a regular file, so no directory can be made for it and no store file can
  // be created.
  const std::string unwritable = dir.Path() + "/file/below/a/file.sqlite";
  std::ofstream(dir.Path() + "/file") << "x";
  for (const std::string& path : {damaged, unwritable}) {
    g_registry_store.SetPath(path);
    ProgramRun run(Program("TextVariable r = \"\"\nNumberVariable n = 0",
                           "RegText\n  \"lost\"\nRegNumber\n  5\nRegText\nTextVariable r\n  RegText\n    \"default\"\n"
                           "NumberVariable n\n  RegNumber\n    9"));
    // Reset before the assertions, since a failing ASSERT returns from the test and would leave
    // the global store pointed at this path.
    g_registry_store.SetPath("");
    ASSERT_TRUE(run.ok()) << run.error();
    EXPECT_EQ(run.TextOf("r"), "default") << path;
    EXPECT_EQ(run.Number("n"), 9) << path;
  }
  // None of the writes in either run changed a byte of the damaged file.
  EXPECT_EQ(FileBytes(damaged), garbage);
}

TEST(Registry, ReadsDoNotMakeTheFile) {
  TempDir dir;
  RegistryStore store(dir.Path() + "/new/r.sqlite");
  // The directory "new" is never made; reading and deleting both fail without creating it or the
  // file.
  EXPECT_FALSE(store.Read(1, "Software", "Config", 4));
  EXPECT_FALSE(store.Delete(1, "Software", "Config"));
  EXPECT_TRUE(FileBytes(dir.Path() + "/new/r.sqlite").empty());
}

// Each thread opens its own RegistryStore on the same file and writes 1000 names of its own, so a
// lost write shows up as a missing name.
TEST(Registry, PlayersWritingAtOnceLoseNothing) {
  TempDir dir;
  const std::string file = dir.Path() + "/r.sqlite";
  constexpr int kEach = 1000;
  auto writer = [&](int who) {
    RegistryStore store(file);
    for (int i = 0; i < kEach; ++i) {
      // Only the low byte of i is stored, but the name still carries the full i, so all 2000 names
      // differ.
      const auto bits = static_cast<std::uint8_t>(i);
      EXPECT_TRUE(store.Write(1, "Software\\Shared", "w" + std::to_string(who) + "_" + std::to_string(i),
                              {4, {bits, static_cast<std::uint8_t>(who), 0, 0}}));
    }
  };
  std::thread first(writer, 1), second(writer, 2);
  first.join();
  second.join();
  RegistryStore store(file);
  int found = 0;
  for (int who = 1; who <= 2; ++who)
    for (int i = 0; i < kEach; ++i) {
      // The key and name are read back in a different case from the one they were written in.
      const auto value = store.Read(1, "software\\shared", "W" + std::to_string(who) + "_" + std::to_string(i), 4);
      // A bool adds 1 only when the value exists and holds exactly the bytes its writer stored.
      found += value && value->bytes == std::vector<std::uint8_t>{static_cast<std::uint8_t>(i),
                                                                  static_cast<std::uint8_t>(who), 0, 0};
    }
  EXPECT_EQ(found, 2 * kEach);
}

}  // namespace
}  // namespace arbor
