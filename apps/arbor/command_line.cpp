/*
 * Turns the arbor argument list into one Parsed record. Parse looks at the first word: it handles
 * help, version and check itself and hands the rest to a parser for run, build or dump. Each
 * parser walks the words in order and fills its option group. It returns at once with
 * Action::Error through Fail on the first bad option, or with Action::Help where -h or --help is
 * reached. Option values are checked against the file system as they are read, so a missing output
 * directory is refused before anything runs, while an absent port device only adds a warning.
 * HelpText maps a help topic back to one of the fixed usage texts.
 */
#include "command_line.h"

#include <cctype>
#include <charconv>
#include <filesystem>
#include <system_error>

#include "comm/port_names.h"
#include "startup/locale.h"

namespace arbor::cli {
namespace {

// HelpText gives this text for an empty or unknown topic, and main prints it on standard error
// when no arguments are given at all.
constexpr const char* kOverview =
    "Usage: arbor COMMAND [options]\n"
    "\n"
    "Arbor runs programs of a tree-structured beginners' language, delivered as\n"
    "Windows executables with a program image, natively on Linux.\n"
    "\n"
    "Commands:\n"
    "  run PROGRAM [options] [-- arguments]   run a program (an executable, an\n"
    "                                         image or program source)\n"
    "  build SOURCE -o IMAGE [--exe]          build a program image from source\n"
    "  dump PROGRAM [-o SOURCE]               write a program as source\n"
    "  check PROGRAM                          tell what the compiler leaves out\n"
    "                                         of a program, and why\n"
    "  help instructions [NAME]               the language reference: every\n"
    "                                         instruction (or one) with its operands\n"
    "\n"
    "Options:\n"
    "  -h, --help      show this help (arbor COMMAND --help for a command's)\n"
    "  --version       show the version\n";

// Selected by the topic "build", which ParseBuild sets when it meets -h or --help.
constexpr const char* kBuildHelp =
    "Usage: arbor build SOURCE -o IMAGE [--exe]\n"
    "\n"
    "Builds a program image from program source. Files that the source names\n"
    "are found beside it. Errors are reported as SOURCE:LINE:COLUMN: message,\n"
    "with exit code 1.\n"
    "\n"
    "Options:\n"
    "  -o IMAGE    the file to write\n"
    "  --exe       write a Windows executable holding the image instead of the\n"
    "              raw image\n";

// Selected by the topic "dump", which ParseDump sets on -h or --help.
constexpr const char* kDumpHelp =
    "Usage: arbor dump PROGRAM [-o SOURCE]\n"
    "\n"
    "Writes a program (a Windows executable with a .lmbprg section, an image,\n"
    "or program source, taken as the image it builds) as program source, which\n"
    "arbor build turns back into the same image. With -o, media are written\n"
    "beside SOURCE as PNG files (STEM.iconN.png, STEM.pictureN.png,\n"
    "STEM.spriteN.png), WAV files (STEM.soundN.wav) and MIDI files\n"
    "(STEM.musicN.mid), STEM being SOURCE's\n"
    "name without its extension, where that gives back the same bytes, and\n"
    "groups the player carries without reading as STEM.GROUP.bin; on standard\n"
    "output they are written inline as hexadecimal. Exit codes: 251 for a missing or damaged program, 1 for source\n"
    "with an error or an output that cannot be written.\n";

// Selected by the topic "check", which Parse sets when -h or --help follows check.
constexpr const char* kCheckHelp =
    "Usage: arbor check PROGRAM\n"
    "\n"
    "Loads and compiles PROGRAM (an executable, an image or program source)\n"
    "without running it, and writes a warning for each command the compiler\n"
    "leaves out (an unknown instruction, one not built into this player yet,\n"
    "a missing operand or one of the wrong kind, a reference to nothing) and\n"
    "each operand it ignores: SOURCE:LINE:COLUMN: warning: ... for source,\n"
    "PROGRAM: PROGRAM node N: warning: ... for an image. The exit code is 0\n"
    "when nothing is left out, 1 when something is (or the source has an\n"
    "error), 251 for a missing or damaged program, 253 for one whose values\n"
    "take more than 256 MiB. arbor build writes the same\n"
    "warnings, and arbor run --warnings writes them before the run.\n";

// Every option ParseRun accepts is listed in this text, so an option added to ParseRun needs its
// line here too.
constexpr const char* kRunHelp =
    "Usage: arbor run PROGRAM [options] [-- arguments]\n"
    "\n"
    "Runs PROGRAM: a Windows executable with a .lmbprg section, a raw program\n"
    "image (a file starting with ZID or REL), or program source (built in\n"
    "memory first), in a window on the desktop (or with --headless, without;\n"
    "where there is no display, it runs as with --headless and says so).\n"
    "Arguments after -- are given to the program. The exit code is the\n"
    "program's own; 251 means the program image is missing or damaged, 252\n"
    "that the main window could not be created (no display), 253 that memory\n"
    "ran out; 1 that program source has an error. PROGRAM, program source and\n"
    "the files it names must be regular files of at most 256 MiB, and their\n"
    "trees may nest at most 4,096 levels deep.\n"
    "Defaults for these options may be kept in ~/.config/arbor/arbor.conf\n"
    "($XDG_CONFIG_HOME/arbor/arbor.conf), one \"name = value\" a line.\n"
    "An interrupt or termination (Ctrl+C) ends the program as closing its\n"
    "window does, with its files written and its own exit code.\n"
    "\n"
    "Options:\n"
    "  --language ID        the language of the program's texts: a primary\n"
    "                       language id (5, 0x1B) or a two-letter code (cs, de);\n"
    "                       default: the language of the user's locale, else English\n"
    "  --headless           run without a window; sounds play on a silent virtual\n"
    "                       device (see --audio-out). With --ticks or --input,\n"
    "                       time is virtual: every wait for a tick returns at\n"
    "                       once with the next, so runs are fast and repeatable;\n"
    "                       otherwise ticks follow the clock\n"
    "  --realtime           with --headless: ticks follow the clock also with\n"
    "                       --ticks or --input\n"
    "  --warnings           before the run, write what the compiler leaves out of\n"
    "                       the program, and why (as arbor check does); during\n"
    "                       it, say when the console is used while it is off\n"
    "  --fullscreen         the window covers the display from the start (Alt+Enter\n"
    "                       switches back and forth; F12 saves what the window\n"
    "                       shows in your pictures folder)\n"
    "  --verbose            write what start-up found and chose (the image, the\n"
    "                       language, the drives, the host) on standard error\n"
    "  --ticks N            with --headless: end the program after N ticks, as if\n"
    "                       its window were closed\n"
    "  --input FILE         with --headless: scripted input (a file, a pipe or a\n"
    "                       terminal, read to its end), one event a line,\n"
    "                       TICK key VK [up] | key ext VK [up] | char TEXT |\n"
    "                       mouse X Y | button left|right down|up|click|double |\n"
    "                       resize W H | dialog PATH | dialog cancel | close |\n"
    "                       control N click|double|focus|close |\n"
    "                       control N text \"...\" | control N select K |\n"
    "                       control N check 0|1|2 | control N scroll TYPE [POS] |\n"
    "                       find \"TEXT\" [case] [word] | find cancel |\n"
    "                       answer BUTTON | answer \"TEXT\" | answer cancel |\n"
    "                       joy J axis x|y|z VALUE | joy J button B down|up |\n"
    "                       joy J unplug\n"
    "                       (N: the number of the control or dialog window;\n"
    "                       BUTTON: 1-7 or ok, cancel, abort, retry, ignore,\n"
    "                       yes, no; an answer line answers a message box or\n"
    "                       the input dialog, which otherwise take their\n"
    "                       default button; J: a joystick 0-3, connected from\n"
    "                       its first joy line; VALUE: 0-65535, 32767 the\n"
    "                       middle, y growing downwards; B: 1-4)\n"
    "  --screenshot FILE    with --headless: when the program ends, write what its\n"
    "                       window shows (the client area) to FILE as PNG\n"
    "  --audio-out FILE     with --headless: write what a listener would hear from\n"
    "                       the sound device to FILE as a 22,050 Hz, 16-bit\n"
    "                       stereo WAV, one tick of audio per tick\n"
    "  --music-out FILE     with --headless: write the music as it plays to FILE\n"
    "                       as a 44,100 Hz, 16-bit stereo WAV, one tick of it per\n"
    "                       tick (silence while none plays)\n"
    "  --soundfont FILE     the General MIDI soundfont that music plays with\n"
    "                       (default /usr/share/sounds/sf2/default-GM.sf2)\n"
    "  --audio-device fail  every opening of the sound device fails, as without a\n"
    "                       sound card (sounds are then ignored for 36 ticks, and\n"
    "                       tried again); default: the desktop's sound output\n"
    "  --cd DIR             a virtual CD in the drive: the sound files of DIR (WAV,\n"
    "                       FLAC, Ogg, ...) in name order are its tracks, played\n"
    "                       through a sound stream of their own; a file that\n"
    "                       cannot be a track is skipped with a message. Without\n"
    "                       it there is no CD drive\n"
    "  --drive L=DIR        drive letter L is the directory DIR (repeatable; an\n"
    "                       empty DIR takes the drive away). By default C: is the\n"
    "                       program's own directory under $XDG_DATA_HOME/arbor/ and\n"
    "                       Z: is the root /\n"
    "  --sandbox            for a program you do not trust: no Z: drive (only the\n"
    "                       drives given with --drive besides C:), the current\n"
    "                       directory on C:, no symbolic link followed out of its\n"
    "                       drive, no other programs started, COM ports only as\n"
    "                       given with --port\n"
    "  --port COMn=PATH     the program's serial port COMn (or \\\\.\\COMn) is the\n"
    "                       device PATH, such as /dev/ttyUSB0 (repeatable). Without\n"
    "                       it COMn is /dev/ttyS(n-1) (none with --sandbox); other\n"
    "                       port names are Windows paths, mapped as files are\n"
    "  --peer HOST[:PORT]   network sessions are also looked for at HOST (a name\n"
    "                       or an IPv4 address; repeatable), for a player beyond\n"
    "                       the local network, whose first copy listens on PORT\n"
    "                       (default 28140; further copies take 28141 to 28163).\n"
    "                       Without it sessions are found on the local network\n"
    "                       (multicast group 239.255.110.139 and broadcasts to\n"
    "                       UDP port 28139) and among the copies on this machine.\n"
    "                       Only copies of the same program meet\n"
    "  --registry FILE      the registry the program reads and writes (an SQLite\n"
    "                       file, made when first written); default:\n"
    "                       $XDG_DATA_HOME/arbor/registry.sqlite\n"
    "  --allow-native LIB   the program may load the native library LIB (a path, or\n"
    "                       a file name found as dlopen finds it; repeatable) and\n"
    "                       call its functions with 32-bit integer arguments. The\n"
    "                       program names it as foo, foo.dll, libfoo.so or a path\n"
    "                       ending so; it never chooses the file. Without this no\n"
    "                       native library loads (the built-in kernel32, user32,\n"
    "                       advapi32, winmm and shell32 functions always work)\n"
    "  --print-dir DIR      with --headless: printed pages become DIR/page-N.pdf\n"
    "                       (A4 at 300 dpi); without it nothing prints\n"
    "  --render-log FILE    the 3D scene draws through a back-end that shows nothing\n"
    "                       and writes each of its calls to FILE, one a line\n"
    "                       (start, lights, materials, states, each object drawn)\n"
    "  --tick-ms N          the tick timer's period in milliseconds (default 60)\n"
    "  --memory-limit MIB   end with the out-of-memory message (exit code 253)\n"
    "                       when the program needs more than MIB mebibytes\n"
    "  -h, --help           show this help\n"
    "The 3D scene is drawn by OpenGL through EGL (Mesa), without a display of its\n"
    "own; ARBOR_NO_GL=1 in the environment leaves 3D out, as on a machine without\n"
    "a usable OpenGL (the program runs on).\n";

// Found out now rather than after the whole run.
std::string OutputFileProblem(const std::string& path) {
  // The error_code overloads keep a failing stat from throwing; a failed check counts as false, so
  // an unreadable parent is reported as a missing directory.
  std::error_code error;
  // An existing directory cannot take the output; for example, --screenshot /tmp gives "'/tmp' is
  // a directory".
  if (std::filesystem::is_directory(path, error)) return "'" + path + "' is a directory";
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  // A bare name such as out.png has an empty parent, meaning the current directory, and passes;
  // for out/a.png the directory out must already exist. Neither the file itself nor write
  // permission is checked.
  if (!parent.empty() && !std::filesystem::is_directory(parent, error))
    return "'" + path + "' cannot be written: there is no directory '" + parent.string() + "'";
  // An empty string means no problem was found; callers test it with empty().
  return {};
}

// Accepts only an unsigned decimal number that fills the whole text: "12" passes, while "12x", "
// 12", "+12", "-1", "" and values too large for size_t fail.
bool ParseSize(const std::string& text, std::size_t& out) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, out);
  // ec catches text with no digits and overflow; ptr == end rejects anything left after the
  // digits.
  return ec == std::errc() && ptr == end;
}

// --port COMn=PATH: n (0 when the text is not that) and the path.
int ParsePortOption(const std::string& text, std::string& path) {
  const std::size_t equals = text.find('=');
  // An '=' with a non-empty path after it is required, so "COM1" and "COM1=" both give 0 at once.
  if (equals == std::string::npos || equals + 1 == text.size()) return 0;
  std::string name = text.substr(0, equals);
  // The name is upper-cased so that com3 and COM3 match alike; the cast to unsigned char keeps
  // toupper defined for bytes above 127. The path keeps its case.
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  path = text.substr(equals + 1);
  // ComPortNumber decides which names count; ParseRun takes a 0 from here as a refusal of the
  // option.
  return ComPortNumber(name);
}

// A device that is not there now may be plugged in later: worth a word, not
// a refusal.
std::string PortDeviceProblem(const std::string& path) {
  std::error_code error;
  // With an error_code, a status that cannot be read makes exists false, so an unreadable path is
  // reported as not existing.
  const std::filesystem::file_status status = std::filesystem::status(path, error);
  if (!std::filesystem::exists(status)) return "'" + path + "' does not exist";
  // Serial devices are character files; a regular file or a directory gets this warning.
  if (!std::filesystem::is_character_file(status)) return "'" + path + "' is not a device";
  return {};
}

// All four parsers return their errors through here, so an Error record carries only its message
// and leaves every other field at its default.
Parsed Fail(std::string message) {
  Parsed p;
  p.action = Action::Error;
  p.error = std::move(message);
  return p;
}

// i points just past the word run. main may already have inserted the config file's options before
// the user's own. A valued option given twice therefore keeps the later value, while --drive,
// --port, --peer and --allow-native add up.
Parsed ParseRun(const std::vector<std::string>& args, std::size_t i) {
  Parsed p;
  p.action = Action::Run;
  for (; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Reads the option's argument by advancing i, so the loop's ++i then steps past it. It returns
    // false when the option is the last word, as in run prog --ticks.
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) return false;
      out = args[++i];
      return true;
    };
    // v is declared fresh for each word, so a failed value() leaves it empty; the --soundfont
    // message relies on that.
    std::string v;
    if (a == "--") {
      // Words after -- go to the program untouched, even those starting with '-'. The loop ends
      // here, but the checks after the loop still run.
      p.run.arguments.assign(args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());
      break;
    } else if (a == "-h" || a == "--help") {
      // Help wins over every other word, but only once it is reached: a bad option before it
      // returns its error first, as in run --ticks 0 --help.
      p.action = Action::Help;
      p.help_topic = "run";
      return p;
    } else if (a == "--headless") {
      p.headless = true;
    } else if (a == "--realtime") {
      p.realtime = true;
    } else if (a == "--fullscreen") {
      p.run.fullscreen = true;
    } else if (a == "--verbose") {
      p.run.verbose = true;
    } else if (a == "--warnings") {
      // Sets two flags: compile_warnings makes RunProgram print what the compiler leaves out, and
      // run.warnings goes to the player itself.
      p.compile_warnings = true;
      p.run.warnings = true;
    } else if (a == "--sandbox") {
      p.run.sandbox = true;
    } else if (a == "--language") {
      if (!value(v)) return Fail("--language needs a language id or code");
      // An empty optional means the text could not be read, which fails the parse. A readable id
      // without a row in the player's table only warns and is still kept; id 0 skips the lookup.
      auto id = ParseLanguageOption(v);
      if (!id) return Fail("--language: '" + v + "' is not a language id or two-letter code");
      if (*id != 0 && FindLanguageRow(*id) < 0)
        p.warnings.push_back("--language " + v + ": the player knows no such language; English is used");
      p.run.language = id;
    } else if (a == "--ticks") {
      std::size_t ticks = 0;
      // Zero is refused because ticks == 0 means no limit in Parsed; a count too large for size_t
      // already fails in ParseSize.
      if (!value(v) || !ParseSize(v, ticks) || ticks == 0) return Fail("--ticks needs a number of ticks above 0");
      p.ticks = ticks;
    } else if (a == "--input") {
      if (!value(v)) return Fail("--input needs a file");
      p.input_script = v;
    } else if (a == "--print-dir") {
      std::error_code error;
      // The directory must exist now; the pages written into it later are not checked here.
      if (!value(v) || !std::filesystem::is_directory(v, error)) return Fail("--print-dir needs an existing directory");
      p.print_dir = v;
    } else if (a == "--cd") {
      std::error_code error;
      if (!value(v) || !std::filesystem::is_directory(v, error)) return Fail("--cd needs an existing directory");
      p.cd_dir = v;
    } else if (a == "--screenshot" || a == "--audio-out" || a == "--music-out") {
      // Shared by the three output options. An empty value must be refused here, because
      // OutputFileProblem would pass it (its parent is empty).
      if (!value(v) || v.empty()) return Fail(a + " needs a file");
      // The conditional expression on the next line picks the field that receives the path; for
      // example, --audio-out cap.wav sets audio_out.
      if (std::string problem = OutputFileProblem(v); !problem.empty()) return Fail(a + ": " + problem);
      (a == "--screenshot" ? p.screenshot : a == "--audio-out" ? p.audio_out : p.music_out) = v;
    } else if (a == "--soundfont") {
      std::error_code error;
      // Without a value, v stays empty and the message leaves out the quoted name; with a value
      // that is not a regular file, the message names it.
      if (!value(v) || !std::filesystem::is_regular_file(v, error))
        return Fail("--soundfont needs a soundfont file (.sf2)" + (v.empty() ? std::string() : ": '" + v + "' is none"));
      p.soundfont = v;
    } else if (a == "--audio-device") {
      // Only default and fail are accepted. Because the config file's words come first, default on
      // the command line undoes audio-device = fail from the file.
      if (!value(v) || (v != "default" && v != "fail")) return Fail("--audio-device needs default or fail");
      p.audio_fail = v == "fail";
    } else if (a == "--tick-ms") {
      std::size_t ms = 0;
      // Limited to 1 to 60000 ms; the upper bound also makes the cast to uint32_t lossless.
      if (!value(v) || !ParseSize(v, ms) || ms == 0 || ms > 60000) return Fail("--tick-ms needs milliseconds, 1 to 60000");
      p.run.tick_ms = static_cast<std::uint32_t>(ms);
    } else if (a == "--drive") {
      if (!value(v)) return Fail("--drive needs LETTER=DIR");
      // The empty check keeps v[0] from being read on an empty value.
      const char letter = v.empty() ? '\0' : v[0];
      // The value must be a letter followed by '='. The letter is stored as typed, not
      // upper-cased.
      if (v.size() < 2 || v[1] != '=' || !std::isalpha(static_cast<unsigned char>(letter)))
        return Fail("--drive: '" + v + "' is not LETTER=DIR");
      std::error_code error;
      // "D=" (size 2) is accepted with an empty directory, which the help text describes as taking
      // the drive away; a non-empty DIR must be an existing directory.
      if (v.size() > 2 && !std::filesystem::is_directory(v.substr(2), error))
        return Fail("--drive: '" + v.substr(2) + "' is not a directory");
      p.run.drives.emplace_back(letter, v.substr(2));
    } else if (a == "--port") {
      std::string path;
      // When value() fails, number stays 0, so a missing argument and a malformed one share the
      // same message.
      const int number = value(v) ? ParsePortOption(v, path) : 0;
      if (number == 0) return Fail("--port needs COMn=PATH (such as COM1=/dev/ttyUSB0)");
      // A device that is missing or not a character file only warns, and the port is still
      // recorded; for example, an unplugged COM2=/dev/ttyUSB1 warns and is kept.
      if (std::string problem = PortDeviceProblem(path); !problem.empty())
        p.warnings.push_back("--port COM" + std::to_string(number) + ": " + problem +
                             "; the program cannot open the port while that is so");
      p.run.ports.emplace_back(number, path);
    } else if (a == "--peer") {
      if (!value(v) || v.empty()) return Fail("--peer needs HOST:PORT (such as 192.168.1.5:28140)");
      Ipv4Endpoint peer;
      std::string problem;
      // ResolvePeer turns HOST[:PORT] into an address now and fills problem on failure. A name
      // that does not resolve stops the parse, and the resolved endpoint, not the text, is stored.
      if (!ResolvePeer(v, peer, problem)) return Fail("--peer: " + problem);
      p.peers.push_back(peer);
    } else if (a == "--registry") {
      if (!value(v) || v.empty()) return Fail("--registry needs a file");
      if (std::string problem = OutputFileProblem(v); !problem.empty()) return Fail(a + ": " + problem);
      p.run.registry = v;
    } else if (a == "--allow-native") {
      if (!value(v) || v.empty()) return Fail("--allow-native needs a library (a path or a file name)");
      std::error_code error;
      // Only a value containing '/' is checked as a path; a bare name such as libfoo.so is left to
      // the loader's own search.
      if (v.find('/') != std::string::npos && !std::filesystem::is_regular_file(v, error))
        return Fail("--allow-native: '" + v + "' is not a file");
      p.run.allow_native.push_back(v);
    } else if (a == "--render-log") {
      if (!value(v) || v.empty()) return Fail("--render-log needs a file");
      if (std::string problem = OutputFileProblem(v); !problem.empty()) return Fail(a + ": " + problem);
      p.run.render_log = v;
    } else if (a == "--memory-limit") {
      std::size_t mib = 0;
      // The cap of 2^40 MiB keeps mib << 20 at or below 2^60, within a 64-bit size_t; for example,
      // 512 becomes 536870912 bytes.
      if (!value(v) || !ParseSize(v, mib) || mib == 0 || mib > (std::size_t{1} << 40))
        return Fail("--memory-limit needs a number of mebibytes");
      p.run.memory_limit_bytes = mib << 20;
    } else if (!a.empty() && a[0] == '-' && a != "-") {
      return Fail("run: unknown option '" + a + "' (see arbor run --help)");
    } else if (p.run.program.empty()) {
      // The first plain word is the program. A second one is refused rather than passed on, since
      // program arguments must follow --.
      p.run.program = a;
    } else {
      return Fail("run: more than one program given ('" + a + "'); put program arguments after --");
    }
  }
  // Checked after the loop so that options may come before or after the program.
  if (p.run.program.empty()) return Fail("run: no program given (see arbor run --help)");
  // Options that work only without a window are refused unless --headless was given. The message
  // names the first of them in the order below; for example, --ticks 5 --screenshot a.png names
  // --ticks. RunProgram's later fallback to headless comes after this check.
  if (!p.headless &&
      (p.ticks != 0 || !p.input_script.empty() || !p.print_dir.empty() || !p.screenshot.empty() ||
       !p.audio_out.empty() || !p.music_out.empty() || p.realtime))
    return Fail(std::string("run: ") +
                (p.ticks != 0                  ? "--ticks"
                 : !p.input_script.empty()     ? "--input"
                 : !p.print_dir.empty()        ? "--print-dir"
                 : !p.screenshot.empty()       ? "--screenshot"
                 : !p.audio_out.empty()        ? "--audio-out"
                 : !p.music_out.empty()        ? "--music-out"
                                               : "--realtime") +
                " works only with --headless");
  return p;
}

// Walks the words like ParseRun, but knows only -o and --exe. Unlike ParseRun it treats a lone "-"
// as an unknown option. A repeated -o keeps the last file.
Parsed ParseBuild(const std::vector<std::string>& args, std::size_t i) {
  Parsed p;
  p.action = Action::Build;
  for (; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "-h" || a == "--help") {
      p.action = Action::Help;
      p.help_topic = "build";
      return p;
    } else if (a == "-o") {
      // An -o that is the last word has no file name to take.
      if (i + 1 >= args.size()) return Fail("build: -o needs a file name");
      p.build.output = args[++i];
    } else if (a == "--exe") {
      p.build.executable = true;
    } else if (!a.empty() && a[0] == '-') {
      return Fail("build: unknown option '" + a + "' (see arbor build --help)");
    } else if (p.build.source.empty()) {
      p.build.source = a;
    } else {
      return Fail("build: more than one source given ('" + a + "')");
    }
  }
  // Checked in this order, so when neither is given the message is about the source.
  if (p.build.source.empty()) return Fail("build: no source given (see arbor build --help)");
  if (p.build.output.empty()) return Fail("build: no output given; use -o IMAGE");
  return p;
}

// Like ParseBuild, but -o is optional: without it dump.output stays empty, which the help text
// describes as writing to standard output.
Parsed ParseDump(const std::vector<std::string>& args, std::size_t i) {
  Parsed p;
  p.action = Action::Dump;
  for (; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "-h" || a == "--help") {
      p.action = Action::Help;
      p.help_topic = "dump";
      return p;
    } else if (a == "-o") {
      if (i + 1 >= args.size()) return Fail("dump: -o needs a file name");
      p.dump.output = args[++i];
    } else if (!a.empty() && a[0] == '-') {
      return Fail("dump: unknown option '" + a + "' (see arbor dump --help)");
    } else if (p.dump.program.empty()) {
      p.dump.program = a;
    } else {
      return Fail("dump: more than one program given ('" + a + "')");
    }
  }
  if (p.dump.program.empty()) return Fail("dump: no program given (see arbor dump --help)");
  return p;
}

}  // namespace

Parsed Parse(const std::vector<std::string>& args) {
  Parsed p;
  // An empty list returns the default Parsed: Action::Help with an empty topic, which gives the
  // overview.
  if (args.empty()) return p;
  const std::string& command = args[0];
  if (command == "-h" || command == "--help" || command == "help") {
    // The word after help, -h or --help becomes the topic whatever it is, since HelpText falls
    // back to the overview. Only the instructions topic reads a third word, so help instructions
    // NAME sets help_name.
    p.help_topic = args.size() > 1 ? args[1] : "";
    if (p.help_topic == "instructions" && args.size() > 2) p.help_name = args[2];
    return p;
  }
  // --version is recognised only as the first word.
  if (command == "--version") {
    p.action = Action::Version;
    return p;
  }
  // Each command parser starts at index 1, just past the command word.
  if (command == "run") return ParseRun(args, 1);
  if (command == "build") return ParseBuild(args, 1);
  if (command == "dump") return ParseDump(args, 1);
  // check has no options of its own. The help branch relies on Parsed defaulting to Action::Help;
  // otherwise exactly one argument not starting with '-' is required, so check a b and check --x
  // both fail.
  if (command == "check") {
    Parsed p;
    if (args.size() > 1 && (args[1] == "-h" || args[1] == "--help")) {
      p.help_topic = "check";
      return p;
    }
    if (args.size() != 2 || args[1].empty() || args[1][0] == '-')
      return Fail("check: give one program (see arbor check --help)");
    p.action = Action::Check;
    p.check = args[1];
    return p;
  }
  // Any other first word ends here, including options other than help and version; for example,
  // arbor --headless run fails.
  return Fail("unknown command '" + command + "' (see arbor --help)");
}

// Any topic other than the four commands, the empty one and instructions included, gets the
// overview; main sends instructions to ShowInstructions before it calls this.
std::string HelpText(const std::string& topic) {
  if (topic == "run") return kRunHelp;
  if (topic == "build") return kBuildHelp;
  if (topic == "dump") return kDumpHelp;
  if (topic == "check") return kCheckHelp;
  return kOverview;
}

}  // namespace arbor::cli
