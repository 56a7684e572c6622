// Whole files and directories: create, delete, copy, move, attributes,
// times, lists, the current directory and the drives.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <filesystem>

#include "system/file_runner.h"
#include "system/files.h"
#include "system/paths.h"

namespace arbor {
namespace {

using test::FileRun;
using test::FileSandbox;
using test::Program;

// Escapes each backslash and double quote with a backslash, so the host path a\b reaches the
// program as the literal "a\\b".
std::string Quoted(std::string_view path) {
  std::string out = "\"";
  for (char c : path) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out + "\"";
}

// Runs one condition on a name; gives its result and the error flag.
struct Outcome {
  bool result;
  bool error;
};

// Evaluates the condition on the quoted name into r, then copies FileError into e. The drives are
// passed through to the run.
Outcome Condition(const char* condition, std::string_view name, test::Drives drives = {}) {
  FileRun run(Program("BoolVariable r = false\nBoolVariable e = false",
                      std::string("BoolVariable r\n  ") + condition + "\n    " + Quoted(name) +
                          "\nBoolVariable e\n  FileError"),
              drives);
  EXPECT_TRUE(run.ok()) << run.error();
  return {run.Boolean("r"), run.Boolean("e")};
}

// Keeps only the permission bits. A failed stat leaves st zeroed, which gives 0.
std::uint32_t Mode(const FileSandbox& box, const std::string& path) {
  struct stat st {};
  stat(box.At(path).c_str(), &st);
  return st.st_mode & 0777;
}

// Names resolve without regard to case and are trimmed. A directory, an empty name, a trailing
// separator, an unmapped drive or a '|' make the condition false and raise the flag.
TEST(FileOperations, CreateNewFile) {
  struct Case {
    const char* name;
    bool result;
    bool error;
    const char* file;       // what must be there afterwards
    const char* contents;
  } cases[] = {
      {"new.txt", true, false, "new.txt", ""},
      {"FULL.TXT", true, false, "full.txt", ""},                 // an existing file is emptied
      {"sub\\deeper\\x.txt", true, false, "sub/deeper/x.txt", ""},  // its directories are made
      {"  spaced.txt  ", true, false, "spaced.txt", ""},
      {"ro.txt", true, false, "ro.txt", "keep"},                 // read-only: there, not emptied
      {"dir", false, true, nullptr, nullptr},
      {"", false, true, nullptr, nullptr},
      {"ends\\", false, true, nullptr, nullptr},
      {"ends/", false, true, nullptr, nullptr},
      {"Q:\\x.txt", false, true, nullptr, nullptr},
      {"a|b.txt", false, true, nullptr, nullptr},
  };
  // Each case gets a fresh sandbox, so a file one case made or emptied cannot affect the next.
  for (const Case& c : cases) {
    FileSandbox box;
    box.Write("full.txt", "full");
    box.Write("ro.txt", "keep");
    // Mode 0444 takes away every write bit, giving the read-only file the table expects to stay
    // intact.
    chmod(box.At("ro.txt").c_str(), 0444);
    box.MakeDir("dir");
    const Outcome o = Condition("CreateNewFile", c.name);
    EXPECT_EQ(o.result, c.result) << c.name;
    EXPECT_EQ(o.error, c.error) << c.name;
    if (c.file) {
      EXPECT_EQ(box.Read(c.file), c.contents) << c.name;
    }
  }
}

// A\b\D reaches the existing a/B by case-insensitive lookup. A directory already there, a file in
// the way, a path below a file and an empty name all fail.
TEST(FileOperations, CreateDirMakesParentsAndFailsWhenThere) {
  FileSandbox box;
  box.Write("file.txt", "x");
  EXPECT_TRUE(Condition("CreateDir", "a\\B\\c").result);
  EXPECT_TRUE(std::filesystem::is_directory(box.At("a/B/c")));
  EXPECT_TRUE(Condition("CreateDir", "A\\b\\D").result);  // into the existing a/B
  EXPECT_TRUE(std::filesystem::is_directory(box.At("a/B/D")));
  const Outcome again = Condition("CreateDir", "a\\b\\c");
  EXPECT_FALSE(again.result);
  EXPECT_TRUE(again.error);
  EXPECT_FALSE(Condition("CreateDir", "file.txt").result);
  EXPECT_FALSE(Condition("CreateDir", "file.txt\\sub").result);
  EXPECT_FALSE(Condition("CreateDir", "").result);
}

// D: is mapped to the absolute path of empty in every case. A drive root is refused even though it
// is an empty directory, and each failure raises the flag.
TEST(FileOperations, DeletePathTakesFilesAndEmptyDirectoriesOnly) {
  struct Case {
    const char* name;
    bool result;
    const char* gone;  // must be gone afterwards
    const char* kept;  // must still be there
  } cases[] = {
      {"FILE.TXT", true, "file.txt", nullptr},
      {"empty", true, "empty", nullptr},
      {"full", false, nullptr, "full/inside.txt"},
      {"ro.txt", false, nullptr, "ro.txt"},  // read-only files are kept
      {"missing.txt", false, nullptr, nullptr},
      {"", false, nullptr, nullptr},
      {"*.txt", false, nullptr, "file.txt"},
      {"D:\\", false, nullptr, "empty"},  // a drive's root stays (D: is "empty")
  };
  for (const Case& c : cases) {
    FileSandbox box;
    box.Write("file.txt", "x");
    box.Write("full/inside.txt", "x");
    box.MakeDir("empty");
    box.Write("ro.txt", "x");
    chmod(box.At("ro.txt").c_str(), 0444);
    const Outcome o = Condition("DeletePath", c.name, {{'D', box.At("empty")}});
    EXPECT_EQ(o.result, c.result) << c.name;
    EXPECT_EQ(o.error, !c.result) << c.name;
    if (c.gone) {
      EXPECT_FALSE(box.Exists(c.gone)) << c.name;
    }
    if (c.kept) {
      EXPECT_TRUE(box.Exists(c.kept)) << c.name;
    }
  }
}

// Both offsets are set to 5 beforehand, so o is 0 only if the operation put both back to 0,
// whether it succeeded or not. The error flag must always be the opposite of the result.
std::string CopyOrMove(const char* what, std::string_view from, std::string_view to, bool* result = nullptr) {
  FileRun run(Program("BoolVariable r = false\nBoolVariable e = false\nNumberVariable o = 1",
                      "ReadFileName\n  " + Quoted(from) + "\nReadOffset\n  5\nWriteFileName\n  " + Quoted(to) +
                          "\nWriteOffset\n  5\nBoolVariable r\n  " + what +
                          "\nBoolVariable e\n  FileError\nNumberVariable o\n  Add\n    ReadOffset\n    WriteOffset"));
  EXPECT_TRUE(run.ok()) << run.error();
  EXPECT_EQ(run.Number("o"), 0) << what << ": both offsets start again";
  EXPECT_EQ(run.Boolean("e"), !run.Boolean("r"));
  if (result) *result = run.Boolean("r");
  return run.Boolean("r") ? "ok" : "failed";
}

// Backup\..\copy.dat reaches copy.dat though Backup does not exist, and the copy keeps the
// source's mode 0640. An existing target in any case, a missing source and a missing directory all
// fail.
TEST(FileOperations, CopyNeverReplacesAFile) {
  FileSandbox box;
  box.Write("save.dat", "game");
  chmod(box.At("save.dat").c_str(), 0640);
  box.Write("other.dat", "other");
  EXPECT_EQ(CopyOrMove("CopyFileTo", "SAVE.DAT", "Backup\\..\\copy.dat"), "ok");
  EXPECT_EQ(box.Read("copy.dat"), "game");
  EXPECT_EQ(Mode(box, "copy.dat"), 0640u);
  EXPECT_EQ(CopyOrMove("CopyFileTo", "save.dat", "OTHER.dat"), "failed");  // there already, in another case
  EXPECT_EQ(box.Read("other.dat"), "other");
  EXPECT_EQ(CopyOrMove("CopyFileTo", "missing.dat", "x.dat"), "failed");
  EXPECT_FALSE(box.Exists("x.dat"));
  EXPECT_EQ(CopyOrMove("CopyFileTo", "save.dat", "nodir\\x.dat"), "failed");
}

// The source is found without regard to case. A target that spells an existing file another way
// fails, unless that file is the source itself.
TEST(FileOperations, MoveNeverReplacesAFile) {
  FileSandbox box;
  box.Write("a.dat", "A");
  box.Write("b.dat", "B");
  EXPECT_EQ(CopyOrMove("MoveFileTo", "a.dat", "B.DAT"), "failed");
  EXPECT_EQ(box.Read("a.dat"), "A");
  EXPECT_EQ(box.Read("b.dat"), "B");
  EXPECT_EQ(CopyOrMove("MoveFileTo", "A.DAT", "sub\\c.dat"), "failed");  // no such directory
  box.MakeDir("sub");
  EXPECT_EQ(CopyOrMove("MoveFileTo", "A.DAT", "SUB\\c.dat"), "ok");
  EXPECT_EQ(box.Read("sub/c.dat"), "A");
  EXPECT_FALSE(box.Exists("a.dat"));
  // Another spelling of the file's own name renames it.
  EXPECT_EQ(CopyOrMove("MoveFileTo", "b.dat", "B.Dat"), "ok");
  EXPECT_EQ(box.Read("B.Dat"), "B");
  EXPECT_FALSE(box.Exists("b.dat"));
  // Directories move too.
  EXPECT_EQ(CopyOrMove("MoveFileTo", "sub", "Moved"), "ok");
  EXPECT_EQ(box.Read("Moved/c.dat"), "A");
}

// copy2.dat holds the four bytes abc plus the zero that FileText wrote to fresh.dat. So those
// bytes reached the disk before the copy read the file.
TEST(FileOperations, CopyAndMoveWriteWhatIsBufferedFirst) {
  FileSandbox box;
  FileRun run(Program("", "WriteFileName\n  \"fresh.dat\"\nFileText\n  \"abc\"\nReadFileName\n  \"fresh.dat\"\n"
                          "WriteFileName\n  \"copy.dat\"\nFileLine\n  \"xy\"\nWriteFileName\n  \"copy2.dat\"\nCopyFileTo"));
  ASSERT_TRUE(run.ok()) << run.error();
  EXPECT_EQ(box.Read("copy2.dat"), std::string("abc", 4));
}

struct Attributes {
  bool read_only, hidden, system, directory, archive, temporary, compressed, offline, error;
};

// Names the file for reading, then reads all eight attribute conditions and the error flag.
Attributes AttributesOf(std::string_view name) {
  FileRun run(Program("BoolVariable r = false\nBoolVariable h = false\nBoolVariable s = false\nBoolVariable d = false\n"
                      "BoolVariable a = false\nBoolVariable t = false\nBoolVariable c = false\nBoolVariable o = false\n"
                      "BoolVariable e = false",
                      "ReadFileName\n  " + Quoted(name) +
                          "\nBoolVariable r\n  IsReadOnly\nBoolVariable h\n  IsHidden\nBoolVariable s\n  IsSystem\n"
                          "BoolVariable d\n  IsDirectory\nBoolVariable a\n  IsArchive\nBoolVariable t\n  IsTemporary\n"
                          "BoolVariable c\n  IsCompressed\nBoolVariable o\n  IsOffline\nBoolVariable e\n  FileError"));
  EXPECT_TRUE(run.ok()) << run.error();
  return {run.Boolean("r"), run.Boolean("h"), run.Boolean("s"), run.Boolean("d"), run.Boolean("a"),
          run.Boolean("t"), run.Boolean("c"), run.Boolean("o"), run.Boolean("e")};
}

// Sets an attribute of a file; gives the error flag.
bool SetAttribute(const char* attribute, std::string_view name, bool on) {
  FileRun run(Program("BoolVariable e = false", "WriteFileName\n  " + Quoted(name) + "\n" + attribute + "\n  " +
                                                    (on ? "True" : "False") + "\nBoolVariable e\n  FileError"));
  EXPECT_TRUE(run.ok()) << run.error();
  return run.Boolean("e");
}

// A plain file reports archive, and a name starting with a dot reports hidden. A directory reports
// neither archive nor read-only, and a missing name reports nothing but the error.
TEST(FileAttributes, FilesDirectoriesAndMissingNames) {
  FileSandbox box;
  box.Write("plain.txt", "x");
  box.Write(".profile", "x");
  box.MakeDir("Folder");
  Attributes a = AttributesOf("PLAIN.TXT");
  EXPECT_TRUE(a.archive);
  EXPECT_FALSE(a.read_only || a.hidden || a.system || a.directory || a.temporary || a.compressed || a.offline ||
               a.error);
  EXPECT_TRUE(AttributesOf(".PROFILE").hidden);
  a = AttributesOf("folder");
  EXPECT_TRUE(a.directory);
  EXPECT_FALSE(a.archive || a.read_only || a.error);
  // A missing file has no attributes at all.
  a = AttributesOf("missing.txt");
  EXPECT_FALSE(a.read_only || a.hidden || a.system || a.directory || a.archive || a.temporary);
  EXPECT_TRUE(a.error);
}

// Setting read-only clears every write bit, 0664 to 0444. Clearing it gives back only the owner's
// write bit, 0444 to 0644.
TEST(FileAttributes, ReadOnlyIsTheWriteBits) {
  FileSandbox box;
  box.Write("doc.txt", "x");
  chmod(box.At("doc.txt").c_str(), 0664);
  EXPECT_FALSE(SetAttribute("IsReadOnly", "DOC.txt", true));
  EXPECT_EQ(Mode(box, "doc.txt"), 0444u);
  EXPECT_TRUE(AttributesOf("doc.txt").read_only);
  // Set already: nothing changes and the flag says so.
  EXPECT_TRUE(SetAttribute("IsReadOnly", "doc.txt", true));
  EXPECT_EQ(Mode(box, "doc.txt"), 0444u);
  // A read-only file cannot be written, by anyone.
  FileRun write(Program("BoolVariable e = false", "WriteFileName\n  \"doc.txt\"\nFileUInt8\n  65\nBoolVariable e\n  FileError"));
  EXPECT_TRUE(write.Boolean("e"));
  EXPECT_EQ(box.Read("doc.txt"), "x");
  EXPECT_FALSE(SetAttribute("IsReadOnly", "doc.txt", false));
  EXPECT_EQ(Mode(box, "doc.txt"), 0644u);
  // A missing name and an empty name both fail with the flag.
  EXPECT_TRUE(SetAttribute("IsReadOnly", "missing.txt", true));
  EXPECT_TRUE(SetAttribute("IsReadOnly", "", true));
}

// The value is the hex text of the DOS attribute bits. Hidden 0x2 plus system 0x4 gives 0x6, with
// archive 0x20 cleared.
TEST(FileAttributes, HiddenSystemAndArchiveLiveInAnExtendedAttribute) {
  FileSandbox box;
  if (!box.HasUserXattrs()) GTEST_SKIP() << "the file system keeps no user extended attributes";
  box.Write("game.sav", "x");
  box.MakeDir("dir");
  EXPECT_FALSE(SetAttribute("IsHidden", "game.sav", true));
  EXPECT_FALSE(SetAttribute("IsSystem", "game.sav", true));
  EXPECT_FALSE(SetAttribute("IsArchive", "game.sav", false));
  char value[32] = {};
  // Reading one byte less than the buffer keeps a zero at its end for EXPECT_STREQ.
  ASSERT_GT(getxattr(box.At("game.sav").c_str(), "user.DOSATTRIB", value, sizeof value - 1), 0);
  EXPECT_STREQ(value, "0x6");
  Attributes a = AttributesOf("game.sav");
  EXPECT_TRUE(a.hidden && a.system);
  EXPECT_FALSE(a.archive || a.read_only);
  // Read-only on top: the attribute is written while the file is writable.
  EXPECT_FALSE(SetAttribute("IsReadOnly", "game.sav", true));
  EXPECT_FALSE(SetAttribute("IsHidden", "game.sav", false));
  a = AttributesOf("game.sav");
  EXPECT_TRUE(a.read_only && a.system);
  EXPECT_FALSE(a.hidden);
  // No write bit is left for owner, group or others.
  EXPECT_EQ(Mode(box, "game.sav") & 0222, 0u);
  // Directories keep read-only in the attribute: files can still be made in them.
  EXPECT_FALSE(SetAttribute("IsReadOnly", "dir", true));
  EXPECT_TRUE(AttributesOf("dir").read_only);
  EXPECT_TRUE(Condition("CreateNewFile", "dir\\inside.txt").result);
  // Values written by other tools are read; what is not understood is ignored.
  box.Write("other.txt", "x");
  // 0x22 is hidden plus archive.
  setxattr(box.At("other.txt").c_str(), "user.DOSATTRIB", "0x22", 4, 0);
  EXPECT_TRUE(AttributesOf("other.txt").hidden);
  // A value that is not understood is ignored, so a plain file's defaults return: archive on,
  // hidden off.
  setxattr(box.At("other.txt").c_str(), "user.DOSATTRIB", "\x01\x02zz", 4, 0);
  a = AttributesOf("other.txt");
  EXPECT_TRUE(a.archive);
  EXPECT_FALSE(a.hidden);
}

// Write and access times are set through the write name and read back through a differently cased
// read name, and the access time is the written one plus 60. Reading the creation time works, but
// setting it fails. FileError is reset to False before the missing file is read, so ne reflects
// only that read.
TEST(FileTimes, WriteAndAccessTimesGoBothWaysInLocalTime) {
  FileSandbox box;
  box.Write("t.txt", "x");
  FileRun run(Program("NumberVariable w = 0\nNumberVariable a = 0\nNumberVariable m = 0\nBoolVariable e = true\n"
                      "BoolVariable ce = false\nNumberVariable c = 0\nNumberVariable none = 1\nBoolVariable ne = false",
                      "NumberVariable m\n  MakeTime\n    2001\n    2\n    3\n    4\n    5\n    6\n    700\n"
                      "WriteFileName\n  \"t.txt\"\nWriteTime\n  NumberVariable m\n"
                      "AccessTime\n  Add\n    NumberVariable m\n    60\n"
                      "BoolVariable e\n  FileError\n"
                      "ReadFileName\n  \"T.TXT\"\nNumberVariable w\n  WriteTime\nNumberVariable a\n  AccessTime\n"
                      "NumberVariable c\n  CreationTime\n"
                      "CreationTime\n  NumberVariable m\nBoolVariable ce\n  FileError\n"
                      "FileError\n  False\nReadFileName\n  \"none.txt\"\nNumberVariable none\n  WriteTime\n"
                      "BoolVariable ne\n  FileError"));
  ASSERT_TRUE(run.ok()) << run.error();
  EXPECT_FALSE(run.Boolean("e"));
  // The round trip through the file system is compared within 1e-4, not exactly.
  EXPECT_NEAR(run.Number("w"), run.Number("m"), 1e-4);
  EXPECT_NEAR(run.Number("a"), run.Number("m") + 60, 1e-4);
  EXPECT_GT(run.Number("c"), 0);
  // The host keeps no creation time a program could set.
  EXPECT_TRUE(run.Boolean("ce"));
  EXPECT_EQ(run.Number("none"), 0);
  EXPECT_TRUE(run.Boolean("ne"));
}

// Masks are split on ';' and trimmed, with empty parts dropped. Each mask lists its sorted matches
// in turn, so *.txt;*.* shows the text files twice, and every entry ends in CRLF.
TEST(FileList, MasksListNamesSortedWithoutRegardToCase) {
  FileSandbox box;
  for (const char* name : {"b.txt", "A.TXT", "c.dat", "Notes", "sub/x.txt", "sub/Y.TXT"}) box.Write(name, "");
  struct Case {
    const char* masks;
    const char* list;
  } cases[] = {
      {"*.txt", "A.TXT\r\nb.txt\r\n"},
      {" *.TXT ; *.dat ;; ", "A.TXT\r\nb.txt\r\nc.dat\r\n"},
      {"*.txt;*.*", "A.TXT\r\nb.txt\r\n.\r\n..\r\nA.TXT\r\nb.txt\r\nc.dat\r\nNotes\r\nsub\r\n"},
      {"*.", ".\r\n..\r\nNotes\r\nsub\r\n"},
      {"SUB\\*.txt", "x.txt\r\nY.TXT\r\n"},
      {"sub/?.TXT", "x.txt\r\nY.TXT\r\n"},
      {"missing\\*.*", ""},
      {"a|b", ""},
      {"note?", "Notes\r\n"},
  };
  // The cases share one sandbox; FileList only reads, so no case changes what the next one sees.
  for (const Case& c : cases) {
    FileRun run(Program("TextVariable l = \"\"", std::string("TextVariable l\n  FileList\n    ") + Quoted(c.masks)));
    ASSERT_TRUE(run.ok()) << run.error();
    EXPECT_EQ(run.TextOf("l"), c.list) << c.masks;
  }
  // An empty mask lists everything.
  FileRun all(Program("TextVariable l = \"\"", "TextVariable l\n  FileList\n    \"\""));
  EXPECT_EQ(all.TextOf("l"), ".\r\n..\r\nA.TXT\r\nb.txt\r\nc.dat\r\nNotes\r\nsub\r\n");
}

TEST(PathExists, FilesMasksAndDrives) {
  FileSandbox box;
  box.Write("Saves/slot1.sav", "");
  struct Case {
    const char* name;
    bool exists;
  } cases[] = {
      {"saves\\SLOT1.SAV", true}, {"SAVES", true},     {"saves\\", true},  {"saves\\slot2.sav", false},
      {"saves\\*.SAV", true},     {"saves\\*.txt", false}, {"saves\\slot?.sav", true},
      {"Z:", true},               {"z:", true},       {"Z:\\", true},     {"Z:/", true},
      {"Q:", false},              {"Q:\\", false},    {"1:", false},      {"", false},
      {"  saves  ", true},        {"a|b", false},
  };
  // Names are trimmed and matched without regard to case, and a mask counts when something matches
  // it. Z: exists in any spelling of its root, while unmapped and non-letter drives do not.
  for (const Case& c : cases) EXPECT_EQ(Condition("PathExists", c.name).result, c.exists) << c.name;
  // A name that is simply missing gives false without raising the flag.
  EXPECT_FALSE(Condition("PathExists", "missing").error);
}

// close_at_end is false, so the file state can be inspected after the run. PathExists neither
// closed the write file nor flushed its one buffered byte.
TEST(PathExists, LeavesOpenFilesOpen) {
  FileSandbox box;
  FileRun run(Program("BoolVariable r = false", "WriteFileName\n  \"w.bin\"\nFileUInt8\n  1\nBoolVariable r\n  PathExists\n    \"w.bin\""),
              {}, 0, "", false);
  ASSERT_TRUE(run.ok()) << run.error();
  EXPECT_TRUE(run.Boolean("r"));
  EXPECT_GE(g_files.write_fd, 0);
  EXPECT_EQ(g_files.WriteBufferFill, 1u);
}

// The current directory starts at the sandbox as a Z: path and takes the on-disk case of each
// part. When the target is missing it stays put and raises the flag, and it is where new files go.
// A single backslash goes to the drive root, and .. there stays at Z:\.
TEST(CurrentDirectory, StartsWhereThePlayerStartedAndFollowsTheProgram) {
  FileSandbox box;
  box.MakeDir("Games/Doom");
  FileRun run(Program("TextVariable start = \"\"\nTextVariable sub = \"\"\nTextVariable root = \"\"\n"
                      "BoolVariable e1 = true\nBoolVariable e2 = false\nTextVariable after = \"\"\nBoolVariable r = false",
                      "TextVariable start\n  CurrentDir\n"
                      "CurrentDir\n  \"games\\\\DOOM\"\nTextVariable sub\n  CurrentDir\nBoolVariable e1\n  FileError\n"
                      "CurrentDir\n  \"nowhere\"\nBoolVariable e2\n  FileError\nTextVariable after\n  CurrentDir\n"
                      "BoolVariable r\n  CreateNewFile\n    \"here.txt\"\n"
                      "CurrentDir\n  \"\\\\\"\nCurrentDir\n  \"..\"\nTextVariable root\n  CurrentDir"));
  ASSERT_TRUE(run.ok()) << run.error();
  std::string start = "Z:" + std::filesystem::canonical(box.Path()).string();
  // The host path becomes a Windows one by turning each / after Z: into a backslash.
  std::replace(start.begin(), start.end(), '/', '\\');
  EXPECT_EQ(run.TextOf("start"), start);
  EXPECT_EQ(run.TextOf("sub"), start + "\\Games\\Doom");  // as the names are on the disk
  EXPECT_FALSE(run.Boolean("e1"));
  EXPECT_TRUE(run.Boolean("e2"));
  EXPECT_EQ(run.TextOf("after"), start + "\\Games\\Doom");
  EXPECT_TRUE(box.Exists("Games/Doom/here.txt"));
  EXPECT_EQ(run.TextOf("root"), "Z:\\");
}

// DriveType is only checked to lie between 3 and 6, the serial to be non-negative and the label to
// be empty. Reading raises no flag; setting the label does.
TEST(Drives, FiguresOfTheCurrentDrive) {
  FileSandbox box;
  FileRun run(Program("NumberVariable size = 0\nNumberVariable free = -1\nNumberVariable type = 0\n"
                      "NumberVariable serial = -1\nTextVariable label = \"x\"\nBoolVariable e = true\nBoolVariable le = false",
                      "NumberVariable size\n  DiskSize\nNumberVariable free\n  DiskFree\nNumberVariable type\n  DriveType\n"
                      "NumberVariable serial\n  VolumeSerial\nTextVariable label\n  VolumeLabel\nBoolVariable e\n  FileError\n"
                      "VolumeLabel\n  \"GAMES\"\nBoolVariable le\n  FileError"));
  ASSERT_TRUE(run.ok()) << run.error();
  EXPECT_GT(run.Number("size"), 0);
  EXPECT_GE(run.Number("free"), 0);
  EXPECT_LE(run.Number("free"), run.Number("size"));
  EXPECT_GE(run.Number("type"), 3);
  EXPECT_LE(run.Number("type"), 6);
  EXPECT_GE(run.Number("serial"), 0);
  EXPECT_EQ(run.TextOf("label"), "");
  EXPECT_FALSE(run.Boolean("e"));
  EXPECT_TRUE(run.Boolean("le"));  // labels are not the program's to change
}

// The D: file is found through a differently cased name and read as a line without its CRLF. The
// lowercase d: works for writing too, and FileText stores the text plus a zero, five bytes.
TEST(Drives, MappedDrivesReachTheirDirectories) {
  FileSandbox box;
  box.Write("ddir/readme.txt", "from D\r\n");
  FileRun run(Program("TextVariable l = \"\"\nBoolVariable e = true",
                      "ReadFileName\n  \"D:\\\\README.TXT\"\nTextVariable l\n  FileLine\n"
                      "WriteFileName\n  \"d:\\\\x\"\nFileText\n  \"to D\"\n"
                      "WriteFileName\n  \"C:\\\\Saves\\\\a.txt\"\nFileText\n  \"to C\"\nBoolVariable e\n  FileError"),
              {{'D', "ddir"}, {'C', "cdir"}});
  ASSERT_TRUE(run.ok()) << run.error();
  EXPECT_EQ(run.TextOf("l"), "from D");
  EXPECT_EQ(box.Read("ddir/x"), std::string("to D", 5));
  // C: mapped to a directory that does not exist: no drive, so no file.
  EXPECT_TRUE(run.Boolean("e"));
  EXPECT_FALSE(box.Exists("cdir"));
}

}  // namespace
}  // namespace arbor
