// Where the program's INI file is and how its bytes come and go.
#include <string>
#include <string_view>

#include "startup/runtime.h"
#include "system/host_files.h"
#include "system/ini_commands.h"
#include "system/paths.h"

namespace arbor {
namespace {

constexpr std::string_view kWindowsDirectory = "C:\\WINDOWS";

// Larger files are neither read nor rewritten, so one is never cut short.
constexpr std::size_t kIniSizeLimit = std::size_t{16} << 20;

// The program file's name without its extension, its first letter in upper
// case.
std::string ProgramBaseName() {
  const std::string path = HasRuntime() ? CurrentRuntime().startup.ProgramPath : std::string();
  const std::size_t slash = path.find_last_of('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.find_last_of('.');
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  if (name.empty()) name = "Program";
  if (name[0] >= 'a' && name[0] <= 'z') name[0] = static_cast<char>(name[0] - 'a' + 'A');
  return name;
}

Text DefaultIniFile() {
  std::string path = FormatWindowsPath(CurrentDirectory());
  if (path.empty() || path.back() != '\\') path += '\\';
  return Text::FromUtf8(path + ProgramBaseName() + ".ini");
}

bool HasDirectory(std::string_view name) { return name.find_first_of("\\/:") != std::string_view::npos; }

}  // namespace

const Text& CurrentIniFile() {
  if (!g_ini.file_named) {
    g_ini.IniFile = DefaultIniFile();
    g_ini.file_named = true;
  }
  return g_ini.IniFile;
}

IniLocation LocateIniFile(const Text& name) {
  IniLocation where;
  Text trimmed = name;
  trimmed.TrimLeft();
  trimmed.TrimRight();
  if (trimmed.IsEmpty()) return where;
  std::string path = trimmed.ToUtf8();
  if (!HasDirectory(path)) {
    path = std::string(kWindowsDirectory) + "\\" + path;
    where.in_windows_directory = true;
  }
  where.windows = path;
  if (!ResolvePath(path, where.host, where.exists)) where.host.clear();
  return where;
}

bool LoadIniBytes(const IniLocation& where, std::string& bytes) {
  bytes.clear();
  if (where.host.empty()) return false;
  if (!where.exists) return true;
  return hostfs::ReadWholeFile(where.host, bytes, kIniSizeLimit);
}

namespace {

// C: and its WINDOWS directory are made when first needed, and the file's
// place found again inside them.
bool MakeWindowsDirectory(IniLocation& where) {
  std::string directory;
  bool exists = false, made = false;
  if (DriveRoot('C', true).empty() || !ResolvePath(kWindowsDirectory, directory, exists)) return false;
  if (!exists && !MakeDirectories(directory, made)) return false;
  return ResolvePath(where.windows, where.host, where.exists);
}

}  // namespace

void SaveIniBytes(IniLocation where, const std::string& bytes) {
  if (bytes.size() > kIniSizeLimit) return;
  if (where.in_windows_directory && !where.exists && !MakeWindowsDirectory(where)) return;
  if (!where.host.empty()) hostfs::WriteFileAtomically(where.host, bytes);
}

}  // namespace arbor
