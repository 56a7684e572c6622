// Process entry and exit: choose the language, start the allocator, find and
// load the program image, run, and end with the program's exit code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "startup/runtime.h"

namespace arbor {

class Host;
class NativeLibraries;
class SystemInfo;

// Exit codes of a failed start.
inline constexpr int kExitDamagedImage = 251;
inline constexpr int kExitNoWindow = 252;
inline constexpr int kExitOutOfMemory = 253;

struct StartOptions {
  std::string program;  // the file holding the image
  // The file's bytes when the caller has them already (a program built from
  // source in memory); otherwise the file is read.
  std::optional<std::vector<std::uint8_t>> program_bytes;
  std::optional<std::uint32_t> language;
  std::vector<std::string> arguments;  // given to the program
  std::size_t memory_limit_bytes = 0;  // 0: no limit
  Host* host = nullptr;                // the platform the run uses; none: no waiting
  std::uint32_t tick_ms = 0;           // the tick timer's period; 0: the usual 60 ms
  // Drive letters mapped to host directories (--drive C=DIR); an empty
  // directory removes the drive.
  std::vector<std::pair<char, std::string>> drives;
  // Devices for COM ports (--port COMn=PATH): n and a host path.
  std::vector<std::pair<int, std::string>> ports;
  // The registry's file (--registry); empty: DefaultRegistryPath().
  std::string registry;
  // How a program image that the program runs is started: another player's
  // binary, and the options that follow the program's path (empty: such
  // programs cannot be run).
  std::string player_binary;
  std::vector<std::string> player_options;
  // Native libraries the program may load (--allow-native: paths or file
  // names), and the host's way of loading them; none: nothing native loads.
  std::vector<std::string> allow_native;
  NativeLibraries* native = nullptr;
  // The machine's names for the program; none: fixed ones.
  const SystemInfo* system_info = nullptr;
  // A program the user does not trust: see system/sandbox.h.
  bool sandbox = false;
  // Every 3D back-end writes its calls to this file (empty: none does).
  std::string render_log;
  bool verbose = false;
  bool warnings = false;  // say what a program does that does nothing (the console used while off)
  bool fullscreen = false;  // the window covers the display from the start  // what start-up found and chose, on standard error
};

struct StartResult {
  bool ok = false;
  int exit_code = 0;
  std::string message;  // one line naming the file and the reason
};

// The most that is read of a program, of program source and of each file it
// names. The image format's 32-bit sizes would allow 4 GiB, but programs are
// a few MiB: a file beyond this is a mistake, not a program, and is refused
// before it costs that much memory.
inline constexpr std::size_t kMaxProgramFileBytes = std::size_t{256} << 20;

// Reads a regular file of at most kMaxProgramFileBytes; false with a reason
// (a directory, a device, too large, unreadable) when it cannot.
bool ReadProgramFile(const std::string& path, std::vector<std::uint8_t>& bytes,
                     std::string& reason);
// The same, and also pipes and terminals (read to their end): for input
// that a user may give as a stream.
bool ReadInputFile(const std::string& path, std::vector<std::uint8_t>& bytes, std::string& reason);

// The start-up steps up to and including loading the image into `runtime`.
StartResult StartProgram(Runtime& runtime, const StartOptions& options);

// Loads an image already in memory (a file's bytes: an executable or a raw
// image); `name` is used in messages.
StartResult LoadProgramBytes(Runtime& runtime, const std::string& name,
                             std::vector<std::uint8_t> file);

// Runs a program from start to end and ends the process; never returns.
[[noreturn]] void ProgramEntry(const StartOptions& options);

// The only way out of a run: releases what start-up holds and ends the
// process with the code.
[[noreturn]] void ExitProgram(int code);

// Shows the out-of-memory message in the selected language and exits
// with 253.
[[noreturn]] void OutOfMemory();

// Makes every failure to get memory end the process through OutOfMemory:
// the allocator's, operator new's (standard containers), and a bad_alloc or
// length_error (a container sized past what can exist) that nothing caught.
// The command line calls it first, so loading, building and dumping are
// covered as well as the run.
void InstallOutOfMemoryHandling();

}  // namespace arbor
