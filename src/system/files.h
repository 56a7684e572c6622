// The program's files: one current read file and one current write file,
// each named by a text, each with its own byte offset and a 60 KB buffer,
// opened on first use and closed when a name changes, a whole-file operation
// needs them closed, ten ticks pass without an access, or the program ends.
// Any failure sets a sticky error flag that only the program clears. Around
// them: directories, drives, attributes, times, file lists, aliases and file
// dialogs. Numbers in files are little-endian.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "values/text.h"

namespace arbor {

inline constexpr std::uint32_t kFileBufferSize = 61440;
// A refill starts this far before the wanted byte, so reading back a little
// stays in the buffer.
inline constexpr std::uint32_t kReadBehind = 15360;
inline constexpr std::int32_t kIdleCloseTicks = 10;
// Offsets are 32-bit; the last one is never written or read past.
inline constexpr std::uint32_t kLastOffset = 0xFFFFFFFFu;

struct FileState {
  Text ReadName;
  Text WriteName;

  int read_fd = -1;
  std::uint32_t ReadOffset = 0;
  std::unique_ptr<std::uint8_t[]> read_buffer;  // made on first open, then kept
  std::uint32_t ReadBufferStart = 0;
  std::uint32_t ReadBufferFill = 0;

  int write_fd = -1;
  std::uint32_t WriteOffset = 0;
  std::unique_ptr<std::uint8_t[]> write_buffer;
  std::uint32_t WriteBufferStart = 0;
  std::uint32_t WriteBufferFill = 0;

  bool ErrorFlag = false;
  bool WideText = false;  // texts as 16-bit units
  std::int32_t FixedTextLength = 10;
  std::int32_t IdleCount = 0;
  // Both open files are the same file: reads must see the buffered writes.
  bool same_file = false;

  // Closes what is open (writing what is buffered), then everything starts
  // anew, the drives and the current directory too.
  void Reset();
};

extern FileState g_files;

// For the readers and writers of other value kinds (pictures, sounds ...):
// at the read and write offsets, through the buffers. A short read fills the
// rest with zeros, sets the error flag and still moves the offset by n.
bool ReadFileBytes(std::span<std::uint8_t> out);
// n > 0 skips forward, n < 0 goes back (not before 0).
void MoveReadOffset(std::int64_t n);
bool WriteFileBytes(std::span<const std::uint8_t> bytes);
void SetFileError();
// The bytes of the current read file from its read offset to its end (the
// offset does not move); false with the error flag set when it cannot be
// read. For the readers of whole file formats.
bool ReadRestOfReadFile(std::vector<std::uint8_t>& bytes);

// Makes an existing directory the current one (its names as they are on
// the disk); false, and nothing changes, when there is none.
bool ChangeCurrentDirectory(const Text& name);

// Closes both files; the write buffer is written first.
void CloseFiles();
// Once per tick: the idle close.
void FileTick();
// Every way out of the program comes here: nothing buffered is lost.
void FlushFilesAtExit();

}  // namespace arbor
