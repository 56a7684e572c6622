// All state of one run of a program. A run (or a test) creates one Runtime;
// creating it resets the process-wide state, so nothing leaks between runs.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "interp/value_lists.h"
#include "startup/loader.h"

namespace arbor {

inline constexpr int kFactorialEntries = 172;

struct StartupState {
  std::int32_t ExitCode = 0;
  std::uint32_t RandomSeed = 0;
  std::uint32_t TimerPeriod = 60;  // milliseconds
  std::array<double, kFactorialEntries> FactorialTable{};
  std::string ProgramPath;
  std::string CommandLine;
  bool FullScreenAtStart = false;  // --fullscreen: the window covers the display from the start
};

class Runtime {
 public:
  Runtime();
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  StartupState startup;
  ImageState image;
  ValueLists values;
};

// The runtime of the run in progress (one at a time).
Runtime& CurrentRuntime();
bool HasRuntime();

// 0! .. 171! (171! is beyond a double and is infinite).
std::array<double, kFactorialEntries> MakeFactorialTable();

// The seed the random generator starts from, mixed from the local time.
std::uint32_t RandomSeedFromTime(int day, int minute, int second, int milliseconds);
std::uint32_t RandomSeedFromClock();

}  // namespace arbor
