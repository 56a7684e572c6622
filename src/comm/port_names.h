// Which device a port name opens. "COM3" and "\\.\COM3" are the third serial
// port: the device the user gave for it (arbor run --port COM3=PATH), else
// /dev/ttyS2. Any other name is a Windows path, mapped as files are.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "values/text.h"

namespace arbor {

struct PortPaths {
  std::map<int, std::string> devices;  // COMn -> host path, from --port
  void Reset() { devices.clear(); }
};

extern PortPaths g_port_paths;

// The devices given for COMn (a later entry for the same n wins). A relative
// path is taken from the working directory.
void ConfigurePorts(const std::vector<std::pair<int, std::string>>& ports);

// The name in upper case, trimmed, with every space inside it removed.
Text NormalisePortName(const Text& name);

// n for "COMn" or "\\.\COMn" (n from 1, no leading zero); 0 for any other
// name.
int ComPortNumber(std::string_view name);

// The host path of a normalised name; false when it names nothing that
// could open (a path that does not exist, a drive that is not there, or,
// for a sandboxed program, a COM port the user did not give).
bool PortHostPath(const Text& name, std::string& host);

}  // namespace arbor
