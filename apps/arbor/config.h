// Default options of arbor run from the user's configuration file,
// $XDG_CONFIG_HOME/arbor/arbor.conf (~/.config/arbor/arbor.conf): one
// "name = value" a line, '#' starting a comment. A name is one of run's
// options without its dashes; switches take true or false. The command line
// comes after them, so it wins.
#pragma once

#include <string>
#include <vector>

namespace arbor::cli {

struct RunDefaults {
  std::string path;                   // the file read, empty when there is none
  std::vector<std::string> args;      // as options: "--language", "cs", ...
  std::vector<std::string> warnings;  // "PATH:LINE: ..." for lines not taken
};

RunDefaults ReadRunDefaults();

// The same from a file's text (for tests and for ReadRunDefaults).
RunDefaults ParseRunDefaults(const std::string& path, const std::string& text);

}  // namespace arbor::cli
