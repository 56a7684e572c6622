/*
 * Maps a program's port name to a host device path. ConfigurePorts fills g_port_paths from the
 * user's list of numbered devices. PortHostPath takes a name already passed through
 * NormalisePortName and uses ComPortNumber to tell COM ports from ordinary paths. A COM port gets
 * the user's device first, then, outside the sandbox, a /dev/ttyS device. Any other name goes
 * through ResolvePath and must exist.
 */
#include "comm/port_names.h"

#include <filesystem>

#include "system/paths.h"
#include "system/sandbox.h"

namespace arbor {

PortPaths g_port_paths;

namespace {

// Far beyond any machine's ports; keeps the number well inside an int.
constexpr int kMaxComNumber = 9999;

}  // namespace

// Each pair is stored in turn, so a later pair for the same number overwrites an earlier one. When
// std::filesystem::absolute reports an error, the path is kept exactly as given.
void ConfigurePorts(const std::vector<std::pair<int, std::string>>& ports) {
  for (const auto& [number, path] : ports) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    g_port_paths.devices[number] = error ? path : absolute.string();
  }
}

// Example: " com 3 " is upper-cased, trimmed and stripped of inner spaces to "COM3", and "COM 12"
// becomes "COM12".
Text NormalisePortName(const Text& name) {
  Text upper = name;
  upper.UpperCase();
  upper.TrimLeft();
  upper.TrimRight();
  Text out;
  for (char c : upper.View())
    if (c != ' ') out += c;
  return out;
}

// Example: "\\.\COM12" loses its device prefix, then "COM", leaving "12", which gives 12. "COM",
// "COM012" and "COM1A" all give 0. Allowing at most four digits keeps the number within 9999.
int ComPortNumber(std::string_view name) {
  if (name.starts_with("\\\\.\\")) name.remove_prefix(4);
  if (!name.starts_with("COM")) return 0;
  name.remove_prefix(3);
  if (name.empty() || name.size() > 4 || name[0] == '0') return 0;
  int number = 0;
  for (char c : name) {
    if (c < '0' || c > '9') return 0;
    number = number * 10 + (c - '0');
  }
  return number <= kMaxComNumber ? number : 0;
}

bool PortHostPath(const Text& name, std::string& host) {
  if (const int number = ComPortNumber(name.View())) {
    if (auto given = g_port_paths.devices.find(number); given != g_port_paths.devices.end()) {
      host = given->second;
      return true;
    }
    // An untrusted program reaches only the devices the user gave it.
    if (g_sandbox.on) return false;
    // The device number counts from zero, so COM1 opens /dev/ttyS0.
    host = "/dev/ttyS" + std::to_string(number - 1);
    return true;
  }
  bool exists = false;
  // Only a name that ResolvePath maps and that exists on the host succeeds.
  return ResolvePath(name.ToUtf8(), host, exists) && exists;
}

}  // namespace arbor
