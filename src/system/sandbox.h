// The rules for a program the user does not trust (arbor run --sandbox):
// no Z: drive unless one is given, the current directory on C:, no path that
// leaves its drive through a symbolic link, and no command lines started.
#pragma once

namespace arbor {

struct SandboxState {
  bool on = false;
  void Reset() { *this = SandboxState{}; }
};

extern SandboxState g_sandbox;

// Takes the default Z: drive away and keeps the rules until the next reset.
// Drives mapped after this (--drive) are as they are given.
void EnterSandbox();

// Code that starts a command line (another program, a document's viewer)
// must ask this first and fail, as for a command that cannot be found, when
// it says no: a sandboxed program must not reach the host that way.
inline bool MayStartCommandLines() { return !g_sandbox.on; }

}  // namespace arbor
