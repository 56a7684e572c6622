#include "system/paths.h"

#include <unicode/uchar.h>

#include <algorithm>

#include "startup/runtime.h"
#include "system/host_files.h"
#include "system/sandbox.h"

namespace arbor {

PathState g_paths;

namespace {

constexpr int DriveIndex(char drive) { return drive - 'A'; }

char UpperDrive(char c) {
  if (c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
  if (c >= 'A' && c <= 'Z') return c;
  return 0;
}

// Code points of a name, each simply case-folded. Bytes that are not part of
// a well-formed UTF-8 sequence become U+DC80..U+DCFF, which no valid
// character folds to, so they match only themselves.
std::u32string FoldedCodePoints(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    int extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
    char32_t c = 0;
    bool ok = extra >= 0 && i + static_cast<std::size_t>(extra) < s.size();
    if (ok) {
      c = extra == 0 ? b : (b & (0x3F >> extra));
      for (int k = 1; k <= extra && ok; ++k) {
        const auto n = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
        ok = (n >> 6) == 2;
        c = (c << 6) | (n & 0x3F);
      }
      // Overlong forms, surrogates and values past Unicode are not characters.
      static constexpr char32_t kMin[4] = {0, 0x80, 0x800, 0x10000};
      if (ok && (c < kMin[extra] || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF)) ok = false;
    }
    if (!ok) {
      out.push_back(0xDC00 + b);
      ++i;
      continue;
    }
    if (c < 0x80)  // ASCII folds without ICU
      out.push_back(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    else
      out.push_back(static_cast<char32_t>(u_foldCase(static_cast<UChar32>(c), U_FOLD_CASE_DEFAULT)));
    i += static_cast<std::size_t>(extra) + 1;
  }
  return out;
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Characters a Windows name may not hold ('*' and '?' may be let through
// for search masks).
bool BadNameChar(char c, bool wildcards) {
  const auto u = static_cast<unsigned char>(c);
  if (u < 32) return true;
  switch (c) {
    case '<': case '>': case '"': case '|': case ':': return true;
    case '*': case '?': return !wildcards;
    default: return false;
  }
}

std::string Join(const std::string& dir, std::string_view name) {
  std::string out = dir;
  if (out.empty() || out.back() != '/') out += '/';
  out.append(name);
  return out;
}

// The file name of the program without its extension: the per-program
// directory's name.
std::string ProgramName() {
  std::string path = HasRuntime() ? CurrentRuntime().startup.ProgramPath : std::string();
  const std::size_t slash = path.find_last_of('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.find_last_of('.');
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  if (name.empty() || name == "." || name == "..") name = "program";
  return name;
}

std::string DefaultCRoot() {
  std::string base = hostfs::Environment("XDG_DATA_HOME");
  if (base.empty() || base[0] != '/') {
    const std::string home = hostfs::Environment("HOME");
    if (home.empty() || home[0] != '/') return {};
    base = Join(home, ".local/share");
  }
  return Join(Join(Join(base, "arbor"), ProgramName()), "drive_c");
}

// The root a drive maps to without making anything.
std::string RootOf(char drive) {
  const int index = DriveIndex(drive);
  if (index < 0 || index >= kDriveCount) return {};
  if (drive == 'C' && g_paths.default_c) {
    if (g_paths.c_root.empty()) {
      g_paths.c_root = DefaultCRoot();
      const std::string real = hostfs::RealPath(g_paths.c_root);
      if (!real.empty()) g_paths.c_root = real;
    }
    return g_paths.c_root;
  }
  return g_paths.roots[static_cast<std::size_t>(index)];
}

// An absolute, lexically clean host path ('.' and '..' resolved, no double
// slashes), for directories that do not exist yet.
std::string CleanHostPath(const std::string& path) {
  std::vector<std::string> parts;
  std::size_t i = 0;
  while (i <= path.size()) {
    std::size_t end = path.find('/', i);
    if (end == std::string::npos) end = path.size();
    std::string part = path.substr(i, end - i);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(std::move(part));
    }
    i = end + 1;
  }
  std::string out;
  for (const std::string& p : parts) out += "/" + p;
  return out.empty() ? "/" : out;
}

void EnsureCurrent() {
  if (g_paths.current_drive != 0) return;
  WindowsPath here;
  const std::string cwd = hostfs::WorkingDirectory();
  // A sandboxed program starts on C: whatever other drives hold the
  // working directory.
  if (!cwd.empty() && WindowsPathOfHost(cwd, here) && (!g_sandbox.on || here.drive == 'C')) {
    g_paths.current_drive = here.drive;
    g_paths.current = std::move(here.parts);
    return;
  }
  // Started outside every drive: the root of C:, else of the first drive.
  g_paths.current.clear();
  g_paths.current_drive = 'C';
  if (g_sandbox.on || !RootOf('C').empty()) return;
  for (char d = 'A'; d <= 'Z'; ++d) {
    if (!RootOf(d).empty()) {
      g_paths.current_drive = d;
      return;
    }
  }
}

bool HostPathInside(const std::string& path, const std::string& root) {
  return root == "/" || path == root ||
         (path.size() > root.size() && path.compare(0, root.size(), root) == 0 && path[root.size()] == '/');
}

// Whether the names below a drive's root lead, as the file system follows
// them, to a place inside the root: each symbolic link on the way must end
// inside it. Past the first name that does not exist nothing can lead out;
// a link that leads nowhere is refused, as what it would make is its
// target's business.
bool StaysInsideDrive(const std::string& root, const std::string& host) {
  const std::string real_root = hostfs::RealPath(root);
  if (real_root.empty() || host.size() <= root.size()) return true;
  std::string current = real_root;
  std::size_t i = root.size();  // the names start past the root, '/' or not
  while (i < host.size()) {
    std::size_t end = host.find('/', i);
    if (end == std::string::npos) end = host.size();
    const std::string name = host.substr(i, end - i);
    i = end + 1;
    if (name.empty()) continue;
    const std::string next = Join(current, name);
    if (!hostfs::IsSymbolicLink(next)) {
      if (!hostfs::Exists(next)) return true;
      current = next;
      continue;
    }
    const std::string target = hostfs::RealPath(next);
    if (target.empty() || !HostPathInside(target, real_root)) return false;
    current = target;
  }
  return true;
}

}  // namespace

void PathState::Reset() {
  for (std::string& root : roots) root.clear();
  roots[static_cast<std::size_t>(DriveIndex('Z'))].assign(1, '/');
  default_c = true;
  c_root.clear();
  current_drive = 0;
  current.clear();
}

bool ParseWindowsPath(std::string_view path, char current_drive, const std::vector<std::string>& current,
                      WindowsPath& out, PathKind kind) {
  out = WindowsPath{};
  if (path.empty()) return false;
  // "\\?\C:\..." is the long form of "C:\..."; other "\\" paths are network
  // shares and devices, which have no place here.
  if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
    if (path.size() >= 4 && path[2] == '?' && IsSeparator(path[3])) {
      path.remove_prefix(4);
      if (path.size() < 3 || !UpperDrive(path[0]) || path[1] != ':' || !IsSeparator(path[2])) return false;
    } else {
      return false;
    }
  }
  std::string_view rest = path;
  char drive = current_drive;
  bool from_root = false;
  if (rest.size() >= 2 && rest[1] == ':') {
    drive = UpperDrive(rest[0]);
    if (!drive) return false;
    rest.remove_prefix(2);
  }
  if (!rest.empty() && IsSeparator(rest[0])) from_root = true;
  if (!drive) return false;
  out.drive = drive;
  if (!from_root && drive == current_drive) out.parts = current;

  // Split first, so the last name can be told apart.
  std::vector<std::string_view> names;
  std::size_t i = 0;
  while (i <= rest.size()) {
    std::size_t end = i;
    while (end < rest.size() && !IsSeparator(rest[end])) ++end;
    if (end > i) names.push_back(rest.substr(i, end - i));
    i = end + 1;
  }
  for (std::size_t n = 0; n < names.size(); ++n) {
    std::string_view name = names[n];
    if (name == ".") continue;
    if (name == "..") {
      if (!out.parts.empty()) out.parts.pop_back();
      continue;
    }
    const bool wildcards = kind == PathKind::LastWildcards && n + 1 == names.size();
    for (char c : name)
      if (BadNameChar(c, wildcards)) return false;
    while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.remove_suffix(1);
    if (name.empty()) continue;
    out.parts.emplace_back(name);
  }
  return true;
}

std::string FormatWindowsPath(const WindowsPath& path) {
  std::string out;
  out += path.drive ? path.drive : 'C';
  out += ":\\";
  for (std::size_t i = 0; i < path.parts.size(); ++i) {
    if (i > 0) out += '\\';
    out += path.parts[i];
  }
  return out;
}

void ConfigureDrives(const std::vector<std::pair<char, std::string>>& drives) {
  for (const auto& [letter, dir] : drives) {
    const char drive = UpperDrive(letter);
    if (!drive) continue;
    std::string root;
    if (!dir.empty()) {
      root = dir[0] == '/' ? dir : Join(hostfs::WorkingDirectory(), dir);
      const std::string real = hostfs::RealPath(root);
      root = real.empty() ? CleanHostPath(root) : real;
    }
    g_paths.roots[static_cast<std::size_t>(DriveIndex(drive))] = root;
    if (drive == 'C') g_paths.default_c = false;
  }
  g_paths.current_drive = 0;  // seen anew through the new drives
  g_paths.current.clear();
}

std::string DriveRoot(char drive, bool create) {
  drive = UpperDrive(drive);
  if (!drive) return {};
  std::string root = RootOf(drive);
  if (create && !root.empty() && drive == 'C' && g_paths.default_c) {
    bool made = false;
    MakeDirectories(root, made);
  }
  return root;
}

bool DrivePresent(char drive) {
  drive = UpperDrive(drive);
  if (!drive) return false;
  const std::string root = RootOf(drive);
  if (root.empty()) return false;
  if (drive == 'C' && g_paths.default_c) return true;  // made when first used
  hostfs::FileInfo info;
  return hostfs::Stat(root, info) && info.directory;
}

bool ToHostPath(const WindowsPath& path, std::string& host, bool& exists, WindowsPath* found_path) {
  host = DriveRoot(path.drive, true);
  exists = !host.empty();
  if (found_path) *found_path = WindowsPath{path.drive, {}};
  if (host.empty()) return false;
  std::vector<std::string> names;
  for (const std::string& part : path.parts) {
    if (!exists) {
      host = Join(host, part);
      if (found_path) found_path->parts.push_back(part);
      continue;
    }
    const std::string exact = Join(host, part);
    if (hostfs::Exists(exact)) {
      host = exact;
      if (found_path) found_path->parts.push_back(part);
      continue;
    }
    // One listing, the first fitting name in byte order, so the same
    // directory always gives the same answer.
    const std::u32string wanted = FoldedCodePoints(part);
    const std::string* found = nullptr;
    if (hostfs::ListDirectory(host, names)) {
      std::sort(names.begin(), names.end());
      for (const std::string& name : names) {
        if (FoldedCodePoints(name) == wanted) {
          found = &name;
          break;
        }
      }
    }
    if (found) {
      host = Join(host, *found);
      if (found_path) found_path->parts.push_back(*found);
    } else {
      exists = false;
      host = exact;
      if (found_path) found_path->parts.push_back(part);
    }
  }
  if (g_sandbox.on && !StaysInsideDrive(DriveRoot(path.drive, false), host)) return false;
  return true;
}

bool ResolvePath(std::string_view path, WindowsPath& windows, std::string& host, bool& exists, PathKind kind) {
  EnsureCurrent();
  if (!ParseWindowsPath(path, g_paths.current_drive, g_paths.current, windows, kind)) return false;
  return ToHostPath(windows, host, exists);
}

bool ResolvePath(std::string_view path, std::string& host, bool& exists, PathKind kind) {
  WindowsPath windows;
  return ResolvePath(path, windows, host, exists, kind);
}

bool WindowsPathOfHost(const std::string& host, WindowsPath& out) {
  if (host.empty() || host[0] != '/') return false;
  char best = 0;
  std::size_t best_length = 0;
  for (char d = 'A'; d <= 'Z'; ++d) {
    const std::string root = RootOf(d);
    if (root.empty()) continue;
    const bool holds = HostPathInside(host, root);
    // The deepest directory wins; between equals, the first letter.
    if (holds && (best == 0 || root.size() > best_length)) {
      best = d;
      best_length = root.size();
    }
  }
  if (!best) return false;
  out = WindowsPath{};
  out.drive = best;
  std::size_t i = best_length;
  while (i < host.size()) {
    while (i < host.size() && host[i] == '/') ++i;
    std::size_t end = host.find('/', i);
    if (end == std::string::npos) end = host.size();
    if (end > i) {
      std::string name = host.substr(i, end - i);
      if (name == "..") {
        if (!out.parts.empty()) out.parts.pop_back();
      } else if (name != ".") {
        out.parts.push_back(std::move(name));
      }
    }
    i = end;
  }
  return true;
}

WindowsPath CurrentDirectory() {
  EnsureCurrent();
  WindowsPath path;
  path.drive = g_paths.current_drive;
  path.parts = g_paths.current;
  return path;
}

std::string CurrentHostDirectory() {
  std::string host;
  bool exists = false;
  if (!ToHostPath(CurrentDirectory(), host, exists)) return {};
  return host;
}

void SetCurrentDirectory(const WindowsPath& path) {
  g_paths.current_drive = path.drive;
  g_paths.current = path.parts;
}

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  if (a == b) return true;
  return FoldedCodePoints(a) == FoldedCodePoints(b);
}

bool NameOrderLess(const std::string& a, const std::string& b) {
  const std::u32string fa = FoldedCodePoints(a), fb = FoldedCodePoints(b);
  return fa != fb ? fa < fb : a < b;
}

namespace {

// '*' and '?' over folded code points, with the classic backtracking over
// the last star: linear for the usual masks, never worse than their product.
bool Glob(const std::u32string& mask, const std::u32string& name) {
  std::size_t m = 0, n = 0, star = std::u32string::npos, resume = 0;
  while (n < name.size()) {
    if (m < mask.size() && (mask[m] == U'?' || mask[m] == name[n])) {
      ++m;
      ++n;
    } else if (m < mask.size() && mask[m] == U'*') {
      star = m++;
      resume = n;
    } else if (star != std::u32string::npos) {
      m = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == U'*') ++m;
  return m == mask.size();
}

}  // namespace

bool MaskMatches(std::string_view mask, std::string_view name) {
  const std::u32string folded_name = FoldedCodePoints(name);
  if (mask == "*.*" || mask == "*") return true;
  const std::u32string folded_mask = FoldedCodePoints(mask);
  if (Glob(folded_mask, folded_name)) return true;
  // "x.*" also takes "x" (a name without an extension).
  if (folded_mask.size() >= 2 && folded_mask.ends_with(U".*") &&
      Glob(folded_mask.substr(0, folded_mask.size() - 2), folded_name))
    return true;
  // "x." takes only names without a dot.
  if (folded_mask.size() >= 2 && folded_mask.back() == U'.' && name.find('.') == std::string_view::npos &&
      Glob(folded_mask.substr(0, folded_mask.size() - 1), folded_name))
    return true;
  return false;
}

bool MakeDirectories(const std::string& host, bool& made_last) {
  made_last = false;
  if (host.empty() || host[0] != '/') return false;
  hostfs::FileInfo info;
  if (hostfs::Stat(host, info)) return info.directory;
  std::size_t i = 1;
  for (;;) {
    const std::size_t end = host.find('/', i);
    const std::string prefix = host.substr(0, end);
    const bool last = end == std::string::npos;
    if (!prefix.empty() && prefix.back() != '/' && !hostfs::Stat(prefix, info)) {
      if (!hostfs::MakeDirectory(prefix)) return false;
      if (last) made_last = true;
    } else if (last) {
      return info.directory;
    }
    if (last) return true;
    i = end + 1;
  }
}

}  // namespace arbor
