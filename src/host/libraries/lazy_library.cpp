/*
 * Opens optional libraries on demand under one process-wide lock, so concurrent first calls open
 * each library once. Function ends the run through a replaceable exit hook when the library or a
 * symbol cannot be found.
 */
#include "host/libraries/lazy_library.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace arbor {
namespace {

[[noreturn]] void PlainExit(int code) {
  // _Exit skips destructors and atexit handlers, so buffered output is flushed first.
  std::fflush(nullptr);
  std::_Exit(code);
}

void (*g_missing_library_exit)(int) = PlainExit;

std::mutex& OpenLock() {
  static std::mutex lock;
  return lock;
}

[[noreturn]] void Missing(const char* file, const char* use, const char* why) {
  std::fprintf(stderr, "arbor: %s needs %s, which cannot be loaded: %s\n", use, file, why ? why : "unknown error");
  g_missing_library_exit(1);
  // Reached only if the installed exit returns, which keeps Missing noreturn.
  PlainExit(1);
}

}  // namespace

void* LazyLibrary::Function(const char* symbol) {
  std::lock_guard<std::mutex> hold(OpenLock());
  if (!handle_) handle_ = dlopen(file_, RTLD_NOW | RTLD_LOCAL);
  if (!handle_) Missing(file_, use_, dlerror());
  void* found = dlsym(handle_, symbol);
  if (!found) Missing(file_, use_, dlerror());
  return found;
}

bool LazyLibrary::Load() {
  std::lock_guard<std::mutex> hold(OpenLock());
  if (!handle_) handle_ = dlopen(file_, RTLD_NOW | RTLD_LOCAL);
  return handle_ != nullptr;
}

void SetMissingLibraryExit(void (*exit)(int code)) { g_missing_library_exit = exit ? exit : PlainExit; }

}  // namespace arbor
