// The platform boundary as far as the interpreter needs it so far: the tick
// timer and the message pump. The headless host implements it with virtual
// time; the desktop host with a real window and timer.
#pragma once

#include <cstdint>

namespace arbor {

class Host {
 public:
  virtual ~Host() = default;
  // Whether a tick is due (the loops look every 50 rounds).
  virtual bool TimerPending() = 0;
  // Handles what is waiting; with `wait`, first waits for the next message
  // (at the latest the next tick).
  virtual void PumpMessages(bool wait) = 0;
  // Ticks that have happened since the start.
  virtual std::uint64_t TickCount() const = 0;
};

}  // namespace arbor
