// Whole files, directories and drives: create, delete, copy, move, the
// attributes and times, the current directory, the disk figures and the
// file list.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <optional>

#include "compiler/recipes.h"
#include "interp/run.h"
#include "system/files.h"
#include "system/files_internal.h"
#include "system/host_files.h"
#include "system/paths.h"
#include "values/number_convert.h"
#include "values/time_numbers.h"

namespace arbor::files {
namespace {

constexpr std::uint32_t kReadOnly = 1, kHidden = 2, kSystem = 4, kDirectory = 16, kArchive = 32,
                        kTemporary = 256, kCompressed = 2048, kOffline = 4096;
// What the DOSATTRIB attribute keeps (read-only lives in the permission
// bits, except on directories, where taking the write bits away would stop
// files being made in them, which read-only never did).
constexpr std::uint32_t kKeptBits = kHidden | kSystem | kArchive | kTemporary | kOffline;

FileState& F() { return g_files; }

void Fail() { F().ErrorFlag = true; }

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

std::string BaseName(const std::string& host) {
  const std::size_t slash = host.find_last_of('/');
  return slash == std::string::npos ? host : host.substr(slash + 1);
}

// "0x22" as other tools write it; anything else counts as absent.
std::optional<std::uint32_t> ParseDosAttributes(std::string value) {
  while (!value.empty() && value.back() == '\0') value.pop_back();
  if (value.size() < 3 || value.size() > 10 || value[0] != '0' || (value[1] != 'x' && value[1] != 'X'))
    return std::nullopt;
  std::uint32_t bits = 0;
  for (std::size_t i = 2; i < value.size(); ++i) {
    const char c = value[i];
    int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    if (digit < 0) return std::nullopt;
    bits = (bits << 4) | static_cast<std::uint32_t>(digit);
  }
  return bits;
}

struct Attributes {
  std::uint32_t bits = 0;
  hostfs::FileInfo info;
};

std::uint32_t XattrBits(const hostfs::FileInfo& info) {
  return info.directory ? kKeptBits | kReadOnly : kKeptBits;
}

bool ReadAttributes(const std::string& host, Attributes& out) {
  if (!hostfs::Stat(host, out.info)) return false;
  out.bits = out.info.directory ? kDirectory : 0;
  if (!out.info.directory && (out.info.mode & 0222) == 0) out.bits |= kReadOnly;
  std::optional<std::uint32_t> stored;
  if (auto value = hostfs::GetDosAttributes(host)) stored = ParseDosAttributes(*value);
  if (stored) {
    out.bits |= *stored & XattrBits(out.info);
  } else {
    // As the files of a fresh Windows disk: files have the archive bit;
    // names starting with a dot are hidden files on this side.
    if (!out.info.directory) out.bits |= kArchive;
    if (BaseName(host).starts_with('.')) out.bits |= kHidden;
  }
  return true;
}

bool WriteAttributes(const std::string& host, const Attributes& old, std::uint32_t bits) {
  bits &= ~(kDirectory | kCompressed);
  const std::uint32_t kept = XattrBits(old.info);
  const bool store = (bits & kept) != (old.bits & kept);
  auto set_xattr = [&] {
    if (!store) return true;
    char value[16];
    std::snprintf(value, sizeof value, "0x%x", bits & kept);
    return hostfs::SetDosAttributes(host, value);
  };
  if (old.info.directory) return set_xattr();
  const bool was_read_only = old.bits & kReadOnly, read_only = bits & kReadOnly;
  const std::uint32_t mode = old.info.mode;
  // Changing an extended attribute needs write permission, so the write bit
  // goes last when set and comes first when cleared.
  if (read_only && !was_read_only) return set_xattr() && hostfs::SetMode(host, mode & ~0222u);
  if (!read_only && was_read_only) return hostfs::SetMode(host, mode | 0200u) && set_xattr();
  if (read_only && store) {
    if (!hostfs::SetMode(host, mode | 0200u)) return false;
    const bool ok = set_xattr();
    return hostfs::SetMode(host, mode) && ok;
  }
  return set_xattr();
}

// The attribute tests act on the read file.
template <std::uint32_t kBit>
std::uint8_t HasAttribute() {
  CloseFiles();
  std::string host;
  bool exists = false;
  Attributes a;
  if (!HostPathOf(F().ReadName, host, exists) || !exists || !ReadAttributes(host, a)) {
    // A missing file has no attributes (not all of them).
    Fail();
    return 0;
  }
  return (a.bits & kBit) ? 1 : 0;
}

// The attribute commands act on the write file. Setting a bit that is set
// already changes nothing and counts as a failure.
template <std::uint32_t kBit>
void SetAttribute() {
  const bool on = NextBoolean();
  CloseFiles();
  std::string host;
  bool exists = false;
  Attributes a;
  if (!HostPathOf(F().WriteName, host, exists) || !exists || !ReadAttributes(host, a)) return Fail();
  const std::uint32_t bits = on ? a.bits | kBit : a.bits & ~kBit;
  if (bits == a.bits || !WriteAttributes(host, a, bits)) Fail();
}

// ---- Times ----

enum class Which { Creation, Access, Write };

template <Which kWhich>
double FileTime() {
  CloseFiles();
  std::string host;
  bool exists = false;
  hostfs::FileInfo info;
  if (!HostPathOf(F().ReadName, host, exists) || !exists || !hostfs::Stat(host, info)) {
    Fail();
    return 0;
  }
  const std::int64_t ns = kWhich == Which::Creation ? info.creation_ns
                          : kWhich == Which::Access ? info.access_ns
                                                    : info.write_ns;
  const std::int64_t unix_seconds = ns >= 0 ? ns / 1'000'000'000 : -((-ns - 1) / 1'000'000'000) - 1;
  const double seconds = static_cast<double>(ns) * 1e-9 + static_cast<double>(kUnixEpochSeconds);
  return seconds + static_cast<double>(ZoneOffsetAt(unix_seconds));
}

// The operand is a local time; the file keeps universal time.
template <Which kWhich>
void SetFileTime() {
  // Far enough for any file system, near enough that the zone arithmetic
  // below cannot overflow.
  const std::int64_t local = std::min<std::int64_t>(ToFileTime(NextNumber()), INT64_MAX / 2);
  CloseFiles();
  if (!OpenWriteFile()) return;
  F().IdleCount = kIdleCloseTicks;
  if (kWhich == Which::Creation) return Fail();  // the host keeps no settable creation time
  const std::int64_t local_unix = local / kFileTimeTicksPerSecond - kUnixEpochSeconds;
  std::int64_t offset = ZoneOffsetAt(local_unix);
  offset = ZoneOffsetAt(local_unix - offset);
  constexpr std::int64_t kEpochTicks = kUnixEpochSeconds * kFileTimeTicksPerSecond;
  constexpr std::int64_t kLastTicks = INT64_MAX / 100;  // nanoseconds must fit
  std::int64_t universal = local - offset * kFileTimeTicksPerSecond;
  if (universal < 0) universal = 0;
  std::int64_t unix_ticks = universal - kEpochTicks;
  if (unix_ticks > kLastTicks) unix_ticks = kLastTicks;
  const std::int64_t ns = unix_ticks * 100;
  const bool ok = kWhich == Which::Access ? hostfs::SetTimes(F().write_fd, ns, std::nullopt)
                                          : hostfs::SetTimes(F().write_fd, std::nullopt, ns);
  if (!ok) Fail();
}

// ---- Drives and the current directory ----

void CurrentDir(Text& out) { out = Text::FromUtf8(FormatWindowsPath(CurrentDirectory())); }

void SetCurrentDir() {
  if (!ChangeCurrentDirectory(TrimmedTextOperand())) Fail();
}

// Volume labels belong to the host's file systems, not to the program.
void VolumeLabel(Text& out) { out = Text(); }

void SetVolumeLabel() {
  Text label;
  NextText(label);
  Fail();
}

bool CurrentVolume(hostfs::VolumeInfo& info) {
  const std::string dir = CurrentHostDirectory();
  if (dir.empty() || !hostfs::Volume(dir, info)) {
    Fail();
    return false;
  }
  return true;
}

double DiskSize() {
  hostfs::VolumeInfo v;
  return CurrentVolume(v) ? static_cast<double>(v.total_bytes) : 0;
}

double DiskFree() {
  hostfs::VolumeInfo v;
  return CurrentVolume(v) ? static_cast<double>(v.free_bytes) : 0;
}

double VolumeSerial() {
  hostfs::VolumeInfo v;
  return CurrentVolume(v) ? static_cast<double>(v.serial) : 0;
}

double DriveType() {
  hostfs::VolumeInfo v;
  const std::string dir = CurrentHostDirectory();
  if (dir.empty() || !hostfs::Volume(dir, v)) return 1;  // no root directory
  return v.drive_type;
}

// ---- Masks ----

// "dir\mask" split at the last separator (or the drive's colon); the
// directory part keeps its separator.
void SplitMask(const std::string& path, std::string& dir, std::string& mask) {
  std::size_t cut = path.find_last_of("\\/");
  if (cut == std::string::npos && path.size() >= 2 && path[1] == ':') cut = 1;
  if (cut == std::string::npos) {
    dir.clear();
    mask = path;
  } else {
    dir = path.substr(0, cut + 1);
    mask = path.substr(cut + 1);
  }
}

bool MaskIsValid(const std::string& mask) {
  for (char c : mask)
    if (static_cast<unsigned char>(c) < 32 || std::string_view("<>:\"|\\/").find(c) != std::string_view::npos)
      return false;
  return true;
}

// The names in `dir` (a Windows directory, empty for the current one) that
// the mask takes, sorted without regard to case. "." and ".." come first
// below a drive's root, as a directory search lists them there.
bool MatchingNames(const std::string& dir, const std::string& mask, std::vector<std::string>& out) {
  out.clear();
  if (mask.empty() || !MaskIsValid(mask)) return false;
  WindowsPath where;
  std::string host;
  bool exists = false;
  if (!ResolvePath(dir.empty() ? std::string(".") : dir, where, host, exists) || !exists) return false;
  std::vector<std::string> names;
  if (!hostfs::ListDirectory(host, names)) return false;
  std::sort(names.begin(), names.end(), NameOrderLess);
  if (!where.parts.empty()) {
    for (const char* dot : {".", ".."})
      if (MaskMatches(mask, dot)) out.emplace_back(dot);
  }
  for (std::string& name : names)
    if (MaskMatches(mask, name)) out.push_back(std::move(name));
  return true;
}

// ---- Files and directories ----

std::uint8_t PathExists() {
  Text name = TrimmedTextOperand();
  const std::string path = name.ToUtf8();
  auto letter = [&] { return std::isalpha(static_cast<unsigned char>(path[0])) != 0; };
  if (path.size() == 2 && path[1] == ':') return letter() && DrivePresent(path[0]) ? 1 : 0;
  if (path.size() == 3 && path[1] == ':' && IsSeparator(path[2])) {
    hostfs::VolumeInfo v;
    return letter() && DrivePresent(path[0]) && hostfs::Volume(DriveRoot(path[0], true), v) ? 1 : 0;
  }
  if (path.empty()) return 0;
  std::string dir, mask;
  SplitMask(path, dir, mask);
  if (mask.find_first_of("*?") != std::string::npos) {
    std::vector<std::string> names;
    return MatchingNames(dir, mask, names) && !names.empty() ? 1 : 0;
  }
  std::string host;
  bool exists = false;
  return HostPathOf(name, host, exists) && exists ? 1 : 0;
}

bool CreateFileAt(const Text& name) {
  std::string host;
  bool exists = false;
  if (!HostPathOf(name, host, exists)) return false;
  const int fd = hostfs::OpenForWriting(host, true, false, true);
  if (fd < 0) return false;
  return hostfs::Close(fd);
}

std::uint8_t CreateNewFile() {
  Text name = TrimmedTextOperand();
  CloseFiles();
  auto fail = [] {
    Fail();
    return std::uint8_t{0};
  };
  if (name.IsEmpty() || IsSeparator(name.LastChar())) return fail();
  if (CreateFileAt(name)) return 1;
  std::string host;
  bool exists = false;
  hostfs::FileInfo info;
  if (HostPathOf(name, host, exists) && exists && hostfs::Stat(host, info)) {
    if (info.directory) return fail();
    return 1;  // there, though it could not be emptied
  }
  // Perhaps its directory is missing: make it, then try once more.
  const std::string path = name.ToUtf8();
  const std::size_t cut = path.find_last_of("\\/");
  if (cut == std::string::npos || cut == 0) return fail();
  bool made = false;
  if (!HostPathOf(Text::FromUtf8(path.substr(0, cut)), host, exists) || !MakeDirectories(host, made)) return fail();
  return CreateFileAt(name) ? 1 : fail();
}

std::uint8_t CreateDir() {
  Text name = TrimmedTextOperand();
  CloseFiles();
  std::string host;
  bool exists = false, made = false;
  if (!HostPathOf(name, host, exists) || exists || !MakeDirectories(host, made) || !made) {
    Fail();
    return 0;
  }
  return 1;
}

std::uint8_t DeletePath() {
  Text name = TrimmedTextOperand();
  CloseFiles();
  WindowsPath windows;
  std::string host;
  bool exists = false;
  hostfs::FileInfo info;
  // A drive's root is the drive itself, not a directory on it.
  if (name.IsEmpty() || !ResolvePath(name.ToUtf8(), windows, host, exists) || !exists || windows.parts.empty()) {
    Fail();
    return 0;
  }
  // A read-only file is kept, as the write bits say.
  const bool read_only = hostfs::Stat(host, info) && info.regular && (info.mode & 0222) == 0;
  if ((!read_only && hostfs::RemoveFile(host)) || hostfs::RemoveDirectory(host)) return 1;
  Fail();
  return 0;
}

// The read file's and the write file's host paths for copy and move.
bool SourceAndTarget(std::string& from, std::string& to, WindowsPath& target, bool& target_exists) {
  bool exists = false;
  std::string unused;
  WindowsPath source;
  if (F().ReadName.IsEmpty() || !ResolvePath(F().ReadName.ToUtf8(), source, from, exists) || !exists ||
      source.parts.empty())
    return false;
  if (F().WriteName.IsEmpty() || !ResolvePath(F().WriteName.ToUtf8(), target, unused, target_exists)) return false;
  return ToHostPath(target, to, target_exists);
}

std::uint8_t CopyFileTo() {
  CloseFiles();
  F().ReadOffset = F().WriteOffset = 0;
  std::string from, to;
  WindowsPath target;
  bool target_exists = false;
  if (!SourceAndTarget(from, to, target, target_exists) || target_exists || !hostfs::CopyNoReplace(from, to)) {
    Fail();
    return 0;
  }
  return 1;
}

std::uint8_t MoveFileTo() {
  CloseFiles();
  F().ReadOffset = F().WriteOffset = 0;
  std::string from, to;
  WindowsPath target;
  bool target_exists = false;
  bool ok = SourceAndTarget(from, to, target, target_exists);
  if (ok && target_exists) {
    // Only the file itself under another spelling of its name may be "in
    // the way": then the move gives it the program's spelling.
    hostfs::FileInfo a, b;
    ok = hostfs::Stat(from, a) && hostfs::Stat(to, b) && a.device == b.device && a.inode == b.inode &&
         from.substr(0, from.find_last_of('/')) == to.substr(0, to.find_last_of('/')) && !target.parts.empty();
    if (ok) {
      const std::string respelled = to.substr(0, to.find_last_of('/') + 1) + target.parts.back();
      ok = respelled == from || hostfs::MoveNoReplace(from, respelled) || hostfs::Rename(from, respelled);
    }
  } else if (ok) {
    ok = hostfs::MoveNoReplace(from, to);
  }
  if (!ok) Fail();
  return ok ? 1 : 0;
}

void CopyFileCmd() { CopyFileTo(); }
void MoveFileCmd() { MoveFileTo(); }

void FileList(Text& out) {
  Text masks = TrimmedTextOperand();
  if (masks.IsEmpty()) masks = "*.*";
  out = Text();
  const std::string all = masks.ToUtf8();
  std::size_t start = 0;
  while (start <= all.size()) {
    std::size_t end = all.find(';', start);
    if (end == std::string::npos) end = all.size();
    Text one = Text::FromUtf8(all.substr(start, end - start));
    one.TrimLeft();
    one.TrimRight();
    start = end + 1;
    if (one.IsEmpty()) continue;
    std::string dir, mask;
    SplitMask(one.ToUtf8(), dir, mask);
    std::vector<std::string> names;
    MatchingNames(dir, mask, names);
    for (const std::string& name : names) {
      out.Append(Text::FromUtf8(name));
      out.Append("\r\n", 2);
    }
  }
}

}  // namespace

void RegisterDirectoryRecipes(RecipeBook& book) {
  constexpr Kind N = Kind::Number, T = Kind::Text, B = Kind::Boolean;
  auto command = [&](std::uint32_t id, CommandFunction f, Kind operand) {
    book.Command(id) = {RecipeType::OneOperand, f, {}, operand};
  };
  command(462, SetFileTime<Which::Creation>, N);
  command(463, SetFileTime<Which::Access>, N);
  command(464, SetFileTime<Which::Write>, N);
  command(454, SetAttribute<kReadOnly>, B);
  command(455, SetAttribute<kHidden>, B);
  command(456, SetAttribute<kSystem>, B);
  command(458, SetAttribute<kArchive>, B);
  command(443, SetCurrentDir, T);
  command(446, SetVolumeLabel, T);
  book.Command(450) = {RecipeType::Plain, CopyFileCmd};
  book.Command(451) = {RecipeType::Plain, MoveFileCmd};

  auto number = [&](std::uint32_t id, NumberFunction f) { book.Function(N, id) = {RecipeType::Plain, f}; };
  number(462, FileTime<Which::Creation>);
  number(463, FileTime<Which::Access>);
  number(464, FileTime<Which::Write>);
  number(444, DiskSize);
  number(445, DiskFree);
  number(447, VolumeSerial);
  number(511, DriveType);

  auto condition = [&](std::uint32_t id, BooleanFunction f) { book.Function(B, id) = {RecipeType::Plain, f}; };
  auto test = [&](std::uint32_t id, BooleanFunction f) { book.Function(B, id) = {RecipeType::OneOperand, f, {}, T}; };
  test(439, CreateNewFile);
  test(440, CreateDir);
  test(441, DeletePath);
  test(442, PathExists);
  condition(450, CopyFileTo);
  condition(451, MoveFileTo);
  condition(454, HasAttribute<kReadOnly>);
  condition(455, HasAttribute<kHidden>);
  condition(456, HasAttribute<kSystem>);
  condition(457, HasAttribute<kDirectory>);
  condition(458, HasAttribute<kArchive>);
  condition(459, HasAttribute<kTemporary>);
  condition(460, HasAttribute<kCompressed>);
  condition(461, HasAttribute<kOffline>);

  auto text = [&](std::uint32_t id, TextFunction f) { book.Function(T, id) = {RecipeType::Plain, f}; };
  text(443, CurrentDir);
  text(446, VolumeLabel);
  book.Function(T, 642) = {RecipeType::OneOperand, FileList, {}, T};
}

}  // namespace arbor::files

namespace arbor {

bool ChangeCurrentDirectory(const Text& name) {
  WindowsPath given, found;
  std::string host;
  bool exists = false;
  hostfs::FileInfo info;
  if (name.IsEmpty() || !ResolvePath(name.ToUtf8(), given, host, exists) ||
      !ToHostPath(given, host, exists, &found) || !exists || !hostfs::Stat(host, info) || !info.directory)
    return false;
  SetCurrentDirectory(found);
  return true;
}

}  // namespace arbor
