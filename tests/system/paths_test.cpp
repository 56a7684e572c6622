// Windows paths on the host: taking them apart, finding names whatever
// their case, drives, and the way back from host paths.
#include <gtest/gtest.h>

#include <filesystem>

#include "system/file_runner.h"
#include "system/files.h"
#include "system/host_files.h"
#include "system/paths.h"

namespace arbor {
namespace {

using test::FileSandbox;

// Parses against drive C: with current directory C:\Games\Tetris, then formats the result back so
// the table compares strings. "<bad>" marks a refused path.
std::string Parsed(std::string_view path, PathKind kind = PathKind::Plain) {
  WindowsPath out;
  if (!ParseWindowsPath(path, 'C', {"Games", "Tetris"}, out, kind)) return "<bad>";
  return FormatWindowsPath(out);
}

TEST(Paths, TakesWindowsPathsApart) {
  struct Case {
    const char* path;
    const char* windows;
  } cases[] = {
      {"C:\\Games\\Data\\Level1.dat", "C:\\Games\\Data\\Level1.dat"},
      {"c:/games/data", "C:\\games\\data"},
      {"data\\SCORES.TXT", "C:\\Games\\Tetris\\data\\SCORES.TXT"},
      {"\\Windows", "C:\\Windows"},
      {"/Windows//System\\\\x", "C:\\Windows\\System\\x"},
      {".\\a\\.\\b", "C:\\Games\\Tetris\\a\\b"},
      {"..\\Doom", "C:\\Games\\Doom"},
      {"..\\..\\..\\..\\x", "C:\\x"},           // never above the root
      {"D:\\..\\..", "D:\\"},
      {"C:", "C:\\Games\\Tetris"},               // the drive's current directory
      {"C:save.dat", "C:\\Games\\Tetris\\save.dat"},
      {"D:save.dat", "D:\\save.dat"},            // another drive: from its root
      {"name.  ", "C:\\Games\\Tetris\\name"},    // trailing dots and spaces go
      {"a.txt.", "C:\\Games\\Tetris\\a.txt"},
      {"\\\\?\\D:\\long", "D:\\long"},
      {" lead", "C:\\Games\\Tetris\\ lead"},     // leading spaces stay
      {"", "<bad>"},
      {"\\\\server\\share\\x", "<bad>"},
      {"\\\\.\\COM1", "<bad>"},
      {"1:\\x", "<bad>"},
      {"C:\\a:b", "<bad>"},
      {"a<b", "<bad>"},
      {"a|b", "<bad>"},
      {"a\"b", "<bad>"},
      {"tab\there", "<bad>"},
      {"*.txt", "<bad>"},
      {"dir?\\x", "<bad>"},
  };
  for (const Case& c : cases) EXPECT_EQ(Parsed(c.path), c.windows) << c.path;
  // With LastWildcards, * and ? are allowed in the last part only.
  EXPECT_EQ(Parsed("saves\\*.sav", PathKind::LastWildcards), "C:\\Games\\Tetris\\saves\\*.sav");
  EXPECT_EQ(Parsed("sa*es\\x.sav", PathKind::LastWildcards), "<bad>");
}

TEST(Paths, NamesMatchIgnoringCase) {
  // Case is folded beyond ASCII for UTF-8 names, Czech and Greek here. Bytes that are not valid
  // UTF-8 match only themselves, and a cut sequence never matches the whole one.
  EXPECT_TRUE(SameNameIgnoringCase("SCORES.TXT", "scores.txt"));
  EXPECT_TRUE(SameNameIgnoringCase("Žluťoučký", "žLUŤOUČKÝ"));
  EXPECT_TRUE(SameNameIgnoringCase("ΣΟΦΙΑ", "σοφια"));
  EXPECT_FALSE(SameNameIgnoringCase("a.txt", "a.txt2"));
  EXPECT_FALSE(SameNameIgnoringCase("a\xFF", "a\xFE"));  // not UTF-8: only itself
  EXPECT_TRUE(SameNameIgnoringCase("a\xFF", "a\xFF"));
  EXPECT_FALSE(SameNameIgnoringCase("\xC3\xA9", "\xC3"));
}

TEST(Paths, MasksTakeNamesAsADirectorySearchDoes) {
  struct Case {
    const char* mask;
    const char* name;
    bool match;
  } cases[] = {
      {"*.*", "README", true},      {"*.*", ".", true},          {"*", "a.b.c", true},
      {"*.txt", "Notes.TXT", true}, {"*.txt", "notes.txt2", false}, {"*.txt", "txt", false},
      {"level?.dat", "LEVEL1.DAT", true}, {"level?.dat", "level10.dat", false},
      {"save.*", "save", true},     {"save.*", "save.1", true},  {"save.*", "saves", false},
      {"*.", "Makefile", true},     {"*.", "a.b", false},        {"a*b*c", "aXbYc", true},
      {"a*b*c", "aXbY", false},     {"*a*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false},
      {"ŽLUŤ*", "žluťoučký kůň", true},
  };
  // Masks follow directory-search rules. "*.*" also matches names with no dot, and "*." matches
  // only those. "save.*" matches "save" itself, and ? stands for exactly one character. Case is
  // ignored, and the many-star mask fails on a long run of a with no final b.
  for (const Case& c : cases) EXPECT_EQ(MaskMatches(c.mask, c.name), c.match) << c.mask << " / " << c.name;
}

// Each test gets a fresh Runtime and sandbox. root_ is the sandbox path with links resolved,
// because resolved host paths are compared against it.
class PathsOnDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    runtime_ = std::make_unique<Runtime>();
    root_ = hostfs::RealPath(box_.Path());
  }
  std::string Host(std::string_view path, bool* exists_out = nullptr) {
    std::string host;
    bool exists = false;
    if (!ResolvePath(path, host, exists)) return "<none>";
    if (exists_out) *exists_out = exists;
    return host.starts_with(root_) ? "." + host.substr(root_.size()) : host;
  }
  FileSandbox box_;
  std::unique_ptr<Runtime> runtime_;
  std::string root_;
};

// Each existing component is found whatever its case, and the host path uses the name as it is on
// disk.
TEST_F(PathsOnDisk, FindsExistingNamesWhateverTheirCase) {
  box_.Write("data/scores.txt", "1");
  box_.Write("Data2/Level1.DAT", "2");
  bool exists = false;
  EXPECT_EQ(Host("DATA\\Scores.TXT", &exists), "./data/scores.txt");
  EXPECT_TRUE(exists);
  EXPECT_EQ(Host("data2\\LEVEL1.dat", &exists), "./Data2/Level1.DAT");
  EXPECT_TRUE(exists);
  // A new file keeps the case the program gave, below the existing names.
  EXPECT_EQ(Host("DATA\\New\\Save.DAT", &exists), "./data/New/Save.DAT");
  EXPECT_FALSE(exists);
}

TEST_F(PathsOnDisk, AnExactMatchComesFirstThenTheFirstInByteOrder) {
  box_.Write("dir/readme", "lower");
  box_.Write("dir/README", "upper");
  box_.Write("dir/ReadMe", "mixed");
  EXPECT_EQ(Host("dir\\ReadMe"), "./dir/ReadMe");
  // "rEADME" matches all three names without case but none byte for byte. README comes first in
  // byte order, because 'R' sorts before 'r' and 'E' before 'e'.
  EXPECT_EQ(Host("dir\\readme"), "./dir/readme");
  EXPECT_EQ(Host("dir\\rEADME"), "./dir/README");  // 'R' < 'r'
}

// By default the current directory is on Z:. Its parts, joined with '/' under a leading '/', give
// the host root, so Z: maps the host's whole tree.
TEST_F(PathsOnDisk, TheCurrentDirectoryIsAZPathAndChangesWithTheProgram) {
  const WindowsPath here = CurrentDirectory();
  EXPECT_EQ(here.drive, 'Z');
  EXPECT_EQ("/" + [&] {
    std::string s;
    for (std::size_t i = 0; i < here.parts.size(); ++i) s += (i ? "/" : "") + here.parts[i];
    return s;
  }(), root_);
  box_.MakeDir("Sub");
  WindowsPath sub;
  std::string host;
  bool exists = false;
  // This ResolvePath overload also gives the Windows path, which becomes the current directory.
  ASSERT_TRUE(ResolvePath("sub", sub, host, exists));
  SetCurrentDirectory(sub);
  EXPECT_EQ(Host("x.txt"), "./Sub/x.txt");
  // CurrentHostDirectory follows the change, with the name as it is on disk.
  EXPECT_EQ(CurrentHostDirectory(), root_ + "/Sub");
}

TEST_F(PathsOnDisk, DrivesMapToDirectories) {
  box_.Write("d/inside.txt", "d");
  // Drive letters are accepted in lower case. An empty directory gives no drive, as the Q: check
  // shows.
  ConfigureDrives({{'d', "d"}, {'Q', ""}, {'!', "x"}});
  bool exists = false;
  EXPECT_EQ(Host("D:\\INSIDE.TXT", &exists), "./d/inside.txt");
  EXPECT_TRUE(exists);
  // ".." stops at the drive's root, so the path stays inside d.
  EXPECT_EQ(Host("D:\\..\\..\\outside.txt"), "./d/outside.txt");  // the root holds
  EXPECT_EQ(Host("Q:\\x"), "<none>");
  EXPECT_EQ(Host("E:\\x"), "<none>");
  EXPECT_TRUE(DrivePresent('d'));
  EXPECT_FALSE(DrivePresent('E'));
  // Z: stays present because the configuration did not name it.
  EXPECT_TRUE(DrivePresent('Z'));
  // Started inside D:'s directory, the current directory is on D:.
  std::filesystem::current_path(box_.At("d"));
  ConfigureDrives({});
  EXPECT_EQ(FormatWindowsPath(CurrentDirectory()), "D:\\");
  // The process's working directory is restored so later tests start where this one did.
  std::filesystem::current_path(box_.Path());
}

TEST_F(PathsOnDisk, ZCanBeTakenAway) {
  // Mapping Z to an empty directory removes that drive.
  ConfigureDrives({{'Z', ""}});
  EXPECT_EQ(Host("Z:\\etc"), "<none>");
  EXPECT_FALSE(DrivePresent('Z'));
  // Started outside every drive: the root of C:.
  EXPECT_EQ(FormatWindowsPath(CurrentDirectory()), "C:\\");
}

TEST_F(PathsOnDisk, CIsTheProgramsOwnDirectoryMadeOnFirstUse) {
  // C:'s directory is named after the program file, Tetris, under the sandbox's xdg directory.
  runtime_->startup.ProgramPath = "/somewhere/Tetris.exe";
  const std::string c = root_ + "/xdg/arbor/Tetris/drive_c";
  EXPECT_FALSE(box_.Exists("xdg/arbor"));
  // DrivePresent reports C: without creating anything; resolving a path on it creates the
  // directory.
  EXPECT_TRUE(DrivePresent('C'));
  EXPECT_FALSE(box_.Exists("xdg/arbor"));  // looking does not make it
  std::string host;
  bool exists = false;
  ASSERT_TRUE(ResolvePath("C:\\Saves\\a.txt", host, exists));
  EXPECT_EQ(host, c + "/Saves/a.txt");
  EXPECT_TRUE(box_.Exists("xdg/arbor/Tetris/drive_c"));
  WindowsPath back;
  // The way back turns a host path under drive_c into a C: path.
  ASSERT_TRUE(WindowsPathOfHost(c + "/Saves", back));
  EXPECT_EQ(FormatWindowsPath(back), "C:\\Saves");
}

// When several drives contain a host path, the one with the longest directory wins, E: over D:. Of
// equal directories, the first configured wins, D: before F:. Prefixes match whole components
// only, so gamesx falls to Z:, and relative host paths are refused.
TEST_F(PathsOnDisk, HostPathsReadBackOnTheDeepestDrive) {
  box_.MakeDir("games/doom");
  ConfigureDrives({{'D', "games"}, {'E', "games/doom"}, {'F', "games"}});
  WindowsPath out;
  ASSERT_TRUE(WindowsPathOfHost(root_ + "/games/doom/wads/x.wad", out));
  EXPECT_EQ(FormatWindowsPath(out), "E:\\wads\\x.wad");
  ASSERT_TRUE(WindowsPathOfHost(root_ + "/games/quake", out));
  EXPECT_EQ(FormatWindowsPath(out), "D:\\quake");  // the first of equals
  ASSERT_TRUE(WindowsPathOfHost(root_ + "/gamesx", out));
  EXPECT_EQ(out.drive, 'Z');  // "games" is not a prefix of "gamesx"
  EXPECT_FALSE(WindowsPathOfHost("relative/path", out));
}

// made reports whether anything was created: true the first time, false when the tree already
// exists, though that call still succeeds. A file in the way, as a parent or as the target itself,
// makes the call fail.
TEST_F(PathsOnDisk, MakesDirectoriesWithTheirParents) {
  bool made = false;
  EXPECT_TRUE(MakeDirectories(root_ + "/a/b/c", made));
  EXPECT_TRUE(made);
  EXPECT_TRUE(MakeDirectories(root_ + "/a/b/c", made));
  EXPECT_FALSE(made);
  box_.Write("file", "x");
  EXPECT_FALSE(MakeDirectories(root_ + "/file/sub", made));
  EXPECT_FALSE(MakeDirectories(root_ + "/file", made));
}

}  // namespace
}  // namespace arbor
