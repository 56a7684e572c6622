// Command lines: how a line is taken apart, and what the program reaches
// through one besides another program (tests/programs/shell_command runs
// one): documents and web addresses for the desktop's viewer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <chrono>
#include <filesystem>
#include <thread>

#include "system/file_runner.h"
#include "system/shell_command.h"

namespace arbor {
namespace {

using test::FileRun;
using test::FileSandbox;
using test::Program;

TEST(ShellCommand, ArgumentsSplitTheWindowsWay) {
  struct Case {
    const char* line;
    std::vector<std::string> items;
  } cases[] = {
      {"", {}},
      {"  a  b\tc ", {"a", "b", "c"}},
      {"\"b c\" d", {"b c", "d"}},
      {"a\"b c\"d", {"ab cd"}},
      {"\"\"", {""}},
      {"\\\"x\\\"", {"\"x\""}},             // \" is a mark
      {"a\\\\\"b c\"", {"a\\b c"}},         // \\" is a backslash, then the mark groups
      {"a\\\\\\\"b", {"a\\\"b"}},           // \\\" is a backslash and a mark
      {"C:\\dir\\x y", {"C:\\dir\\x", "y"}},  // backslashes before no mark stay
      {"\"a \"\"q\"\" b\"", {"a \"q\" b"}},  // "" inside quotes is a mark
      {"\"open", {"open"}},
  };
  // An empty line gives no items, and an unclosed quote runs to the end of the line.
  for (const Case& c : cases) EXPECT_EQ(SplitCommandArguments(c.line), c.items) << c.line;
}

TEST(ShellCommand, TheProgramIsQuotedOrTriedAtEachBlank) {
  // Joins each candidate as name|rest so that both parts, and their order, are compared.
  auto names = [](const char* line) {
    std::vector<std::string> out;
    for (const ProgramCandidate& c : ProgramCandidates(line)) out.push_back(c.name + "|" + c.rest);
    return out;
  };
  EXPECT_EQ(names("x.exe"), std::vector<std::string>{"x.exe|"});
  EXPECT_EQ(names("\"C:\\My Games\\x.exe\" -a"), std::vector<std::string>{"C:\\My Games\\x.exe| -a"});
  // An unquoted line with blanks is tried at every blank, shortest name first, and last as a
  // whole; rest keeps the blanks that follow the cut.
  EXPECT_EQ(names("C:\\My Games\\x.exe  -a"),
            (std::vector<std::string>{"C:\\My| Games\\x.exe  -a", "C:\\My Games\\x.exe|  -a", "C:\\My Games\\x.exe  -a|"}));
  // An unclosed quote takes the rest of the line as the name.
  EXPECT_EQ(names("\"unclosed x"), std::vector<std::string>{"unclosed x|"});
  EXPECT_TRUE(names("   ").empty());
}

// A stand-in for the desktop's opener that writes down what it was given.
class FakeOpener {
 public:
  explicit FakeOpener(const std::string& dir) : log_(dir + "/opened") {
    const std::string bin = dir + "/bin";
    std::filesystem::create_directories(bin);
    const std::string script = bin + "/xdg-open";
    FILE* f = std::fopen(script.c_str(), "w");
    std::fprintf(f, "#!/bin/sh\necho \"$1\" >> '%s'\n[ \"$1\" != http://fail.example/ ]\n", log_.c_str());
    std::fclose(f);
    // owner_all sets the permissions to read, write and execute for the owner, so the script can
    // be run.
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    const char* path = std::getenv("PATH");
    old_path_ = path ? path : "";
    // Putting bin first in PATH makes this script the xdg-open that is found first.
    setenv("PATH", (bin + ":" + old_path_).c_str(), 1);
  }
  ~FakeOpener() { setenv("PATH", old_path_.c_str(), 1); }
  // Before anything has been opened the log does not exist, and the result is empty.
  std::string Opened() const {
    std::string text;
    if (FILE* f = std::fopen(log_.c_str(), "r")) {
      for (int c; (c = std::fgetc(f)) != EOF;) text += static_cast<char>(c);
      std::fclose(f);
    }
    return text;
  }

 private:
  std::string log_;
  std::string old_path_;
};

TEST(ShellCommand, DocumentsWebAddressesAndHostPrograms) {
  FileSandbox box;
  box.Write("Read Me.txt", "hello");
  box.Write("tool.exe", "MZ but no program in it");
  FakeOpener opener(box.Path());
  // The document is named in another case ("read me.TXT") and in quotes, yet the opener is given
  // the real file's absolute path. Only doc, web and failed reach the opener, in that order.
  // tool.exe begins with MZ but holds no program, so it fails and sets FileError. Z:\bin\sh and a
  // bare sh run the host's own sh.
  FileRun run(Program("NumberVariable doc = -1\nNumberVariable web = -1\nNumberVariable failed = -1\n"
                      "NumberVariable exe = -1\nBoolVariable exe_error = false\nNumberVariable host = -1\nNumberVariable bare = -1",
                      "NumberVariable doc\n  RunCommandLineWait\n    \"\\\"read me.TXT\\\"\"\n"
                      "NumberVariable web\n  RunCommandLineWait\n    \"https://example.org/a?b=1\"\n"
                      "NumberVariable failed\n  RunCommandLineWait\n    \"http://fail.example/\"\n"
                      "NumberVariable exe\n  RunCommandLineWait\n    \"tool a b\"\n"
                      "BoolVariable exe_error\n  FileError\n"
                      "NumberVariable host\n  RunCommandLineWait\n    \"Z:\\\\bin\\\\sh -c \\\"exit 3\\\"\"\n"
                      "NumberVariable bare\n  RunCommandLineWait\n    \"sh -c \\\"exit 4\\\"\"\n"));
  ASSERT_TRUE(run.ok()) << run.error();
  EXPECT_EQ(run.Number("doc"), 0);
  EXPECT_EQ(run.Number("web"), 0);
  EXPECT_EQ(run.Number("failed"), 1);  // the opener could not open it
  EXPECT_EQ(run.Number("exe"), 1);     // an executable without a program: nothing runs it
  EXPECT_TRUE(run.Boolean("exe_error"));
  EXPECT_EQ(run.Number("host"), 3);  // a host program runs as it is
  EXPECT_EQ(run.Number("bare"), 4);  // found through the host's PATH
  // canonical resolves any symbolic links in the sandbox path, matching the path the opener
  // received.
  EXPECT_EQ(opener.Opened(), std::filesystem::canonical(box.Path()).string() +
                                 "/Read Me.txt\nhttps://example.org/a?b=1\nhttp://fail.example/\n");
}

TEST(ShellCommand, ShellExecuteOpensADocumentWithoutWaiting) {
  FileSandbox box;
  box.Write("Read Me.txt", "hello");
  FakeOpener opener(box.Path());
  // ShellExecute is bound with six arguments. Starting at d + 8, the arguments are written in
  // order: 0, "open", the file "read me.txt", an empty parameter text, 0 and 1.
  const std::string call = "NumberVariable d\n  DefineExternal\n    LoadLibraryNum\n      \"shell32.dll\"\n"
                           "    \"ShellExecute\"\n    6\n    False\n"
                           "WritePointer\n  Add\n    NumberVariable d\n    8\n"
                           "MemInt32\n  0\nMemTextPointer\n  \"open\"\nMemTextPointer\n  \"read me.txt\"\n"
                           "MemTextPointer\n  \"\"\nMemInt32\n  0\nMemInt32\n  1\n";
  FileRun run(Program("NumberVariable d = 0\nNumberVariable found = -1\nNumberVariable missing = -1",
                      call + "NumberVariable found\n  CallExternal\n    NumberVariable d\n" +
                          "WritePointer\n  Add\n    NumberVariable d\n    16\nMemTextPointer\n  \"gone.txt\"\n" +
                          "NumberVariable missing\n  CallExternal\n    NumberVariable d\n"));
  ASSERT_TRUE(run.ok()) << run.error();
  // ShellExecute reports success with a value above 32, and 2 when the file is not found.
  EXPECT_GT(run.Number("found"), 32);
  EXPECT_EQ(run.Number("missing"), 2);
  // The document is opened without waiting, so the log is polled for up to 500 × 10 ms before it
  // is compared.
  for (int i = 0; i < 500 && opener.Opened().empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(opener.Opened(), std::filesystem::canonical(box.Path()).string() + "/Read Me.txt\n");
}

}  // namespace
}  // namespace arbor
