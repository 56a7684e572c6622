/*
 * Loads arbor-NAME.so modules on demand and hands out their entry points. Each requested name gets
 * one Module record in a process-wide map, made on the first request and never removed. The record
 * holds the dlopen handle, or the reason loading failed, and whether that reason was printed. Load
 * fills a record only on that first request, so a failed load is never retried. ModuleEntry and
 * ModuleError take the same mutex around the map.
 */
#include "host/modules/module_loader.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <exception>
#include <map>
#include <mutex>
#include <new>
#include <system_error>

namespace arbor {
namespace {

struct Module {
  void* handle = nullptr;
  std::string error;
  bool reported = false;
};

std::mutex& Lock() {
  static std::mutex lock;
  return lock;
}

std::map<std::string, Module>& Modules() {
  static std::map<std::string, Module> modules;
  return modules;
}

// The player carries a C++ runtime of its own, a module the shared one: the
// module's runtime takes the player's handlers, so that running out of
// memory or an escaping exception ends the run alike wherever it happens.
void ShareRuntimeHandlers(void* handle) {
  using SetNewHandler = std::new_handler (*)(std::new_handler) noexcept;
  using SetTerminate = std::terminate_handler (*)(std::terminate_handler) noexcept;
  // Mangled names of std::set_new_handler and std::set_terminate, looked up through the module's
  // handle; a runtime that lacks either is left as it is.
  if (auto set = reinterpret_cast<SetNewHandler>(dlsym(handle, "_ZSt15set_new_handlerPFvvE")))
    set(std::get_new_handler());
  if (auto set = reinterpret_cast<SetTerminate>(dlsym(handle, "_ZSt13set_terminatePFvvE")))
    set(std::get_terminate());
}

Module& Load(const std::string& name) {
  // try_emplace adds an empty record only for a new name, so a name already tried returns its
  // stored result, success or failure.
  auto [at, fresh] = Modules().try_emplace(name);
  Module& module = at->second;
  if (!fresh) return module;
  const std::string file = "arbor-" + name + ".so";
  std::string tried;
  for (const std::string& dir : ModuleDirectories()) {
    const std::string path = dir + "/" + file;
    std::error_code ec;
    // Directories without the file go into `tried` for the message, e.g. "arbor-synth.so is not in
    // /opt/a, /usr/lib/arbor". The error_code form makes a filesystem error count as absent
    // instead of throwing.
    if (!std::filesystem::exists(path, ec)) {
      tried += (tried.empty() ? "" : ", ") + dir;
      continue;
    }
    module.handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module.handle) {
      ShareRuntimeHandlers(module.handle);
      return module;
    }
    // Found but unusable (a library it needs is not installed): say so
    // rather than try an older copy elsewhere.
    const char* why = dlerror();
    module.error = why ? why : path + ": cannot be loaded";
    return module;
  }
  module.error = file + " is not in " + (tried.empty() ? std::string("any directory") : tried);
  return module;
}

}  // namespace

std::vector<std::string> ModuleDirectories() {
  // A non-empty ARBOR_MODULES is the only directory; an empty value counts as unset.
  if (const char* only = std::getenv("ARBOR_MODULES"); only && *only) return {only};
  std::vector<std::string> dirs;
  // Normalizes and drops repeats, so "/usr/bin/../lib/arbor" is stored as "/usr/lib/arbor" and is
  // kept once.
  auto add = [&dirs](const std::filesystem::path& dir) {
    const std::string text = dir.lexically_normal().string();
    if (text.empty()) return;
    for (const std::string& d : dirs)
      if (d == text) return;
    dirs.push_back(text);
  };
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  // When the executable's path cannot be read, both directories relative to it are skipped.
  if (!error) {
    add(self.parent_path());
    add(self.parent_path() / ".." / ARBOR_MODULE_LIBDIR / "arbor");
  }
  add(ARBOR_MODULE_INSTALL_DIR);
  add(ARBOR_MODULE_BUILD_DIR);
  return dirs;
}

void* ModuleEntry(const char* name, const char* symbol, const char* feature) {
  std::lock_guard<std::mutex> hold(Lock());
  Module& module = Load(name);
  void* entry = module.handle ? dlsym(module.handle, symbol) : nullptr;
  // A loaded module that lacks the symbol records this only when no error is stored yet.
  if (module.handle && !entry && module.error.empty())
    module.error = std::string("arbor-") + name + ".so has no " + symbol;
  // `reported` is per module, so a second feature or symbol of the same module prints nothing.
  if (!entry && feature && !module.reported) {
    module.reported = true;
    std::fprintf(stderr, "arbor: no %s: %s\n", feature, module.error.c_str());
  }
  return entry;
}

std::string ModuleError(const char* name) {
  std::lock_guard<std::mutex> hold(Lock());
  auto at = Modules().find(name);
  return at == Modules().end() ? std::string() : at->second.error;
}

}  // namespace arbor
