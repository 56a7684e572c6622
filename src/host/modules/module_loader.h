// The big libraries (the toolkit, the synthesizer, text drawing, PDF) live
// in modules beside the player, loaded on first use, so that a run that
// never opens a window, plays music or draws text does not pay for mapping
// and linking them. A missing module makes its device absent.
#pragma once

#include <string>
#include <vector>

namespace arbor {

// Where arbor-NAME.so is looked for, in order: $ARBOR_MODULES alone when
// set; otherwise beside the running executable (also a packed program),
// the install's library directory relative to it and as configured, and
// the build tree.
std::vector<std::string> ModuleDirectories();

// The entry point `symbol` of arbor-NAME.so, loading the module on first
// use (once; it stays loaded). Null when the module or the entry is
// missing: then, when `feature` is given, one line on standard error says
// "arbor: no FEATURE: why" (once per module).
void* ModuleEntry(const char* name, const char* symbol, const char* feature = nullptr);

// Why the module failed to load; empty when it loaded or was never asked.
std::string ModuleError(const char* name);

template <typename Function>
Function* ModuleFunction(const char* name, const char* symbol, const char* feature = nullptr) {
  return reinterpret_cast<Function*>(ModuleEntry(name, symbol, feature));
}

}  // namespace arbor
