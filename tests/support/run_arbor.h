// Runs the arbor binary of this build (or the one ARBOR_BINARY names) and
// collects what it printed.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace arbor::test {

struct RunResult {
  int exit_code = -1;
  std::string out;
  std::string err;
};

// `input` is given on standard input. A non-zero `address_space_bytes` caps
// the process's address space (as `ulimit -v` does), so that the system
// refuses memory past it.
RunResult RunArbor(const std::vector<std::string>& args,
                   const std::vector<std::string>& environment = {}, const std::string& input = "",
                   std::uint64_t address_space_bytes = 0);

class TempDir;

// An arbor process running beside the test (and beside others): its output
// can be read while it runs, and every wait for it has a deadline.
class ArborProcess {
 public:
  using Clock = std::chrono::steady_clock;
  explicit ArborProcess(const std::vector<std::string>& args);
  // Kills it if it still runs.
  ~ArborProcess();
  ArborProcess(const ArborProcess&) = delete;
  ArborProcess& operator=(const ArborProcess&) = delete;

  bool started() const { return pid_ > 0; }
  // What it has written to standard output so far.
  std::string Out() const;
  // Waits until its output holds `text`; false when it ended or `deadline`
  // passed first.
  bool WaitFor(const std::string& text, Clock::time_point deadline);
  // Ends it at once, with no chance to say goodbye to anybody.
  void Kill();
  // Waits until it ends; past `deadline` it is killed (exit code 128 + 9).
  RunResult Wait(Clock::time_point deadline);

 private:
  bool Reap(bool block);
  std::unique_ptr<TempDir> dir_;
  pid_t pid_ = -1;
  RunResult result_;
  bool ended_ = false;
};

}  // namespace arbor::test
