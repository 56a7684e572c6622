// The message pump: every tick of the player's clock and every input event
// passes through here, and only here.
#include "interp/waits.h"

#include "graphics/screen.h"
#include "host/host.h"
#include "interp/input.h"
#include "interp/run.h"
#include "interp/window.h"
#include "startup/subsystems.h"
#include "system/host_files.h"

#include <csignal>

namespace arbor {
namespace {
Host* g_host = nullptr;
// Set by RequestQuitFromSignal and never cleared here, so once set, every later TakeQuitRequest
// reports a quit.
volatile std::sig_atomic_t g_quit_signal = 0;

void ApplyToggleRequests() {
  if (!g_host) return;
  bool any = false;
  for (bool p : g_input.pending) any |= p;
  if (!any) return;
  // Starts from the host's current states so that only the requested toggles change. Indices: 0
  // caps, 1 num, 2 scroll, 3 insert.
  ToggleStates states = g_host->Toggles();
  if (g_input.pending[1]) states.num_lock = g_input.wanted.num_lock;
  if (g_input.pending[0]) states.caps_lock = g_input.wanted.caps_lock;
  if (g_input.pending[2]) states.scroll_lock = g_input.wanted.scroll_lock;
  if (g_input.pending[3]) states.insert = g_input.wanted.insert;
  g_input.pending.fill(false);
  g_host->SetToggles(states);
  g_input.toggles = states;
}

}  // namespace

void RequestQuitFromSignal() {
  g_quit_signal = 1;
  hostfs::Wake();
}

bool TakeQuitRequest() {
  if (g_quit_signal) BreakFlags |= kBreakQuit;
  return (BreakFlags & kBreakQuit) != 0;
}

void SetHost(Host* host) { g_host = host; }
Host* CurrentHost() { return g_host; }

bool TimerPending() { return g_host && g_host->TimerPending(); }

void PumpMessages(bool wait) {
  if (TakeQuitRequest() || !g_host) return;
  ApplyToggleRequests();
  if (wait) {
    TickWork();
    Refresh();
  }
  HostEvent event;
  for (;;) {
    // The first call may block when waiting. Once a tick clears wait, the rest of the queue is
    // only drained.
    if (!g_host->NextEvent(event, wait)) {
      UpdateMousePosition();
      return;
    }
    switch (event.type) {
      case HostEvent::Type::Tick:
        // When waiting, the tick work already ran before the loop, so the first tick is not
        // counted twice.
        if (!wait) TickWork();
        wait = false;  // drain what is queued, then return
        LoopTimeSlice = kLoopTimeSlice;
        break;
      case HostEvent::Type::Close:
        BreakFlags |= kBreakQuit;
        // Returns without updating the mouse position.
        return;
      case HostEvent::Type::Resize:
        LayoutPictureArea();
        RunEventHandlers(event);
        break;
      default:
        HandleInput(event);
        RunEventHandlers(event);
    }
  }
}

void WaitTicks(std::int32_t n) {
  // While Paused the loop continues after n reaches zero, with n going negative. Any break flag
  // ends it.
  while ((n > 0 || Paused) && BreakFlags == 0) {
    PumpMessages(true);
    --n;
  }
}

void RunFrameRoutine() { RunFrameWork(); }

}  // namespace arbor
