/*
 * Starts other programs with posix_spawn and hands out numbered handles for them. Start sets up
 * spawn attributes and file actions, spawns by PATH search or by path, and files a waited-for
 * process's pid in waiting_ under a new handle; a detached process's pid goes only to detached_,
 * where ReapDetached collects it once it has ended. Wait polls a filed pid until it ends or the
 * time runs out, then drops the handle.
 */
#include "host/process/posix_processes.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

extern char** environ;

namespace arbor {
namespace {

// A started program begins as a program does from a shell: the signals
// the player catches or ignores back at their defaults, none blocked.
bool PrepareAttributes(posix_spawnattr_t& attributes, bool detached) {
  if (posix_spawnattr_init(&attributes) != 0) return false;
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  // These signals are reset to their defaults in the child; with the empty mask nothing stays
  // blocked.
  for (int s : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGCHLD}) sigaddset(&defaults, s);
  short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
  // Its own session: closing the player's terminal does not end it.
  if (detached) flags |= POSIX_SPAWN_SETSID;
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, flags);
  return true;
}

std::uint32_t ExitCodeOf(int status) {
  if (WIFEXITED(status)) return static_cast<std::uint32_t>(WEXITSTATUS(status));
  // A process ended by a signal reads as 128 plus its number: SIGTERM (15) gives 143. Any other
  // state gives 0.
  if (WIFSIGNALED(status)) return 128u + static_cast<std::uint32_t>(WTERMSIG(status));
  return 0;
}

}  // namespace

PosixProcesses::~PosixProcesses() { ReapDetached(); }

void PosixProcesses::ReapDetached() {
  std::erase_if(detached_, [](pid_t pid) {
    int status = 0;
    // 0 means still running and the pid stays; an ended child (its pid) or an error (-1) drops it.
    // Reaping here and in the destructor keeps ended detached children from staying as zombies.
    return waitpid(pid, &status, WNOHANG) != 0;
  });
}

std::uint32_t PosixProcesses::Start(const std::vector<std::string>& argv, const std::string& directory,
                                    bool detached) {
  ReapDetached();
  if (argv.empty() || argv[0].empty()) return 0;
  std::vector<char*> args;
  // The pointers borrow argv's strings, which outlive the spawn call; the array ends with the null
  // pointer the spawn calls need.
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  if (posix_spawn_file_actions_init(&actions) != 0) return 0;
  if (!PrepareAttributes(attributes, detached)) {
    // The actions were already initialised, so this path destroys them too.
    posix_spawn_file_actions_destroy(&actions);
    return 0;
  }
  if (!directory.empty()) posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
  // Nothing of the player's input goes to a program it leaves behind.
  if (detached) posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  pid_t pid = 0;
  // A name with no slash is looked up in PATH; any slash makes it a path.
  const bool search = argv[0].find('/') == std::string::npos;
  const int error = search ? posix_spawnp(&pid, args[0], &actions, &attributes, args.data(), environ)
                           : posix_spawn(&pid, args[0], &actions, &attributes, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (error != 0) return 0;
  if (detached) {
    detached_.push_back(pid);
    // A detached process still gets a nonzero handle, but it is not in waiting_, so Wait on it
    // returns true at once with exit code 0. Handles start at 1, leaving 0 for failure.
    return next_handle_++;
  }
  const std::uint32_t handle = next_handle_++;
  waiting_[handle] = pid;
  return handle;
}

bool PosixProcesses::Wait(std::uint32_t process, std::uint32_t wait_ms, std::uint32_t& exit_code) {
  exit_code = 0;
  const auto found = waiting_.find(process);
  // An unknown or spent handle counts as ended, with exit code 0.
  if (found == waiting_.end()) return true;
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
  for (;;) {
    int status = 0;
    const pid_t done = waitpid(found->second, &status, WNOHANG);
    // EINTR only retries; any other waitpid error ends the wait with code 0 and drops the handle
    // as an exit does.
    if (done == found->second || (done < 0 && errno != EINTR)) {
      if (done == found->second) exit_code = ExitCodeOf(status);
      waiting_.erase(found);
      return true;
    }
    // A wait_ms of 0 checks once; otherwise the process is polled every 2 ms until the deadline.
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

}  // namespace arbor
