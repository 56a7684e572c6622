// What a program may learn of the machine and its user.
#pragma once

#include <cstdint>
#include <string>

namespace arbor {

class SystemInfo {
 public:
  virtual ~SystemInfo() = default;
  virtual std::string ComputerName() const { return "ARBOR"; }
  virtual std::string UserName() const { return "player"; }
  virtual std::uint32_t ProcessId() const { return 1000; }
};

}  // namespace arbor
