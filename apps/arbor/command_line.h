// Parsing of the arbor command line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/net/net_address.h"
#include "source_commands.h"
#include "startup/startup.h"

namespace arbor::cli {

enum class Action { Help, Version, Run, Build, Dump, Check, Error };

struct Parsed {
  Action action = Action::Help;
  std::string help_topic;  // "" for the overview, or a subcommand, or "instructions"
  std::string help_name;   // help instructions NAME
  std::string error;       // for Action::Error
  std::vector<std::string> warnings;  // shown before the command runs
  StartOptions run;
  BuildOptions build;
  DumpOptions dump;
  bool headless = false;
  bool realtime = false;
  bool compile_warnings = false;  // --warnings: what the compiler leaves out, before the run
  std::string check;        // arbor check PROGRAM    // --realtime: the clock's ticks also with --ticks or --input
  std::uint64_t ticks = 0;  // 0: no limit
  std::string input_script;  // --input
  std::string print_dir;     // --print-dir
  std::string screenshot;    // --screenshot
  std::string audio_out;     // --audio-out
  std::string music_out;     // --music-out
  std::string soundfont;     // --soundfont
  bool audio_fail = false;   // --audio-device fail
  std::string cd_dir;        // --cd
  std::vector<Ipv4Endpoint> peers;  // --peer, resolved
};

Parsed Parse(const std::vector<std::string>& args);

std::string HelpText(const std::string& topic);

}  // namespace arbor::cli
