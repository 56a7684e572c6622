// Other programs through posix_spawn: the same for both hosts.
#pragma once

#include <map>
#include <sys/types.h>

#include "host/processes.h"

namespace arbor {

class PosixProcesses : public Processes {
 public:
  ~PosixProcesses() override;
  std::uint32_t Start(const std::vector<std::string>& argv, const std::string& directory, bool detached) override;
  bool Wait(std::uint32_t process, std::uint32_t wait_ms, std::uint32_t& exit_code) override;

 private:
  void ReapDetached();

  std::map<std::uint32_t, pid_t> waiting_;
  std::vector<pid_t> detached_;
  std::uint32_t next_handle_ = 1;
};

}  // namespace arbor
