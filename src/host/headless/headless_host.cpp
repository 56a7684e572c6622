#include "host/headless/headless_host.h"

namespace arbor {

// Every pump handles the tick that is due; at the limit the window closes.
void HeadlessHost::PumpMessages(bool /*wait*/) {
  ++ticks_;
  if (tick_limit_ != 0 && ticks_ >= tick_limit_ && on_close_) on_close_();
}

}  // namespace arbor
