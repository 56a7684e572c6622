// An arbor process on the test's X display, for the desktop tests: it runs
// in the background with its output in files and is killed if a test
// leaves it running.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/fixtures.h"
#include "x_client.h"

extern char** environ;

namespace arbor::test {


// Guards against a hang only (a window that never comes, a program that
// never ends); nothing here measures speed.
inline constexpr auto kHangGuard = std::chrono::seconds(60);

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline std::string Binary() {
  const char* binary = std::getenv("ARBOR_BINARY");
  return binary ? binary : ARBOR_BINARY_PATH;
}

// An arbor process in the background, with its output in files; killed if
// the test leaves it running.
class Arbor {
 public:
  // `environment`: NAME=VALUE entries that replace or add to ours; "NAME="
  // removes NAME.
  Arbor(const TempDir& dir, std::vector<std::string> args, std::vector<std::string> environment = {})
      : out_(dir.Path() + "/out" + std::to_string(++count_)), err_(dir.Path() + "/err" + std::to_string(count_)) {
    environment.push_back("GDK_BACKEND=x11");  // the display the test drives
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
      std::string entry = *e;
      std::string name = entry.substr(0, entry.find('='));
      bool replaced = false;
      for (const std::string& o : environment) replaced |= o.substr(0, o.find('=')) == name;
      if (!replaced) env.push_back(entry);
    }
    for (const std::string& o : environment)
      if (o.back() != '=') env.push_back(o);
    args.insert(args.begin(), Binary());
    std::vector<char*> argv, envp;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Arbor() {
    if (pid_ > 0 && !exit_code_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

  // The exit code, once the process has ended; nothing if it does not.
  std::optional<int> Wait(std::chrono::milliseconds within = kHangGuard) {
    const auto give_up = std::chrono::steady_clock::now() + within;
    while (pid_ > 0 && !exit_code_ && std::chrono::steady_clock::now() < give_up) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_)
        exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      else
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return exit_code_;
  }
  int Pid() const { return pid_; }
  std::string Out() const { return ReadFile(out_); }
  std::string Err() const { return ReadFile(err_); }

 private:
  static inline int count_ = 0;
  std::string out_, err_;
  pid_t pid_ = -1;
  std::optional<int> exit_code_;
};

#define REQUIRE_DISPLAY()                                                  \
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display (DISPLAY)"; \
  arbor::test::XClient x;                                                \
  ASSERT_TRUE(x) << "cannot open the X display " << std::getenv("DISPLAY")

inline std::string WriteSource(const TempDir& dir, const std::string& name, const std::string& text) {
  return dir.Write(name, std::vector<std::uint8_t>(text.begin(), text.end()));
}

// Polls until `done` or the hang guard.
template <class Done>
void WaitUntil(Done&& done) {
  const auto give_up = std::chrono::steady_clock::now() + kHangGuard;
  while (!done() && std::chrono::steady_clock::now() < give_up)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

}  // namespace arbor::test
