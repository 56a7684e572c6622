// Runs the arbor binary of this build (or the one ARBOR_BINARY names) and
// collects what it printed.
#pragma once

#include <string>
#include <vector>

namespace arbor::test {

struct RunResult {
  int exit_code = -1;
  std::string out;
  std::string err;
};

RunResult RunArbor(const std::vector<std::string>& args,
                   const std::vector<std::string>& environment = {});

}  // namespace arbor::test
