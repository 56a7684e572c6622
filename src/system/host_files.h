// The host's file system, in the few calls the file subsystem needs. Paths
// here are host paths (absolute, '/'-separated, in the file system's own
// bytes); the Windows view of them is the business of paths.h. Everything
// else in the player reaches files through these calls, so this is the one
// place that knows POSIX.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "system/mapped_file.h"

namespace arbor::hostfs {

struct FileInfo {
  bool directory = false;
  bool regular = false;
  std::uint64_t size = 0;
  std::uint32_t mode = 0;  // permission bits
  std::uint64_t device = 0, inode = 0;
  // Times in nanoseconds since 1970 (UTC). The creation time is the birth
  // time where the file system keeps one, else the modification time.
  std::int64_t creation_ns = 0, access_ns = 0, write_ns = 0;
};

// Follows symbolic links. False when there is nothing at the path.
bool Stat(const std::string& path, FileInfo& info);
bool StatOpen(int fd, FileInfo& info);
// Whether anything (even a dangling link) is at the path.
bool Exists(const std::string& path);
// Whether a symbolic link is at the path (not followed).
bool IsSymbolicLink(const std::string& path);

// Opens a regular file for reading; -1 when it is missing, not a regular
// file or not readable. Never blocks on special files.
int OpenForReading(const std::string& path);
// Opens a regular file for writing, creating it (mode 0666 less the umask)
// when `create`; `exclusive` fails when it exists; `truncate` empties it.
int OpenForWriting(const std::string& path, bool create, bool exclusive, bool truncate);
// Reads up to `size` bytes at `offset`; `got` is how many came (fewer at the
// end of the file). False on an error.
bool ReadAt(int fd, void* buffer, std::size_t size, std::uint64_t offset, std::size_t& got);
// Writes all bytes at `offset`; false when not all could be written.
bool WriteAt(int fd, const void* bytes, std::size_t size, std::uint64_t offset);
bool Truncate(int fd, std::uint64_t size);
bool Close(int fd);

// Sets times of an open file; a missing time is left as it is.
bool SetTimes(int fd, std::optional<std::int64_t> access_ns, std::optional<std::int64_t> write_ns);

// The names in a directory, without "." and "..", in no particular order.
bool ListDirectory(const std::string& path, std::vector<std::string>& names);

// A fresh empty file in the system's temporary directory ($TMPDIR, else
// /tmp) whose name starts with `prefix`; false when none can be made.
bool CreateTemporaryFile(const std::string& prefix, std::string& path);

bool MakeDirectory(const std::string& path);
bool RemoveFile(const std::string& path);
bool RemoveDirectory(const std::string& path);
// Renames without ever replacing what is at `to`. Across file systems a
// regular file is copied and the original removed.
bool MoveNoReplace(const std::string& from, const std::string& to);
// A plain rename, which replaces what is at `to`: only for giving one file
// another spelling of its own name.
bool Rename(const std::string& from, const std::string& to);
// Copies a regular file to a new file (never over an existing one), with its
// permission bits, times and DOS attributes. A failed copy leaves no target.
bool CopyNoReplace(const std::string& from, const std::string& to);

bool SetMode(const std::string& path, std::uint32_t mode);
// The "user.DOSATTRIB" extended attribute. Get gives nothing when the file
// has none (or the file system keeps none).
std::optional<std::string> GetDosAttributes(const std::string& path);
bool SetDosAttributes(const std::string& path, const std::string& value);
bool RemoveDosAttributes(const std::string& path);

struct VolumeInfo {
  std::uint64_t total_bytes = 0;
  std::uint64_t free_bytes = 0;  // available to the user
  std::uint32_t serial = 0;
  std::uint32_t drive_type = 3;  // Windows codes: 3 fixed, 4 remote, 5 CD, 6 RAM disk
};
bool Volume(const std::string& path, VolumeInfo& info);

// The process's working directory, resolved; empty when it cannot be had.
std::string WorkingDirectory();
// The path with links and dots resolved; empty when it does not exist.
std::string RealPath(const std::string& path);
// An environment variable; empty when unset.
std::string Environment(const char* name);

// Whole small files (INI files): reading at most `limit` bytes, and writing
// through a temporary file that replaces the old one only when complete.
bool ReadWholeFile(const std::string& path, std::string& bytes, std::size_t limit);
bool WriteFileAtomically(const std::string& path, std::string_view bytes);

// A whole file read into memory (a program, a source, a file a source names,
// scripted input). Only regular files are read, and with `streams` also
// pipes and terminals (read to their end); a directory, a device or a file
// of more than `limit` bytes is refused with `reason` saying so.
bool ReadWholeInput(const std::string& path, std::vector<std::uint8_t>& bytes, std::size_t limit, bool streams,
                    std::string& reason);
// The same for a regular file only, mapped into `mapped` where it can be;
// a file of no size (as those of /proc are) or one that cannot be mapped is
// read into `bytes` instead.
bool MapWholeInput(const std::string& path, MappedFile& mapped, std::vector<std::uint8_t>& bytes, std::size_t limit,
                   std::string& reason);

// Standard input, read so that a request to end (a signal) also ends a wait
// for input that never comes. PrepareWake sets up the wake-up before any
// signal handler may call Wake, which is async-signal-safe; once woken, every
// later read is woken at once too.
bool PrepareWake();
void Wake();
enum class InputRead { Data, End, Woken, Interrupted };
// Waits for standard input and reads what is there, up to `size` bytes.
// End covers the end of the input and any error reading it.
InputRead ReadStandardInput(char* buffer, std::size_t size, std::size_t& got);

}  // namespace arbor::hostfs
