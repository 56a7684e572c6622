// The stack of the thread that runs the program. Trees nest and calls
// recurse on it; the compiler and every call look at what is left before
// going deeper, so no program can run the player out of stack.
#pragma once

#include <cstddef>

namespace arbor {

// The stack this process asks for: trees nest up to kMaxNesting levels, and
// the source tools recurse a few frames a level.
inline constexpr std::size_t kWantedStackBytes = std::size_t{64} << 20;

// Raises this process's own soft stack limit towards kWantedStackBytes where
// the hard limit allows (the kernel keeps room below the main thread's stack
// for that). Call first thing in main, before the stack is deep.
void RaiseStackLimit();

// Records the bounds of the calling thread's stack; the run starts here.
void StackGuardStart();

// Bytes left below the caller's frame.
std::size_t StackRoom();

// A call whose frame lies below this address is not made: the stack under
// it stays for the deepest expression of one body (its nesting is bounded
// by kMaxNesting) and for the host's work during a wait.
extern const char* g_call_floor;

// Checked once per call, not per item.
inline bool CallHasStack() { return static_cast<const char*>(__builtin_frame_address(0)) > g_call_floor; }

}  // namespace arbor
