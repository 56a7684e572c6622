// The host file layer: the guarantees the rest relies on.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "system/file_runner.h"
#include "system/host_files.h"
#include "system/mapped_file.h"

namespace arbor {
namespace {

using test::FileSandbox;

// MoveNoReplace returns false when the target name is taken, and the reads after it show neither
// file was touched. Into the free name "c" it succeeds and "a" no longer exists, so the call moves
// the file rather than copying it.
TEST(HostFiles, MovingNeverReplaces) {
  FileSandbox box;
  box.Write("a", "A");
  box.Write("b", "B");
  EXPECT_FALSE(hostfs::MoveNoReplace(box.At("a"), box.At("b")));
  EXPECT_EQ(box.Read("a"), "A");
  EXPECT_EQ(box.Read("b"), "B");
  EXPECT_TRUE(hostfs::MoveNoReplace(box.At("a"), box.At("c")));
  EXPECT_EQ(box.Read("c"), "A");
  EXPECT_FALSE(box.Exists("a"));
}

TEST(HostFiles, CopyingNeverReplacesAndLeavesNoHalfCopy) {
  FileSandbox box;
  box.Write("a", "A");
  box.Write("b", "B");
  // Three refusals follow: an existing target, a source that does not exist, and a source that is
  // a directory. In the last two, the Exists checks show the target name was never created.
  EXPECT_FALSE(hostfs::CopyNoReplace(box.At("a"), box.At("b")));
  EXPECT_EQ(box.Read("b"), "B");
  EXPECT_FALSE(hostfs::CopyNoReplace(box.At("missing"), box.At("c")));
  EXPECT_FALSE(box.Exists("c"));
  box.MakeDir("dir");
  EXPECT_FALSE(hostfs::CopyNoReplace(box.At("dir"), box.At("d")));
  EXPECT_FALSE(box.Exists("d"));
}

TEST(HostFiles, OnlyRegularFilesOpenAndReadOnlyOnesStayUnwritten) {
  FileSandbox box;
  box.MakeDir("dir");
  // mkfifo makes a named pipe, a file that is neither regular nor a directory. Both open calls
  // must refuse it, and the directory too, with -1.
  ASSERT_EQ(mkfifo(box.At("fifo").c_str(), 0666), 0);
  EXPECT_EQ(hostfs::OpenForReading(box.At("dir")), -1);
  EXPECT_EQ(hostfs::OpenForReading(box.At("fifo")), -1);  // and does not wait for a writer
  EXPECT_EQ(hostfs::OpenForWriting(box.At("fifo"), true, false, false), -1);
  EXPECT_EQ(hostfs::OpenForWriting(box.At("dir"), true, false, false), -1);
  box.Write("ro", "keep");
  chmod(box.At("ro").c_str(), 0444);
  // The file is made read-only with mode 0444 before the attempt, and the Read after it shows its
  // four bytes are unchanged.
  EXPECT_EQ(hostfs::OpenForWriting(box.At("ro"), true, false, true), -1);
  EXPECT_EQ(box.Read("ro"), "keep");
  // A name that does not exist yet opens with these flags. The descriptor goes back through
  // hostfs::Close, which reports success, before the same call is repeated.
  const int fd = hostfs::OpenForWriting(box.At("new"), true, true, false);
  ASSERT_GE(fd, 0);
  EXPECT_TRUE(hostfs::Close(fd));
  EXPECT_EQ(hostfs::OpenForWriting(box.At("new"), true, true, false), -1);  // exclusive
}

TEST(HostFiles, WholeFilesAreReplacedOnlyWhenComplete) {
  FileSandbox box;
  box.Write("x.ini", "old");
  chmod(box.At("x.ini").c_str(), 0640);
  // The file was set to 0640 first, so the stat check below can show the permission bits carried
  // over to the replaced file.
  EXPECT_TRUE(hostfs::WriteFileAtomically(box.At("x.ini"), "new"));
  EXPECT_EQ(box.Read("x.ini"), "new");
  // st is zero-initialised and stat's result is not checked, so a failed stat leaves st_mode at 0
  // and the mode comparison fails.
  struct stat st {};
  stat(box.At("x.ini").c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  // Through a link the linked file is written, and the link stays.
  ASSERT_EQ(symlink("x.ini", box.At("link.ini").c_str()), 0);
  // The link's target "x.ini" is relative, so it resolves inside the sandbox next to the link.
  EXPECT_TRUE(hostfs::WriteFileAtomically(box.At("link.ini"), "linked"));
  EXPECT_EQ(box.Read("x.ini"), "linked");
  struct stat lst {};
  lstat(box.At("link.ini").c_str(), &lst);
  EXPECT_TRUE(S_ISLNK(lst.st_mode));
  chmod(box.At("x.ini").c_str(), 0444);
  EXPECT_FALSE(hostfs::WriteFileAtomically(box.At("x.ini"), "refused"));
  EXPECT_EQ(box.Read("x.ini"), "linked");
  // The parent directory "nodir" does not exist, so the write fails.
  EXPECT_FALSE(hostfs::WriteFileAtomically(box.At("nodir/x.ini"), "x"));
  std::string bytes;
  // The third argument bounds the size: "linked" is 6 bytes, so a limit of 6 reads it and a limit
  // of 5 is refused.
  EXPECT_TRUE(hostfs::ReadWholeFile(box.At("x.ini"), bytes, 6));
  EXPECT_EQ(bytes, "linked");
  EXPECT_FALSE(hostfs::ReadWholeFile(box.At("x.ini"), bytes, 5));
}

// A program file is mapped, not read; one that shrinks under the running
// player reads as zeros past its new end instead of killing it.
TEST(HostFiles, MappedInputsSurviveTheFileShrinking) {
  FileSandbox box;
  const long page = ::sysconf(_SC_PAGESIZE);
  box.Write("big", std::string(static_cast<std::size_t>(3 * page), 'x'));
  hostfs::MappedFile mapped;
  std::vector<std::uint8_t> bytes;
  std::string reason;
  // The limit of 1 << 20 bytes is far above three pages. The empty vector afterwards shows the
  // content came through the mapping, not a read into bytes.
  ASSERT_TRUE(hostfs::MapWholeInput(box.At("big"), mapped, bytes, 1 << 20, reason)) << reason;
  EXPECT_TRUE(bytes.empty());
  ASSERT_EQ(mapped.Bytes().size(), static_cast<std::size_t>(3 * page));
  ASSERT_EQ(::truncate(box.At("big").c_str(), page), 0);
  // Through the volatile pointer, each indexing below is a real load from the mapping after the
  // truncate.
  const volatile std::uint8_t* at = mapped.Bytes().data();
  EXPECT_EQ(at[0], 'x');
  // With one page left, offsets page and 2 * page + 5 lie past the new end and must read 0, while
  // offset 0 still holds 'x'.
  EXPECT_EQ(at[2 * page + 5], 0);
  EXPECT_EQ(at[page], 0);

  // Empty files, as those of /proc show themselves, are read to their end;
  // what cannot be read is refused as before.
  box.Write("empty", "");
  ASSERT_TRUE(hostfs::MapWholeInput(box.At("empty"), mapped, bytes, 1 << 20, reason)) << reason;
  EXPECT_TRUE(mapped.empty());
  // Unlike "big", this input lands in the bytes vector, which the next check finds non-empty.
  ASSERT_TRUE(hostfs::MapWholeInput("/proc/self/status", mapped, bytes, 1 << 20, reason)) << reason;
  EXPECT_FALSE(bytes.empty());
  EXPECT_FALSE(hostfs::MapWholeInput(box.At("."), mapped, bytes, 1 << 20, reason));
  EXPECT_EQ(reason, "is a directory");
  // A limit of 10 bytes is below the file's three pages, so the input is refused.
  EXPECT_FALSE(hostfs::MapWholeInput(box.At("big"), mapped, bytes, 10, reason));
}

}  // namespace
}  // namespace arbor
