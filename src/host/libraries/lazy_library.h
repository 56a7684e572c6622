// Libraries that only some programs need (SQLite for the registry, libsndfile
// and libmpg123 for compressed sounds, libjpeg for JPEG pictures, libpng for
// the media of program source, ICU for collation and rare code pages, ENet
// for network sessions) are opened on first use rather than linked,
// so that a run that never needs them does not pay for mapping and binding
// them at start. Their functions, as the headers declare them, are defined
// in the *_calls.cpp files beside this one: each finds the real one the first
// time it is called. The player does not export them.
#pragma once

namespace arbor {

class LazyLibrary {
 public:
  // `file` is the library's run-time name (its soname); `use` says what it
  // is for, in the message when it is missing.
  constexpr LazyLibrary(const char* file, const char* use) : file_(file), use_(use) {}

  // The address of `symbol`, opening the library on first use. Never null:
  // a missing library or function ends the run with one line saying which.
  void* Function(const char* symbol);
  // Opens the library now; false when it cannot, without ending the run:
  // for a feature that a missing library only turns off.
  bool Load();

 private:
  const char* file_;
  const char* use_;
  void* handle_ = nullptr;
};

// How a run ends when a library it needs is missing (by default flushing the
// standard streams and exiting with 1): the player passes its own exit, which
// also flushes the program's files.
void SetMissingLibraryExit(void (*exit)(int code));

}  // namespace arbor

// The real function behind a declaration, found once. The name is expanded
// before it is quoted: headers rename some functions (versions, large files).
#define ARBOR_LIBRARY_NAME_(name) #name
#define ARBOR_LIBRARY_NAME(name) ARBOR_LIBRARY_NAME_(name)
#define ARBOR_REAL(library, function)                                                                       \
  ([] {                                                                                                     \
    static auto* const real = reinterpret_cast<decltype(&function)>(library.Function(ARBOR_LIBRARY_NAME(function))); \
    return real;                                                                                            \
  }())
