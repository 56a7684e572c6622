// The built-in modules: the entries of the Windows system libraries that old
// programs called most, done by the player. Pointer arguments are addresses
// in the program's memory, read and written with its checks.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "system/externals.h"

namespace arbor {

struct BuiltinFunction {
  const char* module;  // lower case, without ".dll"
  const char* name;    // as the library exports it (case matters)
  std::int32_t (*call)(const ExternalArgs& args);
};

std::span<const BuiltinFunction> BuiltinFunctions();
std::span<const char* const> BuiltinModules();

// A library name ("KERNEL32.DLL", "c:\windows\system32\user32", ...) as the
// index of a built-in module; -1 when it names none.
int FindBuiltinModule(std::string_view library);
const BuiltinFunction* FindBuiltinFunction(int module, std::string_view name);

}  // namespace arbor
