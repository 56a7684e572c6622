// The headless host: no window, no device. Time is virtual: a tick is always
// due, and waiting for one lets it happen at once, so runs are fast and give
// the same result every time.
#pragma once

#include <cstdint>
#include <functional>

#include "host/host.h"

namespace arbor {

class HeadlessHost : public Host {
 public:
  // `tick_limit`: after that many ticks the user is taken to have closed
  // the window (0: no limit). `on_tick` runs the tick work.
  explicit HeadlessHost(std::uint64_t tick_limit = 0, std::function<void()> on_close = {})
      : tick_limit_(tick_limit), on_close_(std::move(on_close)) {}

  bool TimerPending() override { return true; }
  void PumpMessages(bool wait) override;
  std::uint64_t TickCount() const override { return ticks_; }

 private:
  std::uint64_t tick_limit_;
  std::function<void()> on_close_;
  std::uint64_t ticks_ = 0;
};

}  // namespace arbor
