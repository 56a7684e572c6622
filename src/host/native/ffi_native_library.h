// Native libraries through dlopen and libffi, and the machine's names from
// POSIX.
#pragma once

#include "host/native_library.h"
#include "host/system_info.h"

namespace arbor {

class FfiNativeLibraries : public NativeLibraries {
 public:
  void* Load(const std::string& path) override;
  void Free(void* library) override;
  void* Find(void* library, const std::string& name) override;
  std::int32_t Call(void* function, std::span<const std::uint32_t> args) override;
};

class PosixSystemInfo : public SystemInfo {
 public:
  std::string ComputerName() const override;
  std::string UserName() const override;
  std::uint32_t ProcessId() const override;
};

}  // namespace arbor
