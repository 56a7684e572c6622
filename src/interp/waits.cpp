#include "interp/waits.h"

#include "host/host.h"
#include "interp/run.h"

namespace arbor {
namespace {
Host* g_host = nullptr;
}

void SetHost(Host* host) { g_host = host; }
Host* CurrentHost() { return g_host; }

bool TimerPending() { return g_host && g_host->TimerPending(); }

void PumpMessages(bool wait) {
  if (g_host) g_host->PumpMessages(wait);
}

void WaitTicks(std::int32_t n) {
  for (std::int32_t i = 0; i < n && BreakFlags == 0; ++i) PumpMessages(true);
}

void RunFrameRoutine() {}

}  // namespace arbor
