#include "system/host_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace arbor::hostfs {
namespace {

constexpr const char* kDosAttributeName = "user.DOSATTRIB";

// The self-pipe that wakes a wait for standard input; the byte written is
// never taken out, so the request stays visible to every later wait.
int g_wake_fds[2] = {-1, -1};

std::int64_t Nanoseconds(const struct statx_timestamp& t) {
  return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

void FromStatx(const struct statx& st, FileInfo& info) {
  info.directory = S_ISDIR(st.stx_mode);
  info.regular = S_ISREG(st.stx_mode);
  info.size = st.stx_size;
  info.mode = st.stx_mode & 07777;
  info.device = (static_cast<std::uint64_t>(st.stx_dev_major) << 32) | st.stx_dev_minor;
  info.inode = st.stx_ino;
  info.access_ns = Nanoseconds(st.stx_atime);
  info.write_ns = Nanoseconds(st.stx_mtime);
  info.creation_ns = (st.stx_mask & STATX_BTIME) ? Nanoseconds(st.stx_btime) : info.write_ns;
}

bool StatxAt(int dirfd, const char* path, int flags, FileInfo& info) {
  struct statx st {};
  if (statx(dirfd, path, flags, STATX_BASIC_STATS | STATX_BTIME, &st) != 0) return false;
  FromStatx(st, info);
  return true;
}

// Opens, then makes sure a regular file was opened. O_NONBLOCK keeps a FIFO
// from blocking the open; it means nothing for regular files.
int OpenRegular(const std::string& path, int flags, mode_t mode = 0666) {
  int fd;
  do {
    fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, mode);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return -1;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    errno = EISDIR;
    return -1;
  }
  const int status = ::fcntl(fd, F_GETFL);
  if (status >= 0) ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
  return fd;
}

mode_t CurrentUmask() {
  const mode_t mask = ::umask(022);
  ::umask(mask);
  return mask;
}

// Copies an open file's bytes to another; false on any error.
bool CopyBytes(int from, int to) {
  std::vector<char> buffer(1 << 16);
  std::uint64_t offset = 0;
  for (;;) {
    std::size_t got = 0;
    if (!ReadAt(from, buffer.data(), buffer.size(), offset, got)) return false;
    if (got == 0) return true;
    if (!WriteAt(to, buffer.data(), got, offset)) return false;
    offset += got;
  }
}

}  // namespace

bool Stat(const std::string& path, FileInfo& info) { return StatxAt(AT_FDCWD, path.c_str(), 0, info); }

bool StatOpen(int fd, FileInfo& info) { return StatxAt(fd, "", AT_EMPTY_PATH, info); }

bool Exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

bool IsSymbolicLink(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

int OpenForReading(const std::string& path) { return OpenRegular(path, O_RDONLY); }

int OpenForWriting(const std::string& path, bool create, bool exclusive, bool truncate) {
  int flags = O_WRONLY;
  if (create) flags |= O_CREAT;
  if (create && exclusive) flags |= O_EXCL;
  struct stat st {};
  const bool existed = ::stat(path.c_str(), &st) == 0;
  const int fd = OpenRegular(path, flags);
  if (fd < 0) return -1;
  // A file without write bits is read-only for everyone, the superuser too,
  // as read-only files are on Windows (a new file is the umask's business).
  // Emptied only after that check.
  if (::fstat(fd, &st) != 0 || (existed && (st.st_mode & 0222) == 0) || (truncate && !Truncate(fd, 0))) {
    ::close(fd);
    errno = EACCES;
    return -1;
  }
  return fd;
}

bool ReadAt(int fd, void* buffer, std::size_t size, std::uint64_t offset, std::size_t& got) {
  got = 0;
  auto* bytes = static_cast<char*>(buffer);
  while (got < size) {
    if (offset + got > static_cast<std::uint64_t>(INT64_MAX)) return true;
    const ssize_t n = ::pread(fd, bytes + got, size - got, static_cast<off_t>(offset + got));
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return true;
}

bool WriteAt(int fd, const void* bytes, std::size_t size, std::uint64_t offset) {
  const auto* data = static_cast<const char*>(bytes);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::pwrite(fd, data + done, size - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool Truncate(int fd, std::uint64_t size) {
  int r;
  do {
    r = ::ftruncate(fd, static_cast<off_t>(size));
  } while (r != 0 && errno == EINTR);
  return r == 0;
}

bool Close(int fd) {
  // After an interrupted close the descriptor is gone on Linux: no retry.
  return ::close(fd) == 0 || errno == EINTR;
}

bool SetTimes(int fd, std::optional<std::int64_t> access_ns, std::optional<std::int64_t> write_ns) {
  auto to_timespec = [](std::optional<std::int64_t> ns) {
    struct timespec t {};
    if (!ns) {
      t.tv_nsec = UTIME_OMIT;
      return t;
    }
    std::int64_t seconds = *ns / 1'000'000'000;
    std::int64_t rest = *ns % 1'000'000'000;
    if (rest < 0) {
      rest += 1'000'000'000;
      --seconds;
    }
    t.tv_sec = static_cast<time_t>(seconds);
    t.tv_nsec = static_cast<long>(rest);
    return t;
  };
  const struct timespec times[2] = {to_timespec(access_ns), to_timespec(write_ns)};
  return ::futimens(fd, times) == 0;
}

bool ListDirectory(const std::string& path, std::vector<std::string>& names) {
  names.clear();
  DIR* dir = ::opendir(path.c_str());
  if (!dir) return false;
  errno = 0;
  while (const struct dirent* entry = ::readdir(dir)) {
    const char* name = entry->d_name;
    if (std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0) names.emplace_back(name);
  }
  const bool ok = errno == 0;
  ::closedir(dir);
  return ok;
}

bool MakeDirectory(const std::string& path) { return ::mkdir(path.c_str(), 0777) == 0; }
bool CreateTemporaryFile(const std::string& prefix, std::string& path) {
  const char* dir = std::getenv("TMPDIR");
  std::string pattern = std::string(dir && *dir ? dir : "/tmp") + "/" + prefix + "XXXXXX";
  const int fd = ::mkstemp(pattern.data());
  if (fd < 0) return false;
  ::close(fd);
  path = std::move(pattern);
  return true;
}

bool RemoveFile(const std::string& path) { return ::unlink(path.c_str()) == 0; }
bool RemoveDirectory(const std::string& path) { return ::rmdir(path.c_str()) == 0; }

bool MoveNoReplace(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  const int error = errno;
  if (error == EXDEV) {
    FileInfo info;
    if (!Stat(from, info) || !info.regular) return false;
    if (!CopyNoReplace(from, to)) return false;
    if (RemoveFile(from)) return true;
    RemoveFile(to);  // both copies would be a move half done
    return false;
  }
  if (error != EINVAL && error != ENOSYS) return false;
  // File systems without the no-replace flag: a hard link cannot replace
  // either; directories take the check-then-rename path.
  if (::link(from.c_str(), to.c_str()) == 0) {
    if (RemoveFile(from)) return true;
    RemoveFile(to);
    return false;
  }
  if (Exists(to)) return false;
  return ::rename(from.c_str(), to.c_str()) == 0;
}

bool Rename(const std::string& from, const std::string& to) { return ::rename(from.c_str(), to.c_str()) == 0; }

bool CopyNoReplace(const std::string& from, const std::string& to) {
  const int in = OpenForReading(from);
  if (in < 0) return false;
  FileInfo info;
  if (!StatOpen(in, info)) {
    ::close(in);
    return false;
  }
  const int out = OpenRegular(to, O_WRONLY | O_CREAT | O_EXCL, static_cast<mode_t>(info.mode & 0777));
  if (out < 0) {
    ::close(in);
    return false;
  }
  bool ok = CopyBytes(in, out);
  if (ok) {
    SetTimes(out, info.access_ns, info.write_ns);
    char value[256];
    const ssize_t n = ::fgetxattr(in, kDosAttributeName, value, sizeof value);
    if (n > 0) ::fsetxattr(out, kDosAttributeName, value, static_cast<std::size_t>(n), 0);
  }
  ::close(in);
  ok = Close(out) && ok;
  if (!ok) RemoveFile(to);
  return ok;
}

bool SetMode(const std::string& path, std::uint32_t mode) {
  return ::chmod(path.c_str(), static_cast<mode_t>(mode & 07777)) == 0;
}

std::optional<std::string> GetDosAttributes(const std::string& path) {
  char value[256];
  const ssize_t n = ::getxattr(path.c_str(), kDosAttributeName, value, sizeof value);
  if (n < 0) return std::nullopt;
  return std::string(value, static_cast<std::size_t>(n));
}

bool SetDosAttributes(const std::string& path, const std::string& value) {
  return ::setxattr(path.c_str(), kDosAttributeName, value.data(), value.size(), 0) == 0;
}

bool RemoveDosAttributes(const std::string& path) {
  return ::removexattr(path.c_str(), kDosAttributeName) == 0 || errno == ENODATA;
}

bool Volume(const std::string& path, VolumeInfo& info) {
  struct statvfs vfs {};
  if (::statvfs(path.c_str(), &vfs) != 0) return false;
  const std::uint64_t unit = vfs.f_frsize ? vfs.f_frsize : vfs.f_bsize;
  info.total_bytes = static_cast<std::uint64_t>(vfs.f_blocks) * unit;
  info.free_bytes = static_cast<std::uint64_t>(vfs.f_bavail) * unit;
  const auto fsid = static_cast<std::uint64_t>(vfs.f_fsid);
  info.serial = static_cast<std::uint32_t>(fsid ^ (fsid >> 32));
  info.drive_type = 3;
  struct statfs fs {};
  if (::statfs(path.c_str(), &fs) == 0) {
    switch (static_cast<std::uint32_t>(fs.f_type)) {
      case 0x6969u:      // NFS
      case 0x517Bu:      // SMB
      case 0xFF534D42u:  // CIFS
      case 0xFE534D42u:  // SMB2
        info.drive_type = 4;
        break;
      case 0x9660u:      // ISO 9660
      case 0x15013346u:  // UDF
        info.drive_type = 5;
        break;
      case 0x01021994u:  // tmpfs
      case 0x858458F6u:  // ramfs
        info.drive_type = 6;
        break;
      default: break;
    }
  }
  return true;
}

std::string WorkingDirectory() {
  std::vector<char> buffer(4096);
  for (;;) {
    if (::getcwd(buffer.data(), buffer.size())) return std::string(buffer.data());
    if (errno != ERANGE || buffer.size() > (1u << 20)) return {};
    buffer.resize(buffer.size() * 2);
  }
}

std::string RealPath(const std::string& path) {
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (!resolved) return {};
  std::string out(resolved);
  std::free(resolved);
  return out;
}

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

bool ReadWholeFile(const std::string& path, std::string& bytes, std::size_t limit) {
  bytes.clear();
  const int fd = OpenForReading(path);
  if (fd < 0) return false;
  FileInfo info;
  bool ok = StatOpen(fd, info) && info.size <= limit;
  if (ok) {
    bytes.resize(static_cast<std::size_t>(info.size));
    std::size_t got = 0;
    ok = ReadAt(fd, bytes.data(), bytes.size(), 0, got);
    bytes.resize(got);
  }
  ::close(fd);
  return ok;
}

bool WriteFileAtomically(const std::string& path, std::string_view bytes) {
  // Through the link to the real file, so a linked file stays linked.
  std::string target = RealPath(path);
  if (target.empty()) target = path;
  FileInfo old;
  const bool existed = Stat(target, old);
  // A read-only file stays as it is, though the directory would allow a rename.
  if (existed && (!old.regular || (old.mode & 0222) == 0 || ::access(target.c_str(), W_OK) != 0)) return false;
  std::string temporary = target + ".XXXXXX";
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return false;
  const mode_t mode = existed ? static_cast<mode_t>(old.mode & 0777) : (0666 & ~CurrentUmask());
  bool ok = WriteAt(fd, bytes.data(), bytes.size(), 0) && ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
  ok = Close(fd) && ok;
  if (ok) ok = ::rename(temporary.c_str(), target.c_str()) == 0;
  if (!ok) ::unlink(temporary.c_str());
  return ok;
}

namespace {

// Why a file of this kind is not read; nullptr when it is. Of the devices,
// a stream may be a terminal or the null device (no input at all).
const char* RefusedKind(const struct stat& st, bool streams, bool terminal) {
  const mode_t mode = st.st_mode;
  if (S_ISREG(mode)) return nullptr;
  if (S_ISDIR(mode)) return "is a directory";
  const bool null_device = S_ISCHR(mode) && st.st_rdev == makedev(1, 3);
  if (streams && (S_ISFIFO(mode) || terminal || null_device)) return nullptr;
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "is a device, not a regular file";
  return "is not a regular file";
}

std::string TooLarge(std::size_t limit) {
  return "too large: more than " + std::to_string(limit) + " bytes";
}

// Opens a whole input under ReadWholeInput's rules, blocking; -1 with
// `reason` when it is refused.
int OpenWholeInput(const std::string& path, std::size_t limit, bool streams, struct stat& st, std::string& reason) {
  if (::stat(path.c_str(), &st) != 0) {
    reason = std::string("cannot open: ") + std::strerror(errno);
    return -1;
  }
  // Looked at before opening, as opening some devices does something; a
  // terminal can only be told once open.
  if (const char* refused = RefusedKind(st, streams, streams && S_ISCHR(st.st_mode))) {
    reason = refused;
    return -1;
  }
  // A named pipe's open waits for its writer; anything else must not wait.
  const int flags = O_RDONLY | O_CLOEXEC | O_NOCTTY | (S_ISFIFO(st.st_mode) ? 0 : O_NONBLOCK);
  int fd;
  do {
    fd = ::open(path.c_str(), flags);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    reason = std::string("cannot open: ") + std::strerror(errno);
    return -1;
  }
  // The file may have been replaced since the look: the open one decides.
  bool ok = ::fstat(fd, &st) == 0;
  if (!ok) reason = std::string("cannot read: ") + std::strerror(errno);
  if (ok) {
    if (const char* refused = RefusedKind(st, streams, ::isatty(fd) == 1)) {
      reason = refused;
      ok = false;
    }
  }
  if (ok && S_ISREG(st.st_mode) && static_cast<std::uint64_t>(st.st_size) > limit) {
    reason = TooLarge(limit);
    ok = false;
  }
  if (!ok) {
    ::close(fd);
    return -1;
  }
  const int status = ::fcntl(fd, F_GETFL);
  if (status >= 0) ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
  return fd;
}

}  // namespace

bool ReadWholeInput(const std::string& path, std::vector<std::uint8_t>& bytes, std::size_t limit, bool streams,
                    std::string& reason) {
  bytes.clear();
  struct stat st {};
  const int fd = OpenWholeInput(path, limit, streams, st, reason);
  if (fd < 0) return false;
  bool ok = true;
  // A regular file goes straight into a buffer of its size, in as few reads
  // as the kernel allows; what follows catches a file that grew meanwhile.
  if (ok && S_ISREG(st.st_mode) && st.st_size > 0) {
    bytes.resize(static_cast<std::size_t>(st.st_size));
    std::size_t got = 0;
    while (got < bytes.size()) {
      const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        if (n < 0) {
          reason = std::string("cannot read: ") + std::strerror(errno);
          ok = false;
        }
        break;
      }
      got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);  // shrunk meanwhile: what was there
  }
  // To the end, as a file may grow and a pipe has no size; one byte past the
  // limit tells a file that is too large.
  char chunk[1 << 16];
  while (ok) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      reason = std::string("cannot read: ") + std::strerror(errno);
      ok = false;
    } else if (n == 0) {
      break;
    } else if (bytes.size() + static_cast<std::size_t>(n) > limit) {
      reason = TooLarge(limit);
      ok = false;
    } else {
      bytes.insert(bytes.end(), chunk, chunk + n);
    }
  }
  ::close(fd);
  if (!ok) bytes.clear();
  return ok;
}

bool MapWholeInput(const std::string& path, MappedFile& mapped, std::vector<std::uint8_t>& bytes, std::size_t limit,
                   std::string& reason) {
  mapped.Unmap();
  bytes.clear();
  struct stat st {};
  const int fd = OpenWholeInput(path, limit, false, st, reason);
  if (fd < 0) return false;
  const bool done = st.st_size > 0 && mapped.Map(fd, static_cast<std::size_t>(st.st_size));
  ::close(fd);
  return done || ReadWholeInput(path, bytes, limit, false, reason);
}

bool PrepareWake() {
  if (g_wake_fds[0] >= 0) return true;
  return ::pipe2(g_wake_fds, O_CLOEXEC | O_NONBLOCK) == 0;
}

void Wake() {
  const int saved = errno;
  const char byte = 1;
  if (g_wake_fds[1] >= 0) {
    const ssize_t n = ::write(g_wake_fds[1], &byte, 1);  // a full pipe is woken already
    static_cast<void>(n);
  }
  errno = saved;
}

InputRead ReadStandardInput(char* buffer, std::size_t size, std::size_t& got) {
  got = 0;
  struct pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {g_wake_fds[0], POLLIN, 0}};
  const nfds_t count = g_wake_fds[0] >= 0 ? 2 : 1;
  for (;;) {
    if (::poll(fds, count, -1) < 0) {
      if (errno == EINTR) return InputRead::Interrupted;
      return InputRead::End;
    }
    if (count == 2 && fds[1].revents != 0) return InputRead::Woken;
    if (fds[0].revents == 0) continue;
    const ssize_t n = ::read(STDIN_FILENO, buffer, size);
    if (n > 0) {
      got = static_cast<std::size_t>(n);
      return InputRead::Data;
    }
    if (n < 0 && errno == EINTR) return InputRead::Interrupted;
    // A descriptor someone else made non-blocking: wait again.
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    return InputRead::End;
  }
}

}  // namespace arbor::hostfs
