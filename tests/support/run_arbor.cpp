/*
 * Starts the arbor binary as a child process, with standard input read from a file and both
 * outputs written to files in a fresh temporary directory. RunArbor blocks until the child exits
 * and returns its exit code and both outputs. ArborProcess instead keeps the child running, so a
 * test can poll its output, wait with a deadline or kill it. Both report exit codes as the shell
 * does.
 */
#include "support/run_arbor.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <signal.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/fixtures.h"

// The current environment, copied into the child's at spawn time.
extern char** environ;

namespace arbor::test {
namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Starts arbor with `args`, standard input from `in_path` and the two
// outputs to files in `dir`; the process id, or -1.
pid_t SpawnArbor(const TempDir& dir, const std::vector<std::string>& args, const std::vector<std::string>& environment,
                 const std::string& in_path, std::uint64_t address_space_bytes, std::string& error) {
  // The environment variable wins over the built-in path.
  const char* binary = std::getenv("ARBOR_BINARY");
  if (!binary) binary = ARBOR_BINARY_PATH;
  if (!binary) {
    error = "ARBOR_BINARY is not set";
    return -1;
  }
  const std::string out_path = dir.Path() + "/out", err_path = dir.Path() + "/err";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, in_path.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);

  // Without a limit the binary itself is argv[0].
  std::vector<std::string> argv_strings{binary};
  // The limit must hold from the first instruction, so a shell sets it and
  // then becomes arbor.
  if (address_space_bytes != 0)
    argv_strings = {"/bin/sh", "-c", "ulimit -v " + std::to_string(address_space_bytes / 1024) + " && exec \"$0\" \"$@\"",
                    binary};
  argv_strings.insert(argv_strings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : argv_strings) argv.push_back(a.data());
  argv.push_back(nullptr);
  // The test's entries replace ours of the same name; the user's own
  // defaults (a configuration file) stay out of every test.
  std::vector<std::string> wanted = {"XDG_CONFIG_HOME=" + dir.Path()};
  wanted.insert(wanted.end(), environment.begin(), environment.end());
  // The text before the first '=', or the whole entry when there is none.
  auto name_of = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
  std::vector<std::string> env_strings;
  // Inherited entries are kept unless a wanted entry has the same name.
  for (char** e = environ; *e; ++e) {
    const std::string entry(*e);
    bool replaced = false;
    for (const std::string& w : wanted) replaced |= name_of(w) == name_of(entry);
    if (!replaced) env_strings.push_back(entry);
  }
  for (const std::string& w : wanted) {
    bool later = false;  // a later entry of the same name wins
    // The position of w is found by pointer difference. For {"XDG_CONFIG_HOME=dir",
    // "XDG_CONFIG_HOME=/x"} only the second is kept, so a test can override the default.
    for (std::size_t i = &w - wanted.data() + 1; i < wanted.size(); ++i) later |= name_of(wanted[i]) == name_of(w);
    if (!later) env_strings.push_back(w);
  }
  std::vector<char*> envp;
  for (std::string& e : env_strings) envp.push_back(e.data());
  envp.push_back(nullptr);

  pid_t pid = -1;
  // posix_spawn does not search PATH, so argv[0] has to be a usable path.
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// A child killed by a signal reports 128 plus its number, so SIGKILL gives 137.
int ExitCodeOf(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status); }

}  // namespace

RunResult RunArbor(const std::vector<std::string>& args, const std::vector<std::string>& environment,
                   const std::string& input, std::uint64_t address_space_bytes) {
  RunResult result;
  TempDir dir;
  const std::string in_path = dir.Write("in", std::vector<std::uint8_t>(input.begin(), input.end()));
  const pid_t pid = SpawnArbor(dir, args, environment, in_path, address_space_bytes, result.err);
  // When spawning fails, no wait is done and exit_code keeps its default.
  if (pid > 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    result.exit_code = ExitCodeOf(status);
  }
  result.out = ReadAll(dir.Path() + "/out");
  result.err = ReadAll(dir.Path() + "/err");
  return result;
}

ArborProcess::ArborProcess(const std::vector<std::string>& args) : dir_(std::make_unique<TempDir>()) {
  const std::string in_path = dir_->Write("in", {});
  pid_ = SpawnArbor(*dir_, args, {}, in_path, 0, result_.err);
  // A failed spawn counts as ended, so Kill, Reap and the destructor never signal or wait on an
  // invalid id.
  ended_ = pid_ <= 0;
}

ArborProcess::~ArborProcess() {
  // A running child is killed and reaped, so none outlives the object or stays unreaped.
  if (ended_) return;
  kill(pid_, SIGKILL);
  Reap(true);
}

void ArborProcess::Kill() {
  if (ended_) return;
  kill(pid_, SIGKILL);
  Reap(true);
}

std::string ArborProcess::Out() const { return ReadAll(dir_->Path() + "/out"); }

// Returns true once the child has exited and its exit code is recorded. With block false, WNOHANG
// makes it return false at once while the child still runs.
bool ArborProcess::Reap(bool block) {
  if (ended_) return true;
  int status = 0;
  if (waitpid(pid_, &status, block ? 0 : WNOHANG) != pid_) return false;
  ended_ = true;
  result_.exit_code = ExitCodeOf(status);
  return true;
}

bool ArborProcess::WaitFor(const std::string& text, Clock::time_point deadline) {
  for (;;) {
    // Reaping comes before reading, so output written just before exit is still checked once
    // before giving up.
    const bool ended = Reap(false);
    if (Out().find(text) != std::string::npos) return true;
    if (ended || Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

RunResult ArborProcess::Wait(Clock::time_point deadline) {
  while (!Reap(false) && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // A child still running at the deadline is killed and then reaped.
  if (!ended_) {
    kill(pid_, SIGKILL);
    Reap(true);
  }
  RunResult r = result_;
  r.out = Out();
  // Appended, so a spawn error message comes before whatever the child wrote to standard error.
  r.err += ReadAll(dir_->Path() + "/err");
  return r;
}

}  // namespace arbor::test
