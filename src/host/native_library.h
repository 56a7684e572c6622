// Native libraries of the host: loading one by path, finding a function in
// it and calling that with 32-bit integer arguments. A program's image is
// untrusted, so the player hands this only libraries the user allowed.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace arbor {

class NativeLibraries {
 public:
  virtual ~NativeLibraries() = default;
  // An opaque handle; none when the library cannot be loaded.
  virtual void* Load(const std::string& path) = 0;
  virtual void Free(void* library) = 0;
  // The function's entry; none when the library has no such symbol.
  virtual void* Find(void* library, const std::string& name) = 0;
  // Calls a function found before with the words as 32-bit int arguments
  // and takes its int result.
  virtual std::int32_t Call(void* function, std::span<const std::uint32_t> args) = 0;
};

// The null version: nothing loads.
class NoNativeLibraries : public NativeLibraries {
 public:
  void* Load(const std::string&) override { return nullptr; }
  void Free(void*) override {}
  void* Find(void*, const std::string&) override { return nullptr; }
  std::int32_t Call(void*, std::span<const std::uint32_t>) override { return 0; }
};

}  // namespace arbor
