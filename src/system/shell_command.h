// Command lines the program runs: another program (a program image runs in
// a new player, a host executable as it is), a document or web address
// opened with the desktop's viewer, or the "cd" and drive forms that only
// change the current directory.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "values/text.h"

namespace arbor {

struct RecipeBook;

struct ShellState {
  // How another player is started for a program image: its binary, and the
  // options that follow the program's path (drives, registry, no window).
  std::string player_binary;
  std::vector<std::string> player_options;
  void Reset() { *this = ShellState{}; }
};

extern ShellState g_shell;

// Runs a command line (in the program's code page). The exit code when
// `wait` (0 without); 0 at once for a blank command; 1 with the file error
// flag set when nothing could be started or the directory not changed.
std::uint32_t RunShellCommand(const Text& command, bool wait);

// What the desktop shell does to open a file (UTF-8 Windows path, or a web
// address) with its parameters: a program runs, anything else opens with
// the desktop's viewer (folders too). Never waits; false when nothing
// started. The file error flag is left alone.
bool OpenWithShell(const std::string& file, const std::string& parameters);

// The arguments after the program's name, split as Windows programs split
// them: blanks separate outside quotation marks; 2n backslashes before a
// quotation mark give n and the mark groups, 2n+1 give n and a mark; "" in
// a quoted part is a mark.
std::vector<std::string> SplitCommandArguments(std::string_view line);

// The program's name as CreateProcess reads it: quoted, or each run of
// the line up to a blank in turn (so "C:\My Games\x.exe a" can name
// "C:\My Games\x.exe"). Each candidate with the rest of the line after it.
struct ProgramCandidate {
  std::string name;
  std::string rest;
};
std::vector<ProgramCandidate> ProgramCandidates(std::string_view line);

void RegisterShellRecipes(RecipeBook& book);

}  // namespace arbor
