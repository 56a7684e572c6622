// Builds a program from source, loads, compiles and runs it headless, and
// keeps its runtime for the test to look at.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/headless/headless_host.h"
#include "startup/runtime.h"

namespace arbor::test {

struct RunSetup {
  std::uint64_t ticks = 0;      // ends the program after that many ticks (0: never)
  std::string_view script;      // input in the headless host's script form
  std::vector<std::pair<char, std::string>> drives;  // as --drive gives them
  bool close_files_at_end = true;  // flush and close the files as the way out does
  std::string audio_out;           // as --audio-out gives it
  bool audio_fail = false;         // as --audio-device fail
  std::string music_out;           // as --music-out
  Host* host = nullptr;            // runs on this host instead of a headless one
};

class ProgramRun {
 public:
  // Runs the program as the player does: drives, build, compile, main run.
  explicit ProgramRun(std::string_view source, std::uint64_t ticks = 0, std::string_view script = "");
  ProgramRun(std::string_view source, const RunSetup& setup);
  virtual ~ProgramRun();

  bool ok() const { return ok_; }
  const std::string& error() const { return error_; }
  Runtime& runtime() { return *runtime_; }
  HeadlessHost& host() { return *host_; }  // not with RunSetup::host
  // The global variable declared with this name (in the first language).
  double Number(std::string_view name);
  std::string TextOf(std::string_view name);  // as UTF-8
  bool Boolean(std::string_view name);

 private:
  int GlobalValueIndex(std::string_view name);
  std::unique_ptr<Runtime> runtime_;
  std::unique_ptr<HeadlessHost> host_;
  bool ok_ = false;
  std::string error_;
};

}  // namespace arbor::test
