// External functions: libraries loaded by name, functions described in
// descriptor blocks of the program's memory, and calls through them. The
// libraries are the built-in modules (externals_builtin.h) and, only where
// the user allowed them, native libraries of the host. A descriptor's
// Function word is a handle into the player's table of functions, checked
// on every call: whatever a program writes there, it can only pick one of
// the functions it defined.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace arbor {

class NativeLibraries;
class SystemInfo;
struct BuiltinFunction;

// A built-in function: the argument words as the program laid them out;
// words it needs beyond ArgCount read as 0.
struct ExternalArgs {
  std::span<const std::uint32_t> words;
  std::uint32_t operator[](std::size_t i) const { return i < words.size() ? words[i] : 0; }
};

struct LoadedModule {
  std::string name;  // as the program gave it
  int builtin = -1;  // index of the built-in module, or -1
  void* native = nullptr;
  std::int32_t references = 0;  // 0: freed; its handle and functions are dead
};

struct KnownFunction {
  std::size_t module = 0;  // index in modules
  const BuiltinFunction* builtin = nullptr;
  void* native = nullptr;
};

struct ExternalsState {
  std::vector<LoadedModule> modules;     // slots are never reused
  std::vector<KnownFunction> functions;  // by handle
  std::int32_t cursor_count = 0;         // ShowCursor's display counter
  // Frees the native libraries.
  void Reset();
};

extern ExternalsState g_externals;

// What the user allowed (arbor run --allow-native) and how the host loads
// and names things. Kept over resets: it belongs to the process, not to a
// run's state.
struct ExternalsSetup {
  NativeLibraries* native = nullptr;  // none: nothing native loads
  const SystemInfo* system = nullptr;  // none: fixed names
  std::vector<std::string> allowed;   // paths or file names
};
extern ExternalsSetup g_externals_setup;

inline constexpr std::uint32_t kModuleHandleBase = 0x10000000;
inline constexpr std::uint32_t kModuleHandleStep = 0x10000;
inline constexpr std::uint32_t kFunctionHandleBase = 0xF1000000;
inline constexpr std::size_t kMaxModules = 1024;
inline constexpr std::size_t kMaxFunctions = 65536;
// Native calls pass at most this many words.
inline constexpr std::uint32_t kMaxNativeArgs = 16;

// The command functions, for tests.
std::uint32_t LoadLibraryNamed(const std::string& name);
void FreeLibraryHandle(std::uint32_t handle);
std::uint32_t DefineExternalFunction(std::uint32_t module, const std::string& name, std::int64_t count, bool cdecl_call);
std::int32_t CallExternalAt(std::uint32_t descriptor);

// The allowed path a library name stands for; empty when none.
std::string AllowedNativePath(const std::string& name, const std::vector<std::string>& allowed);

// Tear-down: every native library freed.
void FreeNativeLibraries();

}  // namespace arbor
