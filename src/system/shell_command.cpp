/*
 * Runs the program's command lines the way the Windows command interpreter would. RunShellCommand
 * tries the following forms in order: a program, a bare drive, a cd form, then a document or web
 * address. A program line is split into candidate names by ProgramCandidates, each of which is
 * looked up beside the program, in the current directory, in the system directories and then in
 * the host PATH. KindOfFile sorts a found file into a program image, which is run by starting
 * g_shell's player binary, or a host executable, which is run directly. Launch is the one place
 * processes start, and it refuses all of them in the sandbox.
 */
#include "system/shell_command.h"

#include <array>
#include <cstdlib>

#include "compiler/recipes.h"
#include "host/host.h"
#include "interp/run.h"
#include "interp/waits.h"
#include "startup/image_container.h"
#include "startup/runtime.h"
#include "startup/startup.h"
#include "system/files.h"
#include "system/host_files.h"
#include "system/mapped_file.h"
#include "system/paths.h"
#include "system/sandbox.h"

namespace arbor {

ShellState g_shell;

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Strips every byte up to a space, so newlines and control characters go too, while IsBlank counts
// only space and tab.
std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
  return s;
}

// Lowers ASCII letters only; bytes outside ASCII must match exactly.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

// The last name of a Windows path.
std::string_view LastName(std::string_view path) {
  // ':' counts as a separator, so "C:x.exe" gives "x.exe".
  const std::size_t cut = path.find_last_of("\\/:");
  return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

std::string_view Extension(std::string_view path) {
  const std::string_view name = LastName(path);
  const std::size_t dot = name.find_last_of('.');
  // The dot is looked for in the last name only, so "a.b\c" has no extension, and neither does
  // "x.", which yields an empty one.
  return dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
}

// ---- Finding the program ----

bool ExistingFile(const std::string& windows_path, std::string& host, bool or_folder = false) {
  bool exists = false;
  hostfs::FileInfo info;
  // Fails when the path does not resolve, does not exist, or names something other than a regular
  // file (or a directory, when or_folder is set).
  return ResolvePath(windows_path, host, exists) && exists && hostfs::Stat(host, info) &&
         (info.regular || (or_folder && info.directory));
}

// Where Windows looks for a program named without a directory: beside the
// program, in the current directory, then in the system's directories.
std::vector<std::string> SearchDirectories() {
  std::vector<std::string> dirs;
  const std::string& own = CurrentRuntime().startup.ProgramPath;
  const std::size_t slash = own.find_last_of('/');
  WindowsPath own_dir;
  // The program's own directory is skipped when it has no Windows form; a program at the host root
  // gives "/".
  if (slash != std::string::npos && WindowsPathOfHost(slash == 0 ? "/" : own.substr(0, slash), own_dir))
    dirs.push_back(FormatWindowsPath(own_dir));
  dirs.push_back(FormatWindowsPath(CurrentDirectory()));
  for (const char* d : {"C:\\WINDOWS\\SYSTEM32", "C:\\WINDOWS\\SYSTEM", "C:\\WINDOWS"}) dirs.emplace_back(d);
  return dirs;
}

bool FindNamedFile(const std::string& name, std::string& host) {
  // A name that has a directory or a drive is looked up only where it points.
  if (name.find_first_of("\\/:") != std::string::npos) return ExistingFile(name, host);
  for (std::string dir : SearchDirectories()) {
    // Root directories such as "C:\" already end in a backslash.
    if (dir.back() != '\\') dir += '\\';
    if (ExistingFile(dir + name, host)) return true;
  }
  return false;
}

// The last place Windows looks is its PATH; here that is the host's, which
// holds the host's programs (a bare "sh" or "sort").
bool FindInHostPath(const std::string& name, std::string& host) {
  const char* path = std::getenv("PATH");
  // Windows has no "cd" program: the line is the cd form, whatever a host
  // keeps in its PATH under that name.
  if (!path || name.find_first_of("\\/:") != std::string::npos || EqualIgnoringCase(name, "cd")) return false;
  std::string_view dirs(path);
  while (!dirs.empty()) {
    const std::size_t colon = dirs.find(':');
    const std::string_view dir = dirs.substr(0, colon);
    dirs = colon == std::string_view::npos ? std::string_view() : dirs.substr(colon + 1);
    if (dir.empty() || dir.front() != '/') continue;  // only absolute directories
    hostfs::FileInfo info;
    const std::string candidate = std::string(dir) + "/" + name;
    // At least one execute bit must be set, so plain files in PATH are skipped.
    if (hostfs::Stat(candidate, info) && info.regular && (info.mode & 0111) != 0) {
      host = candidate;
      return true;
    }
  }
  return false;
}

// A name without an extension gets ".exe", as CreateProcess gives it; the
// host's own programs have none, so the name as given comes next.
bool FindProgramFile(const std::string& name, std::string& host) {
  if (name.empty()) return false;
  // For "game", "game.exe" is tried in every directory before "game" is; "game." skips the ".exe"
  // try because of its trailing dot.
  if (Extension(name).empty() && name.back() != '.' && FindNamedFile(name + ".exe", host)) return true;
  return FindNamedFile(name, host) || FindInHostPath(name, host);
}

enum class ProgramKind { None, Image, HostExecutable };

// A program image (an executable carrying one, or a raw image) runs in a
// player; a host executable as it is; anything else is no program.
ProgramKind KindOfFile(const std::string& host) {
  std::array<std::uint8_t, 4> head{};
  const int fd = hostfs::OpenForReading(host);
  if (fd < 0) return ProgramKind::None;
  std::size_t got = 0;
  const bool read = hostfs::ReadAt(fd, head.data(), head.size(), 0, got);
  hostfs::Close(fd);
  // Fewer than two bytes cannot carry any of the markers checked below.
  if (!read || got < 2) return ProgramKind::None;
  const std::string_view magic(reinterpret_cast<const char*>(head.data()), got);
  if (magic.starts_with("ZID") || magic.starts_with("REL")) return ProgramKind::Image;
  // An MZ executable counts only when LocateImage finds an image inside it; otherwise it is no
  // program and is never handed to the host.
  if (magic.starts_with("MZ")) {
    // Mapped: looking for the image touches only the headers, not the file.
    hostfs::MappedFile mapped;
    std::vector<std::uint8_t> bytes;
    std::string reason;
    ImageLocation where;
    // Fails when the file is larger than kMaxProgramFileBytes or cannot be read.
    if (!hostfs::MapWholeInput(host, mapped, bytes, kMaxProgramFileBytes, reason)) return ProgramKind::None;
    // Uses the mapping when there is one, and otherwise the bytes that were read into the vector.
    return LocateImage(mapped.empty() ? Bytes(bytes) : mapped.Bytes(), where, reason) ? ProgramKind::Image
                                                                                      : ProgramKind::None;
  }
  hostfs::FileInfo info;
  const bool executable = hostfs::Stat(host, info) && (info.mode & 0111) != 0;
  // Host executables need an execute bit as well as an ELF or "#!" start.
  if (executable && (magic.starts_with("\x7f" "ELF") || magic.starts_with("#!"))) return ProgramKind::HostExecutable;
  return ProgramKind::None;
}

// ---- Starting ----

std::uint32_t WaitForEnd(Processes& processes, std::uint32_t process) {
  std::uint32_t code = 0;
  Host* host = CurrentHost();
  // Waits in slices of 20, keeping the host window painted between them so the program does not
  // appear hung.
  while (!processes.Wait(process, 20, code))
    if (host) host->KeepPainted();
  return code;
}

Processes& HostProcesses() {
  // Without a host, the static NoProcesses object is used instead of a host's processes.
  static NoProcesses none;
  Host* host = CurrentHost();
  return host ? host->Processes() : none;
}

// Starts argv in the current directory; false when nothing started.
bool Launch(const std::vector<std::string>& argv, bool wait, std::uint32_t& code) {
  // In the sandbox nothing starts, and callers treat that the same as a program that cannot be
  // found.
  if (!MayStartCommandLines()) return false;
  Processes& processes = HostProcesses();
  const std::uint32_t process = processes.Start(argv, CurrentHostDirectory(), !wait);
  // A process number of 0 means the start failed.
  if (process == 0) return false;
  code = wait ? WaitForEnd(processes, process) : 0;
  return true;
}

std::vector<std::string> ProgramArgv(const std::string& host, ProgramKind kind, const std::string& rest) {
  std::vector<std::string> argv;
  const std::vector<std::string> arguments = SplitCommandArguments(rest);
  if (kind == ProgramKind::HostExecutable) {
    argv.push_back(host);
  } else {
    // Without a player binary the argv is empty, which StartProgramLine reports as nothing
    // started.
    if (g_shell.player_binary.empty()) return {};
    argv = {g_shell.player_binary, "run", host};
    argv.insert(argv.end(), g_shell.player_options.begin(), g_shell.player_options.end());
    // One machine, one C: (by default each program has its own).
    const std::string c_root = DriveRoot('C', true);
    // The child player gets this player's C: root, so that both share one C: drive.
    if (!c_root.empty()) argv.insert(argv.end(), {"--drive", "C=" + c_root});
    // "--" ends the player's options, so the program's own arguments are never read as options.
    argv.emplace_back("--");
  }
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return argv;
}

bool StartProgramLine(const std::string& line, bool wait, std::uint32_t& code) {
  // Candidates run from shortest to longest, and the first one that names a file decides; for
  // "C:\My Games\x.exe a", "C:\My" is missed and "C:\My Games\x.exe" runs with " a".
  for (const ProgramCandidate& candidate : ProgramCandidates(line)) {
    std::string host;
    if (!FindProgramFile(candidate.name, host)) continue;
    const ProgramKind kind = KindOfFile(host);
    // A file that exists but is no program ends the search, so RunShellCommand goes on to the
    // other forms, such as opening it as a document.
    if (kind == ProgramKind::None) return false;
    const std::vector<std::string> argv = ProgramArgv(host, kind, candidate.rest);
    return !argv.empty() && Launch(argv, wait, code);
  }
  return false;
}

// ---- The forms that are no program ----

bool IsDriveForm(std::string_view line) { return line.size() == 2 && line[1] == ':'; }

// "cd dir", "cd\dir", "cd..": the directory, unquoted; nothing else is one.
bool CdTarget(std::string_view line, std::string& dir) {
  // "cd" alone has no third character and is not taken as a cd form.
  if (line.size() < 3 || Lower(line[0]) != 'c' || Lower(line[1]) != 'd') return false;
  // "cd.." gives "..", and "cd\dir" gives "\dir".
  if (!IsBlank(line[2]) && line[2] != '.' && line[2] != '\\') return false;
  std::string_view rest = Trimmed(line.substr(2));
  // Only one pair of enclosing quotation marks is removed.
  if (rest.size() >= 2 && rest.front() == '"' && rest.back() == '"') rest = rest.substr(1, rest.size() - 2);
  dir = std::string(rest);
  return true;
}

bool IsWebAddress(std::string_view line) {
  const std::size_t colon = line.find(':');
  // A scheme needs at least two characters, so "C:\x" is not a web address.
  if (colon == std::string_view::npos || colon < 2) return false;  // "C:" is a drive
  for (std::size_t i = 0; i < colon; ++i) {
    const char c = line[i];
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    // The first character must be a letter, and the later ones may also be digits, '+', '-' or
    // '.'.
    if (!letter && (i == 0 || !((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'))) return false;
  }
  return line.substr(colon + 1).starts_with("//") || EqualIgnoringCase(line.substr(0, colon), "mailto");
}

// What the command interpreter would hand to the desktop: a web address, or
// an existing file that is no program.
bool DocumentTarget(const std::string& line, std::string& target, bool or_folder = false) {
  if (IsWebAddress(line)) {
    target = line;
    return true;
  }
  // Files with these extensions are never opened as documents, even when they could not be run.
  static constexpr std::string_view kPrograms[] = {"exe", "com", "bat", "cmd", "pif", "scr", "dll"};
  for (const ProgramCandidate& candidate : ProgramCandidates(line)) {
    const std::string_view extension = Extension(candidate.name);
    bool program = false;
    for (std::string_view p : kPrograms) program = program || EqualIgnoringCase(extension, p);
    // The first candidate that is an existing non-program file (or folder) wins, and target
    // receives its host path.
    if (!program && ExistingFile(candidate.name, target, or_folder)) return true;
  }
  return false;
}

bool OpenDocument(const std::string& line, bool wait, std::uint32_t& code, bool or_folder = false) {
  std::string target;
  if (!DocumentTarget(line, target, or_folder)) return false;
  std::uint32_t opener = 0;
  // The opener goes through Launch, so the sandbox blocks it too.
  if (!Launch({"xdg-open", target}, wait, opener)) return false;
  code = 0;
  // Success requires the opener to exit with 0; when not waiting, Launch leaves it at 0.
  return opener == 0;
}

std::uint32_t Failed() {
  SetFileError();
  return 1;
}

// ---- Recipes ----

Text CommandOperand() {
  Text command;
  NextText(command);
  return command;
}

void RunCommandLine() { RunShellCommand(CommandOperand(), false); }
void RunCommandLineWait() { RunShellCommand(CommandOperand(), true); }
// The number form returns the exit code and so always waits.
double RunCommandLineExitCode() { return RunShellCommand(CommandOperand(), true); }

}  // namespace

std::uint32_t RunShellCommand(const Text& command, bool wait) {
  const std::string line(Trimmed(command.ToUtf8()));
  if (line.empty()) return 0;
  std::uint32_t code = 0;
  // Program lines come first; the cd form is reached only because FindInHostPath never looks up
  // "cd".
  if (StartProgramLine(line, wait, code)) return code;
  // For example, "D:" changes the current drive.
  if (IsDriveForm(line)) return ChangeCurrentDirectory(Text::FromUtf8(line)) ? 0 : Failed();
  std::string dir;
  if (CdTarget(line, dir)) return ChangeCurrentDirectory(Text::FromUtf8(dir)) ? 0 : Failed();
  if (OpenDocument(line, wait, code)) return code;
  return Failed();
}

bool OpenWithShell(const std::string& file, const std::string& parameters) {
  const std::string name(Trimmed(file));
  if (name.empty()) return false;
  // Quoting keeps a path with spaces as one candidate, so "C:\My Games\x.exe" is not cut at the
  // blank.
  const std::string quoted = name.front() == '"' ? name : "\"" + name + "\"";
  std::uint32_t code = 0;
  // A program is tried first; otherwise the file opens as a document, and folders are allowed too.
  return StartProgramLine(quoted + " " + parameters, false, code) || OpenDocument(quoted, false, code, true);
}

std::vector<std::string> SplitCommandArguments(std::string_view line) {
  std::vector<std::string> out;
  const std::size_t n = line.size();
  std::size_t i = 0;
  for (;;) {
    while (i < n && IsBlank(line[i])) ++i;
    if (i >= n) return out;
    std::string item;
    bool quoted = false;
    while (i < n) {
      const char c = line[i];
      if (c == '\\') {
        std::size_t j = i;
        while (j < n && line[j] == '\\') ++j;
        // For example, with three backslashes before a mark, one backslash and a literal mark are
        // added, and the mark does not toggle quoting.
        const std::size_t slashes = j - i;
        const bool before_mark = j < n && line[j] == '"';
        // Backslashes that do not precede a mark stay as they are, so "a\\b" keeps both.
        item.append(before_mark ? slashes / 2 : slashes, '\\');
        i = j;
        if (before_mark && slashes % 2 == 1) {
          item += '"';
          ++i;
        }
      } else if (c == '"') {
        // Inside quotes a doubled mark gives one mark and quoting stays on; "" outside quotes
        // gives an empty argument.
        if (quoted && i + 1 < n && line[i + 1] == '"') {
          item += '"';
          i += 2;
        } else {
          quoted = !quoted;
          ++i;
        }
      } else if (!quoted && IsBlank(c)) {
        break;
      } else {
        item += c;
        ++i;
      }
    }
    out.push_back(std::move(item));
  }
}

std::vector<ProgramCandidate> ProgramCandidates(std::string_view line) {
  line = Trimmed(line);
  if (line.empty()) return {};
  if (line.front() == '"') {
    const std::size_t close = line.find('"', 1);
    // With no closing mark, the whole rest of the line is the name.
    if (close == std::string_view::npos) return {{std::string(line.substr(1)), {}}};
    return {{std::string(line.substr(1, close - 1)), std::string(line.substr(close + 1))}};
  }
  std::vector<ProgramCandidate> out;
  for (std::size_t at = 0;;) {
    const std::size_t blank = line.find_first_of(" \t", at);
    if (blank == std::string_view::npos) {
      out.push_back({std::string(line), {}});
      return out;
    }
    // The rest keeps its leading blanks, which SplitCommandArguments skips.
    out.push_back({std::string(line.substr(0, blank)), std::string(line.substr(blank))});
    // Runs of blanks are skipped, so no candidate ends on an empty word.
    at = line.find_first_not_of(" \t", blank);
    if (at == std::string_view::npos) return out;
  }
}

void RegisterShellRecipes(RecipeBook& book) {
  constexpr Kind T = Kind::Text;
  // The waiting command and the number function share the operand form; only the number function
  // returns the exit code.
  book.Command(582) = {RecipeType::OneOperand, RunCommandLine, {}, T};
  book.Command(583) = {RecipeType::OneOperand, RunCommandLineWait, {}, T};
  book.Function(Kind::Number, 583) = {RecipeType::OneOperand, RunCommandLineExitCode, {}, T};
}

}  // namespace arbor
