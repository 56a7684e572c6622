// Serial devices of a POSIX system through termios: the same for both hosts.
#pragma once

#include "host/serial.h"

namespace arbor {

class TermiosSerialPorts : public SerialPorts {
 public:
  // Only character devices open; a file, a directory or a device that this
  // or another program holds does not.
  std::unique_ptr<SerialDevice> Open(const std::string& path) override;
};

}  // namespace arbor
