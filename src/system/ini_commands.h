// Settings in INI files: the file, section and key the program has named,
// and the commands that read and write them.
#pragma once

#include <string>

#include "values/text.h"

namespace arbor {

struct IniSettings {
  Text IniFile;  // worked out from the program's name on first use
  bool file_named = false;
  Text IniSection = Text("Main");
  Text IniKey = Text("Config");
  void Reset() { *this = IniSettings{}; }
};

extern IniSettings g_ini;

// Where the INI file is on the host.
struct IniLocation {
  std::string windows;  // the Windows path
  std::string host;     // empty: the name leads nowhere (yet)
  bool exists = false;  // a file is there
  bool in_windows_directory = false;
};

// The current IniFile: the default made when the program has named none.
const Text& CurrentIniFile();
// Where a name leads: a name without a directory is in C:\WINDOWS.
IniLocation LocateIniFile(const Text& name);
// False when there is a file that could not be read (too large, not a file).
bool LoadIniBytes(const IniLocation& where, std::string& bytes);
// Atomically; makes C:\WINDOWS when the file belongs there. Failures are
// silent for the program.
void SaveIniBytes(IniLocation where, const std::string& bytes);

}  // namespace arbor
