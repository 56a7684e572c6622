// Windows paths on the host's file system. Programs name files the Windows
// way: drive letters, '\' (or '/') between names, any case. Each drive letter
// maps to a host directory; by default C: is a directory of the program's own
// under $XDG_DATA_HOME/arbor/ (made when first used) and Z: is the host's
// root. An existing file is found whatever the case of each name (an exact
// match first, then a case-insensitive one); a new one is made with the case
// the program gave. Every path the program reads back (the current
// directory, a dialog's answer) is a Windows path on the drive whose
// directory holds it. All texts here are UTF-8; the code page conversion
// happens at the caller.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace arbor {

inline constexpr int kDriveCount = 26;

struct PathState {
  // The host directory of each drive (absolute, without a trailing '/'
  // except for the root itself); empty: no such drive.
  std::array<std::string, kDriveCount> roots;
  bool default_c = true;  // C: is the per-program directory
  std::string c_root;     // that directory, once worked out
  // The current directory: a drive (0 until first needed, then taken from
  // the working directory the player started in) and the names below its root.
  char current_drive = 0;
  std::vector<std::string> current;

  void Reset();
};

extern PathState g_paths;

// A Windows path taken apart.
struct WindowsPath {
  char drive = 0;                  // 'A'..'Z'
  std::vector<std::string> parts;  // below the drive's root, normalised
};

enum class PathKind {
  Plain,          // a path to a file or directory
  LastWildcards,  // the last name may hold '*' and '?' (a search mask)
};

// Takes a path apart against a current drive and directory: '\' and '/'
// separate; "C:x" is relative to C:'s current directory (the current one on
// the current drive, else its root); "\x" is on the current drive; "." is
// dropped, ".." goes up but never above the root; trailing dots and spaces of
// a name go (as on Windows). False for an empty path, a network path, a
// character that names may not hold, or a colon that is not a drive's.
bool ParseWindowsPath(std::string_view path, char current_drive, const std::vector<std::string>& current,
                      WindowsPath& out, PathKind kind = PathKind::Plain);

// "C:\a\b"; a drive's root is "C:\".
std::string FormatWindowsPath(const WindowsPath& path);

// Maps drive letters to host directories (--drive C=DIR): a relative DIR
// is taken from the working directory; an empty DIR removes the drive.
// Letters other than A..Z are ignored.
void ConfigureDrives(const std::vector<std::pair<char, std::string>>& drives);

// The host directory of a drive; empty when there is none. `create` makes
// the default C: directory when it does not exist yet.
std::string DriveRoot(char drive, bool create);
// Whether a drive is mapped to an existing directory.
bool DrivePresent(char drive);

// The host path of a Windows path, each existing name found whatever its
// case; `exists` tells whether the whole path was found; `found` (if given)
// gets the path with the names as they are on the disk. False when the drive
// does not exist.
bool ToHostPath(const WindowsPath& path, std::string& host, bool& exists, WindowsPath* found = nullptr);
// Parse and map in one step, against the current directory; `windows` gets
// the path as the program gave it.
bool ResolvePath(std::string_view path, std::string& host, bool& exists, PathKind kind = PathKind::Plain);
bool ResolvePath(std::string_view path, WindowsPath& windows, std::string& host, bool& exists,
                 PathKind kind = PathKind::Plain);

// The Windows path of an absolute host path: on the drive whose directory
// holds it (the deepest such directory). False when no drive holds it.
bool WindowsPathOfHost(const std::string& host, WindowsPath& out);

// The current directory (worked out from the working directory on first use).
WindowsPath CurrentDirectory();
std::string CurrentHostDirectory();  // empty when its drive is gone
void SetCurrentDirectory(const WindowsPath& path);

// Case-insensitive comparison of names, by Unicode simple case folding;
// bytes that are not UTF-8 compare only with themselves.
bool SameNameIgnoringCase(std::string_view a, std::string_view b);

// The order of names in a listing: case ignored, then byte order.
bool NameOrderLess(const std::string& a, const std::string& b);

// A search mask against a name: '*' any run of characters, '?' any one
// character, case ignored; "x.*" also takes "x", "x." only names without a
// dot, and "*.*" everything.
bool MaskMatches(std::string_view mask, std::string_view name);

// Makes a host directory and its missing parents. False when the last one
// cannot be made (`made_last` tells whether it was made now or existed).
bool MakeDirectories(const std::string& host, bool& made_last);

}  // namespace arbor
