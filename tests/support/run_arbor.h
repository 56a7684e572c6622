// Runs the arbor binary of this build (or the one ARBOR_BINARY names) and
// collects what it printed.
#pragma once

#include <cstdint>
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

}  // namespace arbor::test
