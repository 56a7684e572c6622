/*
 * Lets programs call native libraries through dlopen, dlsym and libffi, and answers computer name,
 * user name and process id from POSIX. Load, Find and Free wrap dlopen, dlsym and dlclose, and
 * treat an empty path or a null handle as failure. Call passes every argument as a signed 32-bit
 * int and reads back a signed 32-bit result, using libffi reached through g_ffi. The name queries
 * fall back to SystemInfo when the system gives nothing.
 */
#include "host/native/ffi_native_library.h"

#include <dlfcn.h>
#include <ffi.h>
#include <pwd.h>
#include <unistd.h>

#include <vector>

#include "host/libraries/lazy_library.h"

namespace arbor {
namespace {

// Opened when a program first calls a native function.
LazyLibrary g_ffi("libffi.so.8", "calling a native library");

}  // namespace

void* FfiNativeLibraries::Load(const std::string& path) {
  return path.empty() ? nullptr : dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
}

void FfiNativeLibraries::Free(void* library) {
  if (library) dlclose(library);
}

void* FfiNativeLibraries::Find(void* library, const std::string& name) {
  return library ? dlsym(library, name.c_str()) : nullptr;
}

std::int32_t FfiNativeLibraries::Call(void* function, std::span<const std::uint32_t> args) {
  if (!function) return 0;
  const unsigned n = static_cast<unsigned>(args.size());
  static auto* const sint32 = static_cast<ffi_type*>(g_ffi.Function("ffi_type_sint32"));
  std::vector<ffi_type*> types(n, sint32);
  // The unsigned arguments are copied as signed ints, so 0xFFFFFFFF is passed as -1. This vector
  // owns the storage `pointers` refers to and must outlive ffi_call.
  std::vector<std::int32_t> values(args.begin(), args.end());
  std::vector<void*> pointers(n);
  for (unsigned i = 0; i < n; ++i) pointers[i] = &values[i];
  ffi_cif cif;
  if (ARBOR_REAL(g_ffi, ffi_prep_cif)(&cif, FFI_DEFAULT_ABI, n, sint32, types.data()) != FFI_OK) return 0;
  ffi_sarg result = 0;  // integer results come widened to a register
  ARBOR_REAL(g_ffi, ffi_call)(&cif, reinterpret_cast<void (*)()>(function), &result, pointers.data());
  return static_cast<std::int32_t>(result);
}

std::string PosixSystemInfo::ComputerName() const {
  char name[256] = {};
  // Passing one byte less than the zeroed buffer keeps a terminating NUL even if the name is
  // truncated.
  if (gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return SystemInfo::ComputerName();
  return name;
}

std::string PosixSystemInfo::UserName() const {
  if (const passwd* entry = getpwuid(geteuid()); entry && entry->pw_name && entry->pw_name[0])
    return entry->pw_name;
  return SystemInfo::UserName();
}

std::uint32_t PosixSystemInfo::ProcessId() const { return static_cast<std::uint32_t>(getpid()); }

}  // namespace arbor
