// arbor: the command line of the player.
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>

#include <jpeglib.h>
#include <png.h>
#include <unicode/uvernum.h>

#include "command_line.h"
#include "config.h"
#include "compiler/element_names.h"
#include "compiler/reference.h"
#include "host/headless/headless_host.h"
#include "host/libraries/lazy_library.h"
#include "host/modules/module_entries.h"
#include "host/modules/module_loader.h"
#include "host/modules/module_versions.h"
#include "host/native/ffi_native_library.h"
#include "interp/run.h"
#include "startup/stack.h"
#include "tools/source/suggest.h"
#include "startup/startup.h"

namespace {

bool LoadInputScript(const std::string& path, std::vector<arbor::ScriptedEvent>& script) {
  // An empty path means no --input was given, which is not an error.
  if (path.empty()) return true;
  std::vector<std::uint8_t> bytes;
  std::string error;
  if (!arbor::ReadInputFile(path, bytes, error)) {
    // A file that cannot be read or parsed is reported as PATH: reason; RunProgram then ends with
    // exit code 2.
    std::cerr << "arbor: " << path << ": " << error << '\n';
    return false;
  }
  std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (!arbor::ParseInputScript(text, script, error)) {
    std::cerr << "arbor: " << path << ": " << error << '\n';
    return false;
  }
  return true;
}

// The version, the build and the libraries it runs with: what a bug report
// needs.
std::string VersionText() {
  // ARBOR_VERSION and ARBOR_BUILD_TYPE are string macros, so they join with the surrounding
  // literals at compile time.
  std::string text = "arbor " ARBOR_VERSION " (" ARBOR_BUILD_TYPE " build";
#ifdef ARBOR_SANITIZED
  text += " with AddressSanitizer and UndefinedBehaviorSanitizer";
#endif
  text += ", " + std::string(
#ifdef __clang__
                     "clang "
#else
                     "g++ "
#endif
                     __VERSION__) + ")\n";
#ifdef LIBJPEG_TURBO_VERSION_NUMBER
  constexpr int kTurbo = LIBJPEG_TURBO_VERSION_NUMBER;
  // The packed number holds three decimal groups of three digits: a value of 2001002 would print
  // 2.1.2.
  const std::string jpeg = "libjpeg-turbo " + std::to_string(kTurbo / 1000000) + "." +
                           std::to_string(kTurbo / 1000 % 1000) + "." + std::to_string(kTurbo % 1000);
#else
  const std::string jpeg = "libjpeg " + std::to_string(JPEG_LIB_VERSION);
#endif
  text += "ICU " U_ICU_VERSION ", libpng " PNG_LIBPNG_VER_STRING ", " + jpeg + ", " +
          arbor::ModuleLibraryVersions() + "\n";
  return text;
}

// arbor help instructions [NAME]
int ShowInstructions(const std::string& name) {
  // Without a name, the whole reference is printed with 0; a known name prints its entry.
  if (name.empty()) {
    std::cout << arbor::InstructionReference();
    return 0;
  }
  const std::string entry = arbor::InstructionEntry(name);
  if (!entry.empty()) {
    std::cout << entry;
    return 0;
  }
  std::vector<std::string_view> names;
  for (const arbor::ElementName& e : arbor::ElementNames()) names.emplace_back(e.name);
  // An unknown name gets a suggestion from all element names and exit code 2.
  std::cerr << "arbor: no instruction is named '" << name << "'" << arbor::source::DidYouMean(name, names) << '\n';
  return 2;
}

// A program image that the program runs starts in another player that sees
// the same world: the same drives, registry, tick and window choice.
void PrepareOtherPlayers(arbor::cli::Parsed& parsed) {
  std::error_code error;
  // The player's own path comes from /proc/self/exe; when that link cannot be read, neither
  // player_binary nor any options are set.
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return;
  arbor::StartOptions& run = parsed.run;
  run.player_binary = self.string();
  std::vector<std::string>& options = run.player_options;
  if (parsed.headless) options.emplace_back("--headless");
  for (const auto& [letter, dir] : run.drives) {
    // Directories are made absolute so they name the same place whatever the other player's
    // working directory. An empty DIR stays empty, so a drive's removal is passed on too.
    const std::filesystem::path absolute = dir.empty() ? std::filesystem::path() : std::filesystem::absolute(dir, error);
    options.insert(options.end(), {"--drive", std::string(1, letter) + "=" + absolute.string()});
  }
  for (const auto& [number, path] : run.ports)
    options.insert(options.end(), {"--port", "COM" + std::to_string(number) + "=" + std::filesystem::absolute(path, error).string()});
  for (const arbor::Ipv4Endpoint& peer : parsed.peers) options.insert(options.end(), {"--peer", arbor::EndpointText(peer)});
  if (!run.registry.empty()) options.insert(options.end(), {"--registry", std::filesystem::absolute(run.registry, error).string()});
  // Only a tick period that was set is passed on.
  if (run.tick_ms != 0) options.insert(options.end(), {"--tick-ms", std::to_string(run.tick_ms)});
  // Only the options listed here are passed on; --sandbox, --language and the headless output
  // options are not among them.
  if (!parsed.soundfont.empty()) options.insert(options.end(), {"--soundfont", std::filesystem::absolute(parsed.soundfont, error).string()});
}

// arbor run: the program in a window, or without one (asked for, or where
// there is no display). Never returns once the program starts.
int RunProgram(arbor::cli::Parsed& parsed) {
  using namespace arbor::cli;
  // Warnings come from the named file, before source is built below.
  if (parsed.compile_warnings) PrintCompileWarnings(parsed.run.program);
  if (IsSourceFile(parsed.run.program)) {
    std::vector<std::uint8_t> image;
    // A build error gives exit code 1. Otherwise the built image is handed to the player in
    // program_bytes instead of the file.
    if (!BuildSourceFile(parsed.run.program, image)) return 1;
    parsed.run.program_bytes = std::move(image);
  }
  // Static, so the pointers stored in run.native and run.system_info stay valid for the rest of
  // the process.
  static arbor::FfiNativeLibraries native;
  static const arbor::PosixSystemInfo system_info;
  parsed.run.native = &native;
  parsed.run.system_info = &system_info;
  ArborDesktopCreate* create_desktop = nullptr;
  if (!parsed.headless) {
    // Console programs work over SSH and in pipes; a window's program runs
    // on as if its window were out of sight.
    auto* available = arbor::ModuleFunction<ArborDesktopAvailable>("desktop", "arbor_desktop_available");
    create_desktop = arbor::ModuleFunction<ArborDesktopCreate>("desktop", "arbor_desktop_create");
    // If the desktop module or either function is missing, or no display is available, the run
    // falls back to headless with a message. This happens after ParseRun's headless-only checks
    // have already passed.
    if (!available || !create_desktop) {
      std::cerr << "arbor: no window: " << arbor::ModuleError("desktop")
                << ": running without one (as with --headless)\n";
      parsed.headless = true;
    } else if (!available()) {
      std::cerr << "arbor: no display to open a window on: running without one (as with --headless)\n";
      parsed.headless = true;
    }
  }
  // Called after the fallback, so any player the program starts is also given --headless when this
  // one fell back.
  PrepareOtherPlayers(parsed);
  if (parsed.headless) {
    std::vector<arbor::ScriptedEvent> script;
    // A bad input script gives exit code 2, as a bad command line does.
    if (!LoadInputScript(parsed.input_script, script)) return 2;
    // Static so the host outlives ProgramEntry's run; its constructor runs only once.
    static arbor::HeadlessHost host(parsed.ticks, std::move(script));
    host.SetPrintDirectory(parsed.print_dir);
    host.SetScreenshotPath(parsed.screenshot);
    host.VirtualDevice().SetFailing(parsed.audio_fail);
    host.CdAudioDevice().SetFailing(parsed.audio_fail);
    if (!parsed.cd_dir.empty()) host.VirtualCdDrive().Insert(parsed.cd_dir, std::cerr);
    std::string error;
    if (!parsed.soundfont.empty()) host.Synth().SetSoundfont(parsed.soundfont);
    host.Synth().SetVerbose(parsed.run.verbose);
    host.Net().SetPeers(parsed.peers);
    // Both capture files are opened before the run, so a write error stops it with exit code 2
    // before the program starts.
    if (!parsed.music_out.empty() && !host.StartMusicCapture(parsed.music_out, error)) {
      std::cerr << "arbor: --music-out: cannot write '" << parsed.music_out << "': " << error << '\n';
      return 2;
    }
    if (!parsed.audio_out.empty() && !host.VirtualDevice().StartCapture(parsed.audio_out, error)) {
      std::cerr << "arbor: --audio-out: cannot write '" << parsed.audio_out << "': " << error << '\n';
      return 2;
    }
    // A bounded or scripted run is a test: virtual time makes it fast and
    // repeatable. Anything else would spin through its waits.
    const bool real_time = parsed.realtime || (parsed.ticks == 0 && parsed.input_script.empty());
    host.SetRealTime(real_time);
    if (parsed.run.verbose)
      std::cerr << "arbor: no window; " << (real_time ? "ticks follow the clock" : "ticks in virtual time")
                << (parsed.ticks ? ", closed after " + std::to_string(parsed.ticks) + " ticks" : std::string())
                << '\n';
    parsed.run.host = &host;
    arbor::ProgramEntry(parsed.run);
  }
  // The desktop host gets as settings the audio, soundfont, CD and peer choices that the headless
  // branch sets directly on its host.
  arbor::DesktopSettings settings;
  settings.audio_fail = parsed.audio_fail;
  settings.verbose = parsed.run.verbose;
  settings.soundfont = parsed.soundfont;
  settings.cd_dir = parsed.cd_dir;
  settings.peers = parsed.peers;
  // Lives as long as the process: the program ends with exit.
  static arbor::Host* const host = create_desktop(settings);
  if (parsed.run.verbose) std::cerr << "arbor: a window on the desktop\n";
  parsed.run.host = host;
  arbor::ProgramEntry(parsed.run);
}

}  // namespace

int main(int argc, char** argv) {
  arbor::RaiseStackLimit();
  using namespace arbor::cli;
  arbor::InstallOutOfMemoryHandling();
  arbor::SetMissingLibraryExit(arbor::ExitProgram);
  std::vector<std::string> args(argv + 1, argv + argc);
  // With no arguments the overview goes to standard error with exit code 2, unlike help, which
  // prints to standard output and returns 0.
  if (args.empty()) {
    std::cerr << HelpText("");
    return 2;
  }
  // The user's defaults for run go first, so that the command line wins.
  RunDefaults defaults;
  // Only for run: the config file's words go right after run and before the user's, so a repeated
  // valued option on the command line wins; for example, language = cs then --language de gives
  // de. The file's warnings print before parsing.
  if (args[0] == "run") {
    defaults = ReadRunDefaults();
    for (const std::string& warning : defaults.warnings) std::cerr << "arbor: " << warning << '\n';
    args.insert(args.begin() + 1, defaults.args.begin(), defaults.args.end());
  }
  Parsed parsed = Parse(args);
  // The error may come from a config line rather than the command line, so the file is named
  // whenever it gave any defaults.
  if (parsed.action == Action::Error && !defaults.args.empty())
    parsed.error += " (" + defaults.path + " gives defaults)";
  // Parse warnings are printed for every action, even one that ends in an error.
  for (const std::string& warning : parsed.warnings) std::cerr << "arbor: " << warning << '\n';
  switch (parsed.action) {
    case Action::Help:
      if (parsed.help_topic == "instructions") return ShowInstructions(parsed.help_name);
      std::cout << HelpText(parsed.help_topic);
      return 0;
    case Action::Version:
      std::cout << VersionText();
      return 0;
    case Action::Error:
      std::cerr << "arbor: " << parsed.error << '\n';
      return 2;
    case Action::Build:
      return RunBuild(parsed.build);
    case Action::Dump:
      return RunDump(parsed.dump);
    case Action::Check:
      return RunCheck(parsed.check);
    case Action::Run:
      return RunProgram(parsed);
  }
  return 2;
}
