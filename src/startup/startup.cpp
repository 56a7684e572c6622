/*
 * Runs the process from options to exit. StartProgram configures the registry, language,
 * allocator, sandbox, drives and ports, then maps or takes the program's bytes and loads the image
 * into the Runtime; ProgramEntry then compiles, hands over the host and runs the main window.
 * Every end goes through ExitProgram, and every memory failure reaches OutOfMemory.
 */
#include "startup/startup.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <new>
#include <stdexcept>

#include "comm/port_names.h"
#include "compiler/compiler.h"
#include "compiler/run_buffer.h"
#include "interp/run.h"
#include "interp/waits.h"
#include "interp/window.h"
#include "render3d/recording_renderer.h"
#include "startup/image_container.h"
#include "startup/locale.h"
#include "startup/memory.h"
#include "system/console.h"
#include "system/externals.h"
#include "system/files.h"
#include "system/host_files.h"
#include "system/paths.h"
#include "system/registry_commands.h"
#include "system/registry_store.h"
#include "system/sandbox.h"
#include "system/shell_command.h"
#include "values/code_page.h"
#include "values/command_line.h"

namespace arbor {

bool ReadProgramFile(const std::string& path, std::vector<std::uint8_t>& bytes,
                     std::string& reason) {
  // The fourth argument, false, is the only difference from ReadInputFile: pipes and terminals are
  // refused here.
  return hostfs::ReadWholeInput(path, bytes, kMaxProgramFileBytes, false, reason);
}

bool ReadInputFile(const std::string& path, std::vector<std::uint8_t>& bytes, std::string& reason) {
  return hostfs::ReadWholeInput(path, bytes, kMaxProgramFileBytes, true, reason);
}

namespace {

// Locates and loads the image in the file that `runtime.image` holds.
StartResult LoadHeldFile(Runtime& runtime, const std::string& name) {
  StartResult result;
  std::string reason;
  ImageLocation where;
  // The image may sit inside a larger file such as an executable; its offset and size are stored
  // before LoadImage is given runtime.image.
  if (!LocateImage(runtime.image.File(), where, reason)) {
    result.exit_code = kExitDamagedImage;
    result.message = name + ": " + reason;
    return result;
  }
  runtime.image.image_offset = where.offset;
  runtime.image.image_size = where.size;
  if (!LoadImage(runtime.image, runtime.values, reason)) {
    result.exit_code = kExitDamagedImage;
    result.message = name + ": " + reason;
    return result;
  }
  result.ok = true;
  return result;
}

}  // namespace

StartResult LoadProgramBytes(Runtime& runtime, const std::string& name,
                             std::vector<std::uint8_t> file) {
  // Any mapping is dropped first, so the image is read from the vector just moved in.
  runtime.image.mapped.Unmap();
  runtime.image.bytes = std::move(file);
  return LoadHeldFile(runtime, name);
}

StartResult StartProgram(Runtime& runtime, const StartOptions& options) {
  // Set before RegistryLanguage is asked for the user's choice just below.
  g_registry_store.SetPath(options.registry.empty() ? DefaultRegistryPath() : options.registry);
  // --language over the user's registry choice over the locale's.
  ChooseStartLanguage(options.language ? options.language : RegistryLanguage());
  MemorySetOutOfMemoryHandler(OutOfMemory);
  MemorySetLimit(options.memory_limit_bytes);
  // The handler and the limit are set before MemoryStart; a failed start ends with
  // kExitOutOfMemory and the program's name.
  if (!MemoryStart()) return {false, kExitOutOfMemory, options.program + ": cannot start the allocator"};
  if (options.tick_ms != 0) runtime.startup.TimerPeriod = options.tick_ms;
  runtime.startup.ProgramPath = FullProgramPath(options.program);
  runtime.startup.CommandLine = BuildCommandLine(options.program, options.arguments);
  runtime.startup.FullScreenAtStart = options.fullscreen;
  g_shell.player_binary = options.player_binary;
  g_shell.player_options = options.player_options;
  if (options.sandbox) EnterSandbox();
  g_externals_setup = {options.native, options.system_info, options.allow_native};
  ConfigureDrives(options.drives);
  ConfigurePorts(options.ports);
  // A usage error, found before the program starts.
  if (!SetRenderLogFile(options.render_log))
    return {false, 2, "--render-log: cannot write '" + options.render_log + "'"};
  // Dereferencing the const optional copies the bytes into the by-value parameter, leaving options
  // unchanged.
  if (options.program_bytes) return LoadProgramBytes(runtime, options.program, *options.program_bytes);
  // Mapped rather than read: the media stay untouched until a program uses them.
  std::string reason;
  // A failure to map is reported as a damaged image, with the host's reason.
  if (!hostfs::MapWholeInput(options.program, runtime.image.mapped, runtime.image.bytes, kMaxProgramFileBytes, reason))
    return {false, kExitDamagedImage, options.program + ": " + reason};
  return LoadHeldFile(runtime, options.program);
}

namespace {

// The first interrupt or termination ends the program as a closed window
// does (files flushed, the program's exit code); a second one is not caught.
extern "C" void OnQuitSignal(int signal) {
  RequestQuitFromSignal();
  // Restoring the default action means a second signal of the same kind ends the process at once.
  std::signal(signal, SIG_DFL);
}

}  // namespace

namespace {

// The language asked for by name (--language) that the program has no texts
// in is worth a word: its texts come in another language.
void WarnOfMissingLanguage(const Runtime& runtime, const StartOptions& options) {
  const TextCursors& text = runtime.image.text;
  const int row = g_locale.LanguageIndex;
  // Nothing is said unless --language was given, the program has texts, and the locale's chosen
  // row is the one that language maps to.
  if (!options.language || text.count == 0 || FindLanguageRow(*options.language) != row) return;
  if (text.block_start[static_cast<std::size_t>(row)] != TextCursors::kNone) return;
  auto name = [](int r) {
    const std::uint32_t id = g_locale.rows[static_cast<std::size_t>(r)].primary_id;
    const std::string_view code = CodeOfPrimaryId(id);
    return code.empty() ? std::to_string(id) : std::string(code);
  };
  // The loader's order of fallbacks.
  int shown = -1;
  // First the fallback row, then English, is taken if it has texts; failing both, the lowest row
  // with texts; with none at all the message ends after the language.
  for (int r : {g_locale.FallbackLanguageIndex, kEnglishRow})
    if (shown < 0 && text.block_start[static_cast<std::size_t>(r)] != TextCursors::kNone) shown = r;
  for (int r = 0; r < kLanguageRows && shown < 0; ++r)
    if (text.block_start[static_cast<std::size_t>(r)] != TextCursors::kNone) shown = r;
  std::cerr << "arbor: " << options.program << ": the program has no texts in language " << name(row)
            << (shown >= 0 ? "; they are shown in " + name(shown) : std::string()) << '\n';
}

}  // namespace

namespace {

// --verbose: what a bug report needs to know of the start.
void TellStart(const Runtime& runtime, const StartOptions& options) {
  const std::string_view code = CodeOfPrimaryId(g_locale.LanguageId);
  std::cerr << "arbor: " << options.program << ": image of " << runtime.image.Image().size() << " bytes; "
            << runtime.image.global.Count() << " GLOBAL, " << runtime.image.local.Count() << " LOCAL, "
            << runtime.image.program.Count() << " PROGRAM nodes; " << runtime.image.text.count
            << " texts, shown in language " << (code.empty() ? std::to_string(g_locale.LanguageId) : std::string(code))
            << " (code page " << g_locale.ActiveCodePage << ")\n";
  std::string drives;
  // Each letter A to Z that has a drive is listed with its root; with none the line says none.
  for (char letter = 'A'; letter <= 'Z'; ++letter)
    if (DrivePresent(letter)) drives += std::string(" ") + letter + ":=" + DriveRoot(letter, false);
  std::cerr << "arbor: drives" << (drives.empty() ? std::string(" none") : drives)
            << (options.sandbox ? " (sandboxed)" : "") << "; tick every " << runtime.startup.TimerPeriod << " ms\n";
}

}  // namespace

void ProgramEntry(const StartOptions& options) {
  // ExitProgram ends through std::_Exit, which runs no static destructors, so this Runtime is
  // never torn down.
  static Runtime runtime;  // lives until the process ends; media point into its image
  // The wake-up exists before a handler may need it, so that a wait for
  // console input ends too.
  hostfs::PrepareWake();
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) std::signal(signal, OnQuitSignal);
  StartResult start = StartProgram(runtime, options);
  if (!start.ok) {
    std::cerr << "arbor: " << start.message << '\n';
    ExitProgram(start.exit_code);
  }
  WarnOfMissingLanguage(runtime, options);
  if (options.verbose) TellStart(runtime, options);
  g_console.warn_when_off = options.warnings;
  // A false result is reported as nesting too deep for the stack, with kExitDamagedImage.
  if (!CompileProgram(runtime.image, runtime.values)) {
    std::cerr << "arbor: " << options.program << ": damaged PROGRAM group: nesting too deep for the stack\n";
    ExitProgram(kExitDamagedImage);
  }
  if (options.verbose) std::cerr << "arbor: compiled into " << ItemCount() << " items\n";
  SetHost(options.host);
  if (!MainRun()) {
    std::cerr << "arbor: " << options.program << ": cannot create the main window\n";
    ExitProgram(kExitNoWindow);
  }
  // A normal end exits with the code held in startup.ExitCode, 0 unless the run changed it.
  ExitProgram(runtime.startup.ExitCode);
}

void ExitProgram(int code) {
  // std::_Exit runs no atexit handlers or destructors, so program files, the standard streams and
  // every C stream are flushed here, and the allocator is stopped last.
  FlushFilesAtExit();
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  MemoryStop();
  std::_Exit(code);
}

namespace {

// Into a fixed buffer: memory has run out, so nothing is allocated here.
void WriteInUtf8(std::FILE* out, std::string_view text, std::uint32_t code_page) {
  // Without a built-in table for the code page, the bytes are written as they are.
  const CodePageTable* table = BuiltInCodePage(code_page);
  if (!table) {
    std::fwrite(text.data(), 1, text.size(), out);
    return;
  }
  char utf8[512];
  std::size_t n = 0;
  for (char byte : text) {
    // One byte becomes at most 3 UTF-8 bytes, so the buffer is written out first when fewer than 3
    // places remain; at n = 510, 513 > 512 flushes.
    if (n + 3 > sizeof utf8) {
      std::fwrite(utf8, 1, n, out);
      n = 0;
    }
    const unsigned c = table->reads[static_cast<unsigned char>(byte)];  // within the BMP
    // c = 0xE9 takes the two-byte branch: 0xC0 | 3 and 0x80 | 0x29 give 0xC3 0xA9.
    if (c < 0x80) {
      utf8[n++] = static_cast<char>(c);
    } else if (c < 0x800) {
      utf8[n++] = static_cast<char>(0xC0 | (c >> 6));
      utf8[n++] = static_cast<char>(0x80 | (c & 0x3F));
    } else {
      utf8[n++] = static_cast<char>(0xE0 | (c >> 12));
      utf8[n++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      utf8[n++] = static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  std::fwrite(utf8, 1, n, out);
}

}  // namespace

void OutOfMemory() {
  const LanguageMessages& messages = *g_locale.rows[g_locale.LanguageIndex].messages;
  std::fputs("arbor: ", stderr);
  WriteInUtf8(stderr, messages.out_of_memory_caption, g_locale.ActiveCodePage);
  std::fputs(": ", stderr);
  WriteInUtf8(stderr, messages.out_of_memory_text, g_locale.ActiveCodePage);
  std::fputs("\n", stderr);
  ExitProgram(kExitOutOfMemory);
}

namespace {

// operator new calls this whenever an allocation fails.
void OnNewFailure() { MemoryExhausted(); }

[[noreturn]] void OnTerminate() {
  // Only an uncaught bad_alloc or length_error is treated as running out of memory; any other
  // exception, or termination with none active, aborts.
  if (std::exception_ptr failure = std::current_exception()) {
    try {
      std::rethrow_exception(failure);
    } catch (const std::bad_alloc&) {
      MemoryExhausted();
    } catch (const std::length_error&) {
      MemoryExhausted();
    } catch (...) {
    }
  }
  std::abort();
}

}  // namespace

void InstallOutOfMemoryHandling() {
  MemorySetOutOfMemoryHandler(OutOfMemory);
  // OutOfMemory is registered here as well as in StartProgram, so allocator failures before
  // StartProgram are covered.
  std::set_new_handler(OnNewFailure);
  std::set_terminate(OnTerminate);
}

}  // namespace arbor
