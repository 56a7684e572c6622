// Other programs started on the host: the one thing the player needs from
// the platform to run a command line. Paths and arguments are host bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace arbor {

class Processes {
 public:
  virtual ~Processes() = default;
  // Starts argv[0] (a path, or a name looked up in PATH) with `argv` in
  // `directory` (empty: the player's own). A detached process lives on by
  // itself; nothing is kept of it. Returns a handle, 0 when nothing started.
  virtual std::uint32_t Start(const std::vector<std::string>& argv, const std::string& directory,
                              bool detached) = 0;
  // Waits up to `wait_ms` for the process to end. True when it has, with
  // its exit code (128 + the signal's number when a signal ended it); the
  // handle is then spent.
  virtual bool Wait(std::uint32_t process, std::uint32_t wait_ms, std::uint32_t& exit_code) = 0;
};

// A platform that runs no other programs.
class NoProcesses : public Processes {
 public:
  std::uint32_t Start(const std::vector<std::string>&, const std::string&, bool) override { return 0; }
  bool Wait(std::uint32_t, std::uint32_t, std::uint32_t& exit_code) override {
    exit_code = 0;
    return true;
  }
};

}  // namespace arbor
