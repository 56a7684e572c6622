// Waiting for ticks and pumping messages, through the host the run uses.
#pragma once

#include <cstdint>

namespace arbor {

class Host;

// The host of the current run (none: waits return at once).
void SetHost(Host* host);
Host* CurrentHost();

bool TimerPending();
void PumpMessages(bool wait);
// Waits n ticks, returning early when BreakFlags is set.
void WaitTicks(std::int32_t n);
// The per-frame hook of the 3D scene; nothing until a scene exists.
void RunFrameRoutine();

// A request to end from outside (an interrupt or termination signal): set
// from a signal handler, turned into the quit request where the program
// looks at its messages, so that it ends as when its window is closed and
// nothing written is lost. It also wakes a wait for console input.
void RequestQuitFromSignal();
// Applies a pending request; true when the program is to end.
bool TakeQuitRequest();

}  // namespace arbor
