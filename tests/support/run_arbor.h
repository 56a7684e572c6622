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

// `input` is given on standard input.
RunResult RunArbor(const std::vector<std::string>& args,
                   const std::vector<std::string>& environment = {}, const std::string& input = "");

}  // namespace arbor::test
