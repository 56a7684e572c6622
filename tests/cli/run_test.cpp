// `arbor run` end to end: locating, checking and loading programs, and the
// exit codes a user sees.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <thread>

#include "support/fixtures.h"
#include "support/run_arbor.h"

namespace arbor {
namespace {

using test::RunArbor;

int LineCount(const std::string& s) { return static_cast<int>(std::count(s.begin(), s.end(), '\n')); }

TEST(ArborRun, ProgramsAndDamagedFiles) {
  test::TempDir dir;
  std::vector<std::uint8_t> image = test::MinimalProgram().Build();
  ImageWriter rel = test::MinimalProgram();
  rel.SetScrambled(true);
  std::vector<std::uint8_t> small = image;
  small.resize(499);
  std::vector<std::uint8_t> unknown = image;
  unknown[1] = 'Q';
  ImageWriter cut = test::MinimalProgram();
  cut.AddNumber(1);
  std::vector<std::uint8_t> truncated = cut.Build();
  truncated.resize(truncated.size() - 20);
  ImageWriter bad_index = test::MinimalProgram();
  bad_index.AddTree(Group::Global, test::List("4", test::Variable(element::kBoolean, 7)));

  struct Case {
    const char* name;
    std::vector<std::uint8_t> file;
    int exit_code;
    const char* message;  // on standard error, empty for none
  };
  const Case cases[] = {
      {"image.img", image, 0, ""},
      {"program.exe", WrapInExecutable(image), 0, ""},
      {"rel.img", rel.Build(), 0, ""},
      {"small.img", small, 251, "too small"},
      {"unknown.img", unknown, 251, "unknown magic"},
      {"truncated.exe", WrapInExecutable(truncated), 251, "damaged"},
      {"index.img", bad_index.Build(), 251, "GLOBAL group"},
  };
  for (const Case& c : cases) {
    std::string path = dir.Write(c.name, c.file);
    test::RunResult r = RunArbor({"run", path, "--headless"});
    EXPECT_EQ(r.exit_code, c.exit_code) << c.name << ": " << r.err;
    if (*c.message) {
      EXPECT_EQ(LineCount(r.err), 1) << r.err;
      EXPECT_NE(r.err.find(path), std::string::npos) << r.err;
      EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    } else {
      EXPECT_EQ(r.err, "") << c.name;
    }
  }
}

// The screen is written when the program ends; a file that cannot be
// written then is reported and leaves the program's exit code alone (a
// missing directory is refused before the run).
TEST(ArborRun, TheScreenshotIsWrittenOrItsFailureReported) {
  test::TempDir dir;
  const std::string path = dir.Write("image.img", test::MinimalProgram().Build());
  test::RunResult written = RunArbor({"run", path, "--headless", "--screenshot", dir.Path() + "/screen.png"});
  EXPECT_EQ(written.exit_code, 0) << written.err;
  EXPECT_EQ(written.err, "");
  std::ifstream png(dir.Path() + "/screen.png", std::ios::binary);
  char magic[4] = {};
  png.read(magic, 4);
  EXPECT_EQ(std::string(magic + 1, 3), "PNG");
  test::RunResult failed = RunArbor({"run", path, "--headless", "--screenshot", "/proc/arbor-screen.png"});
  EXPECT_EQ(failed.exit_code, 0);
  EXPECT_NE(failed.err.find("cannot write the screenshot"), std::string::npos) << failed.err;
}

TEST(ArborRun, MissingFileIsReported) {
  test::RunResult r = RunArbor({"run", "/nonexistent/game.exe"});
  EXPECT_EQ(r.exit_code, 251);
  EXPECT_NE(r.err.find("/nonexistent/game.exe: cannot open"), std::string::npos) << r.err;
}

// Loading many texts past a small memory limit ends with the out-of-memory
// message in the selected language.
TEST(ArborRun, OutOfMemoryEndsWith253InTheSelectedLanguage) {
  test::TempDir dir;
  ImageWriter w = test::MinimalProgram();
  std::string text(1000, 'x');
  for (int i = 0; i < 3000; ++i) w.AddText(text);
  std::string path = dir.Write("big.img", w.Build());
  test::RunResult english = RunArbor({"run", path, "--headless", "--memory-limit", "1", "--language", "en"});
  EXPECT_EQ(english.exit_code, 253);
  EXPECT_NE(english.err.find("Insufficient Memory"), std::string::npos) << english.err;
  test::RunResult czech = RunArbor({"run", path, "--headless", "--memory-limit", "1", "--language", "cs"});
  EXPECT_EQ(czech.exit_code, 253);
  EXPECT_NE(czech.err.find("Nedostatek pam\xC4\x9Bti"), std::string::npos) << czech.err;
  EXPECT_EQ(RunArbor({"run", path, "--headless"}).exit_code, 0);
}

std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// Only regular files are read as programs, source and the files source
// names, and pipes and terminals besides for scripted input: a directory or
// a device is one line naming the file, with the exit code of what it was
// given as, and so is a file too large to be a program.
TEST(ArborRun, DirectoriesDevicesAndHugeFilesAreRefused) {
  test::TempDir dir;
  const std::string image = dir.Write("image.img", test::MinimalProgram().Build());
  const std::string folder = dir.Path() + "/folder";
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  const std::string huge = dir.Path() + "/huge.img";
  {
    std::ofstream out(huge, std::ios::binary);
    out << "ZID";
  }
  ASSERT_EQ(truncate(huge.c_str(), (std::int64_t{256} << 20) + 1), 0);  // sparse: no disk used
  const std::string program = "function main\n  do\n    ExitCode\n      3\n";
  const std::string names_folder =
      dir.Write("names_folder.arb", Bytes("picture file \"folder\"\n" + program));
  const std::string names_device =
      dir.Write("names_device.arb", Bytes("group SOUND count 1 file \"/dev/zero\"\n" + program));
  const std::string source = dir.Write("source.arb", Bytes(program));

  struct Case {
    std::vector<std::string> args;
    int exit_code;
    std::string message;  // the whole first line of standard error
  };
  const Case cases[] = {
      {{"run", folder, "--headless"}, 251, "arbor: " + folder + ": is a directory"},
      {{"run", "/dev/zero", "--headless"}, 251, "arbor: /dev/zero: is a device, not a regular file"},
      {{"run", huge, "--headless"}, 251, "arbor: " + huge + ": too large: more than 268435456 bytes"},
      {{"dump", folder}, 251, "arbor: " + folder + ": is a directory"},
      {{"dump", "/dev/zero"}, 251, "arbor: /dev/zero: is a device, not a regular file"},
      {{"build", folder, "-o", dir.Path() + "/out.img"}, 1, "arbor: " + folder + ": is a directory"},
      {{"build", source, "-o", folder}, 1, "arbor: " + folder + ": cannot write the image: Is a directory"},
      {{"run", names_folder, "--headless"}, 1, names_folder + ":1:14: cannot read 'folder': is a directory"},
      {{"run", names_device, "--headless"},
       1,
       names_device + ":1:26: cannot read '/dev/zero': is a device, not a regular file"},
      {{"run", image, "--headless", "--input", folder}, 2, "arbor: " + folder + ": is a directory"},
      {{"run", image, "--headless", "--input", "/dev/zero"}, 2, "arbor: /dev/zero: is a device, not a regular file"},
      {{"run", image, "--headless", "--screenshot", folder}, 2, "arbor: --screenshot: '" + folder + "' is a directory"},
      {{"run", source, "--headless", "--input", "/dev/null"}, 3, ""},
  };
  for (const Case& c : cases) {
    test::RunResult r = RunArbor(c.args);
    EXPECT_EQ(r.exit_code, c.exit_code) << c.args[0] << " " << c.args[1] << ": " << r.err;
    EXPECT_EQ(r.err, c.message.empty() ? "" : c.message + "\n");
  }
}

// Scripted input may come through a pipe: it is read to its end.
TEST(ArborRun, ScriptedInputComesThroughAPipe) {
  test::TempDir dir;
  const std::string image = dir.Write("image.img", test::MinimalProgram().Build());
  const std::string fifo = dir.Path() + "/script";
  struct Case {
    std::string script;
    int exit_code;
    const char* message;
  };
  const Case cases[] = {
      {"# a comment\n1 close\n", 0, ""},
      {"1 frobnicate\n", 2, "frobnicate"},  // what came through the pipe was looked at
  };
  for (const Case& c : cases) {
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::thread writer([&] { std::ofstream(fifo) << c.script; });
    test::RunResult r = RunArbor({"run", image, "--headless", "--input", fifo});
    writer.join();
    unlink(fifo.c_str());
    EXPECT_EQ(r.exit_code, c.exit_code) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
}

// Programs' source text: one reads the first line of a file (by its Windows
// path) to standard output, the other writes a line to a file.
// A path as a string of program source: backslashes doubled.
std::string Quoted(const std::string& path) {
  std::string quoted;
  for (char c : path) quoted += c == '\\' ? std::string("\\\\") : std::string(1, c);
  return quoted;
}

std::string ReadLineProgram(const std::string& path) {
  const std::string quoted = Quoted(path);
  return "global\n"
         "  TextVariable line = \"\"\n"
         "function main\n"
         "  do\n"
         "    ConsoleMode\n"
         "      True\n"
         "    ReadFileName\n"
         "      \"" + quoted + "\"\n"
         "    TextVariable line\n"
         "      FileLine\n"
         "    ConsoleWrite\n"
         "      TextVariable line\n";
}

std::string WriteLineProgram(const std::string& path) {
  const std::string quoted = Quoted(path);
  return "function main\n"
         "  do\n"
         "    WriteFileName\n"
         "      \"" + quoted + "\"\n"
         "    FileLine\n"
         "      \"written\"\n";
}

std::string WindowsSlashes(std::string path) {
  std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}

// With --sandbox a program keeps to its drives: no Z:, no way above a
// drive's root (which holds without the sandbox too), no symbolic link
// followed out of a drive, while links inside a drive still work.
TEST(ArborRun, TheSandboxKeepsTheProgramInsideItsDrives) {
  test::TempDir dir;
  const std::string c = dir.Path() + "/c", outside = dir.Path() + "/outside";
  ASSERT_EQ(mkdir(c.c_str(), 0755), 0);
  ASSERT_EQ(mkdir(outside.c_str(), 0755), 0);
  dir.Write("outside/secret.txt", Bytes("secret\n"));
  dir.Write("c/inside.txt", Bytes("inside\n"));
  ASSERT_EQ(symlink(outside.c_str(), (c + "/dirlink").c_str()), 0);
  ASSERT_EQ(symlink((outside + "/secret.txt").c_str(), (c + "/filelink").c_str()), 0);
  ASSERT_EQ(symlink("../outside/secret.txt", (c + "/relativelink").c_str()), 0);
  ASSERT_EQ(symlink((c + "/inside.txt").c_str(), (c + "/innerlink").c_str()), 0);
  const std::string secret_on_z = "Z:" + WindowsSlashes(outside + "/secret.txt");

  struct Case {
    std::string path;
    bool sandbox;
    const char* out;
  };
  const Case cases[] = {
      {secret_on_z, false, "secret"},
      {secret_on_z, true, ""},
      {"Z:\\etc\\passwd", true, ""},
      {"C:\\..\\..\\outside\\secret.txt", false, ""},
      {"C:\\..\\..\\outside\\secret.txt", true, ""},
      {"C:\\..\\..\\inside.txt", true, "inside"},
      {"C:\\dirlink\\secret.txt", false, "secret"},
      {"C:\\dirlink\\secret.txt", true, ""},
      {"C:\\DirLink\\Secret.txt", true, ""},
      {"C:\\filelink", true, ""},
      {"C:\\relativelink", true, ""},
      {"C:\\innerlink", true, "inside"},
      {"inside.txt", true, "inside"},  // the current directory is on C:
  };
  for (const Case& k : cases) {
    const std::string program = dir.Write("read.arb", Bytes(ReadLineProgram(k.path)));
    std::vector<std::string> args = {"run", program, "--headless", "--drive", "C=" + c};
    if (k.sandbox) args.push_back("--sandbox");
    test::RunResult r = RunArbor(args);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, k.out) << k.path << (k.sandbox ? " in the sandbox" : "");
  }

  // Nothing is made outside through a link, also one that leads nowhere yet.
  ASSERT_EQ(symlink((outside + "/made.txt").c_str(), (c + "/dangling").c_str()), 0);
  for (const char* path : {"C:\\dirlink\\new.txt", "C:\\dangling"}) {
    const std::string program = dir.Write("write.arb", Bytes(WriteLineProgram(path)));
    EXPECT_EQ(RunArbor({"run", program, "--headless", "--drive", "C=" + c, "--sandbox"}).exit_code, 0);
  }
  struct stat st {};
  EXPECT_NE(stat((outside + "/new.txt").c_str(), &st), 0);
  EXPECT_NE(stat((outside + "/made.txt").c_str(), &st), 0);
  // Without the sandbox the same write goes where the link leads.
  const std::string program = dir.Write("write.arb", Bytes(WriteLineProgram("C:\\dirlink\\new.txt")));
  EXPECT_EQ(RunArbor({"run", program, "--headless", "--drive", "C=" + c}).exit_code, 0);
  EXPECT_EQ(stat((outside + "/new.txt").c_str(), &st), 0);
}

TEST(ArborCommandLine, HelpAndErrors) {
  struct Case {
    std::vector<std::string> args;
    int exit_code;
    const char* out;
    const char* err;
  };
  const Case cases[] = {
      {{"--help"}, 0, "Usage: arbor COMMAND", ""},
      {{"run", "--help"}, 0, "--language ID", ""},
      {{"run", "--help"}, 0, "--sandbox", ""},
      {{"run", "--help"}, 0, "--realtime", ""},
      {{"--version"}, 0, "arbor 0.1 (", ""},
      {{"help", "instructions", "ExitCode"}, 0, "| 245 | `ExitCode` | command | a number |", ""},
      {{"help", "instructions", "ConsoleWrtie"}, 2, "", "no instruction is named 'ConsoleWrtie'; did you mean 'ConsoleWrite'?"},
      {{"check", "--help"}, 0, "Usage: arbor check PROGRAM", ""},
      {{"--version"}, 0, ", GTK 3.", ""},  // the libraries it runs with, for bug reports
      {{"run", "x.exe", "--realtime"}, 2, "", "--realtime works only with --headless"},
      {{}, 2, "", "Usage: arbor COMMAND"},
      {{"frobnicate"}, 2, "", "unknown command"},
      {{"run"}, 2, "", "no program given"},
      {{"run", "x.exe", "--colour"}, 2, "", "unknown option '--colour'"},
      {{"run", "x.exe", "--language", "klingon"}, 2, "", "not a language"},
      {{"run", "x.exe", "--memory-limit", "lots"}, 2, "", "--memory-limit"},
      {{"run", "x.exe", "--screenshot", "s.png"}, 2, "", "--screenshot works only with --headless"},
      {{"run", "x.exe", "--headless", "--screenshot"}, 2, "", "--screenshot needs a file"},
  };
  for (const Case& c : cases) {
    test::RunResult r = RunArbor(c.args);
    EXPECT_EQ(r.exit_code, c.exit_code) << r.err;
    EXPECT_NE(r.out.find(c.out), std::string::npos) << r.out;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
  }
}

}  // namespace
}  // namespace arbor

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

namespace arbor {
namespace {

struct Spawned {
  pid_t pid = -1;
  int out_fd = -1;  // the read end of its standard output
};

// Starts arbor in `dir` with `in_fd` as its standard input and reads its
// output up to the line the program says when it is ready to be signalled.
Spawned StartUntilReady(const test::TempDir& dir, const std::string& source_name, int in_fd) {
  const char* binary = std::getenv("ARBOR_BINARY");
  std::string arbor = binary ? binary : ARBOR_TEST_BINARY;
  std::vector<std::string> args = {arbor, "run", dir.Path() + "/" + source_name, "--headless",
                                   "--drive", "C=" + dir.Path()};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in_fd, 0);
  posix_spawn_file_actions_addchdir_np(&actions, dir.Path().c_str());
  int pipe_fds[2];
  Spawned spawned;
  if (pipe(pipe_fds) != 0) return spawned;
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
  posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
  if (posix_spawn(&spawned.pid, arbor.c_str(), &actions, nullptr, argv.data(), environ) != 0) spawned.pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  close(pipe_fds[1]);
  spawned.out_fd = pipe_fds[0];
  std::string said;
  char c;
  while (said.find("ready\n") == std::string::npos && read(spawned.out_fd, &c, 1) == 1) said += c;
  return spawned;
}

// Waits up to ten seconds for the process to end; kills it after that.
// Returns its wait status, or -1 when it had to be killed.
int WaitPromptly(pid_t pid) {
  int status = 0;
  for (int i = 0; i < 1000; ++i) {
    if (waitpid(pid, &status, WNOHANG) == pid) return status;
    usleep(10'000);
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return -1;
}

std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// An interrupt or termination ends the program as a closed window does:
// the data it wrote reaches its file and it ends with its own exit code,
// whether it loops or waits for console input that never comes.
TEST(ArborRun, InterruptAndTerminationEndTheProgramWithoutLosingWrites) {
  const std::string spin =
      "function main\n"
      "  do\n"
      "    ExitCode\n"
      "      7\n"
      "    WriteFileName\n"
      "      \"out.bin\"\n"
      "    RepeatLoop\n"
      "      RepeatCount\n"
      "        1000\n"
      "      LoopBody\n"
      "        FileUInt8\n"
      "          65\n"
      "    ConsoleMode\n"
      "      True\n"
      "    ConsoleWrite\n"
      "      \"ready\\n\"\n"
      "    WhileLoop\n"
      "      WhileCondition\n"
      "        True\n"
      "      LoopBody\n"
      "        WaitCommand\n"
      "        WriteOffset\n"
      "          999\n"
      "        FileUInt8\n"
      "          66\n";
  // The read would end the wait with nothing if it gave up: the exit code
  // then changes.
  const std::string read =
      "global\n"
      "  TextVariable line = \"\"\n"
      "function main\n"
      "  do\n"
      "    ExitCode\n"
      "      7\n"
      "    WriteFileName\n"
      "      \"out.bin\"\n"
      "    FileLine\n"
      "      \"written before the read\"\n"
      "    ConsoleMode\n"
      "      True\n"
      "    ConsoleWrite\n"
      "      \"ready\\n\"\n"
      "    TextVariable line\n"
      "      ConsoleRead\n"
      "    ExitCode\n"
      "      8\n";
  struct Case {
    const char* name;
    const std::string& source;
    int signal;
  };
  const Case cases[] = {
      {"a loop, terminated", spin, SIGTERM},
      {"a loop, interrupted", spin, SIGINT},
      {"a console read, terminated", read, SIGTERM},
      {"a console read, interrupted", read, SIGINT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    dir.Write("program.arb", std::vector<std::uint8_t>(c.source.begin(), c.source.end()));
    // Standard input: a pipe that stays open and never delivers.
    int input[2];
    ASSERT_EQ(pipe(input), 0);
    Spawned arbor = StartUntilReady(dir, "program.arb", input[0]);
    close(input[0]);
    ASSERT_GT(arbor.pid, 0);
    kill(arbor.pid, c.signal);
    const int status = WaitPromptly(arbor.pid);
    close(input[1]);
    close(arbor.out_fd);
    ASSERT_NE(status, -1) << "still running after the signal";
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 7);
    const std::string bytes = FileText(dir.Path() + "/out.bin");
    if (&c.source == &spin) {
      ASSERT_EQ(bytes.size(), 1000u);
      EXPECT_EQ(bytes.substr(0, 999), std::string(999, 'A'));
      EXPECT_TRUE(bytes[999] == 'A' || bytes[999] == 'B');  // whether a round of the loop ran first
    } else {
      EXPECT_EQ(bytes.substr(0, 23), "written before the read");
    }
  }
}

// What comes on standard input is read a line at a time, the rest kept for
// the next read, also when it comes in one piece.
TEST(ArborRun, ConsoleReadTakesOneLineAtATime) {
  test::TempDir dir;
  const std::string text =
      "global\n"
      "  TextVariable a = \"\"\n"
      "  TextVariable b = \"\"\n"
      "  TextVariable c = \"\"\n"
      "function main\n"
      "  do\n"
      "    ConsoleMode\n"
      "      True\n"
      "    TextVariable a\n"
      "      ConsoleRead\n"
      "    TextVariable b\n"
      "      ConsoleRead\n"
      "    TextVariable c\n"
      "      ConsoleRead\n"
      "    ConsoleWrite\n"
      "      Concat\n"
      "        \"[\"\n"
      "        TextVariable a\n"
      "        \"][\"\n"
      "        TextVariable b\n"
      "        \"][\"\n"
      "        TextVariable c\n"
      "        \"]\"\n";
  const std::string path = dir.Write("read.arb", std::vector<std::uint8_t>(text.begin(), text.end()));
  struct Case {
    std::string input;
    std::string out;
  };
  const Case cases[] = {
      {"one\r\ntwo\nthree", "[one][two][three]"},
      {"one\n", "[one][][]"},
      {"", "[][][]"},
      {std::string(8191 + 3, 'x') + "\nz\n", "[" + std::string(8191, 'x') + "][xxx][z]"},
  };
  for (const Case& c : cases) {
    test::RunResult r = RunArbor({"run", path, "--headless"}, {}, c.input);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, c.out) << c.input.substr(0, 20);
  }
}

}  // namespace
}  // namespace arbor
