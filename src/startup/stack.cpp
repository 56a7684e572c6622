#include "startup/stack.h"

#include <pthread.h>
#include <sys/resource.h>

#include <cstdint>

#include "startup/node_table.h"

namespace arbor {
namespace {

// What one level of a tree may take at run time (an operand's run function
// and the helpers between it and the next level, in the sanitizer build
// too), and what a wait may take in the host's event handling.
constexpr std::size_t kRunBytesPerLevel = 512;
constexpr std::size_t kHostReserve = 1 << 20;
constexpr std::size_t kCallReserve = kMaxNesting * kRunBytesPerLevel + kHostReserve;

const char* g_stack_low = nullptr;

}  // namespace

const char* g_call_floor = nullptr;

void RaiseStackLimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_STACK, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= kWantedStackBytes)
    return;
  limit.rlim_cur = limit.rlim_max == RLIM_INFINITY || limit.rlim_max > kWantedStackBytes ? kWantedStackBytes
                                                                                         : limit.rlim_max;
  setrlimit(RLIMIT_STACK, &limit);
}

void StackGuardStart() {
  // A thread's stack stays where it is: its bounds are read once per thread
  // (reading them parses the process's memory map).
  static pthread_t measured;
  if (g_stack_low && pthread_equal(measured, pthread_self())) return;
  measured = pthread_self();
  pthread_attr_t attributes;
  void* low = nullptr;
  std::size_t size = 0;
  if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
    pthread_attr_getstack(&attributes, &low, &size);
    pthread_attr_destroy(&attributes);
  }
  const char* here = static_cast<const char*>(__builtin_frame_address(0));
  if (!low || here <= static_cast<const char*>(low)) {
    // Bounds unknown: assume the smallest stack a Linux thread commonly has.
    low = const_cast<char*>(here) - (std::size_t{2} << 20);
  }
  g_stack_low = static_cast<const char*>(low);
  const std::size_t room = static_cast<std::size_t>(here - g_stack_low);
  // On a small stack calls take the first quarter of the room, and the
  // expressions of the deepest body the rest.
  g_call_floor = g_stack_low + (room > 2 * kCallReserve ? kCallReserve : room / 4 * 3);
}

std::size_t StackRoom() {
  StackGuardStart();
  const char* here = static_cast<const char*>(__builtin_frame_address(0));
  return here > g_stack_low ? static_cast<std::size_t>(here - g_stack_low) : 0;
}

}  // namespace arbor
