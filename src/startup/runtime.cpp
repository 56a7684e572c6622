/*
 * Builds the one Runtime of a run. Construction resets the locale, run state, run buffer and every
 * subsystem, then publishes the value lists and itself through globals that CurrentRuntime and
 * HasRuntime read. The factorial table and a random seed mixed from the local clock are also made
 * here.
 */
#include "startup/runtime.h"

#include <chrono>
#include <ctime>

#include "compiler/run_buffer.h"
#include "interp/run.h"
#include "interp/waits.h"
#include "startup/locale.h"
#include "startup/subsystems.h"

namespace arbor {
namespace {
Runtime* g_current = nullptr;
}

Runtime::Runtime() {
  g_locale.Reset();
  startup.FactorialTable = MakeFactorialTable();
  startup.RandomSeed = RandomSeedFromClock();
  ResetRunState();
  g_run_buffer.Reset();
  ResetSubsystems();
  g_values = &values;
  SetHost(nullptr);
  g_current = this;
}

Runtime::~Runtime() {
  // Only the current Runtime clears the globals, so destroying an older one leaves a newer one's
  // in place.
  if (g_current != this) return;
  g_current = nullptr;
  g_values = nullptr;
  g_run_buffer.Reset();
  SetHost(nullptr);
}

Runtime& CurrentRuntime() { return *g_current; }
bool HasRuntime() { return g_current != nullptr; }

std::array<double, kFactorialEntries> MakeFactorialTable() {
  std::array<double, kFactorialEntries> table{};
  table[0] = 1.0;
  table[1] = 1.0;
  for (int n = 2; n < kFactorialEntries; ++n) table[n] = n * table[n - 1];
  return table;
}

std::uint32_t RandomSeedFromTime(int day, int minute, int second, int milliseconds) {
  std::uint32_t mixed = 2567u * static_cast<std::uint32_t>(minute) +
                        137u * static_cast<std::uint32_t>(second) +
                        static_cast<std::uint32_t>(milliseconds);
  // Unsigned arithmetic wraps modulo 2^32; minute 1, second 2 and 3 ms mix to 2844 before the
  // scaling.
  return mixed * 486875u - static_cast<std::uint32_t>(day) * 1331825386u;
}

std::uint32_t RandomSeedFromClock() {
  using namespace std::chrono;
  auto now = system_clock::now();
  std::time_t seconds = system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&seconds, &local);
  auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
  return RandomSeedFromTime(local.tm_mday, local.tm_min, local.tm_sec, static_cast<int>(ms));
}

}  // namespace arbor
